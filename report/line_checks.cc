#include "report/line_checks.h"

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "report/cross_reference.h"
#include "report/report_model.h"

namespace srcmap {
namespace {

bool IsLabel(const SymbolNode& node) { return IsLabelKind(node.Kind); }

// The label's digits, without the padding of its name.
std::string_view LabelText(const SymbolNode& node) {
  return TrimSpaces(std::string_view(node.Name.data(), node.Name.size()));
}

// GOTO 0, RESUME 0 and ON ERROR GOTO 0 name no line: zero in any spelling.
bool NamesNoLine(std::string_view digits) {
  return digits.find_first_not_of('0') == std::string_view::npos;
}

}  // namespace

LineChecks FindLineChecks(const ReportModel& model) {
  const SymbolTable& symbols = model.symbols();
  LineChecks checks;
  // Where each Duplicate entry's lines and definitions begin: their spans
  // are set once all are gathered and the storage no longer moves.
  struct Gathered {
    std::size_t Lines = 0;
    std::size_t Definitions = 0;
  };
  std::vector<Gathered> gathered;
  // One label, or its part in one module of a whole program (labels are
  // local to their modules; `module` is -1 for a label of the whole run).
  auto check = [&](int index, std::string_view label, RefRuns lines,
                   std::int32_t module) {
    const Gathered begin{checks.DuplicateLines.size(),
                         checks.DuplicateDefinitions.size()};
    std::size_t starts = 0;
    for (const LabelStart& start : model.LabelStartsOf(index)) {
      if (module >= 0 && model.ModuleOfLine(start.LineNo) != module) continue;
      checks.DuplicateLines.push_back(start.LineNo);
      if (start.Definition >= 0) {
        checks.DuplicateDefinitions.push_back(start.Definition);
      }
      ++starts;
    }
    if (starts == 0) {
      // A label that begins no line has only references: its reference
      // list holds exactly the lines that refer to it.
      if (!NamesNoLine(LabelText(symbols.Node(index)))) {
        checks.Missing.Entries.push_back(
            LineCheckEntry{index, label, lines, {}, module});
      }
    } else if (starts > 1) {
      gathered.push_back(begin);
      checks.Duplicate.Entries.push_back(
          LineCheckEntry{index, label, {}, {}, module});
    } else {
      checks.DuplicateLines.resize(begin.Lines);
      checks.DuplicateDefinitions.resize(begin.Definitions);
    }
  };
  symbols.TraverseSymbols([&](int index) {
    const SymbolNode& node = symbols.Node(index);
    if (!IsLabel(node)) return;
    const std::span<const ModulePart> parts = model.ModuleParts(index);
    if (parts.empty()) {
      check(index, LabelText(node), symbols.RefList(index), -1);
      return;
    }
    for (const ModulePart& part : parts) {
      check(index, part.Name, part.Lines, part.Module);
    }
  });
  const std::span<const LineNumber> lines(checks.DuplicateLines);
  const std::span<const std::int32_t> definitions(checks.DuplicateDefinitions);
  for (std::size_t i = 0; i < gathered.size(); ++i) {
    const bool last = i + 1 == gathered.size();
    const Gathered end =
        last ? Gathered{lines.size(), definitions.size()} : gathered[i + 1];
    LineCheckEntry& entry = checks.Duplicate.Entries[i];
    entry.Lines = RefRuns(
        lines.subspan(gathered[i].Lines, end.Lines - gathered[i].Lines));
    entry.Definitions = definitions.subspan(
        gathered[i].Definitions, end.Definitions - gathered[i].Definitions);
  }
  return checks;
}

void WriteLineChecks(ReportWriter& report, const LineChecks& checks) {
  for (const LineCheckSection* found : {&checks.Missing, &checks.Duplicate}) {
    if (found->Entries.empty()) continue;
    ReportSection section(report, std::string(found->Title),
                          ReportSection::WhenFull::kNewPage);
    section.Start();
    for (const LineCheckEntry& entry : found->Entries) {
      section.WriteEntry(entry.Label, entry.Lines);
    }
  }
}

std::string LineCheckSummary(const LineCheckCounts& counts) {
  if (counts.Missing == 0 && counts.Duplicate == 0) return "";
  return "Line Number Checks: " + std::to_string(counts.Missing) +
         " Missing, " + std::to_string(counts.Duplicate) + " Duplicate";
}

}  // namespace srcmap
