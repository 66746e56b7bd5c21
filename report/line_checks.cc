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
  symbols.TraverseSymbols([&](int index) {
    const SymbolNode& node = symbols.Node(index);
    if (!IsLabel(node)) return;
    const std::span<const LabelStart> starts = model.LabelStartsOf(index);
    if (starts.empty()) {
      // A label that begins no line has only references: its reference
      // list holds exactly the lines that refer to it.
      if (!NamesNoLine(LabelText(node))) {
        checks.Missing.Entries.push_back(
            LineCheckEntry{index, LabelText(node), symbols.RefList(index), {}});
      }
    } else if (starts.size() > 1) {
      gathered.push_back(Gathered{checks.DuplicateLines.size(),
                                  checks.DuplicateDefinitions.size()});
      for (const LabelStart& start : starts) {
        checks.DuplicateLines.push_back(start.LineNo);
        if (start.Definition >= 0) {
          checks.DuplicateDefinitions.push_back(start.Definition);
        }
      }
      checks.Duplicate.Entries.push_back(
          LineCheckEntry{index, LabelText(node), {}, {}});
    }
  });
  const std::span<const LineNumber> lines(checks.DuplicateLines);
  const std::span<const std::int32_t> definitions(checks.DuplicateDefinitions);
  for (std::size_t i = 0; i < gathered.size(); ++i) {
    const bool last = i + 1 == gathered.size();
    const Gathered end =
        last ? Gathered{lines.size(), definitions.size()} : gathered[i + 1];
    LineCheckEntry& entry = checks.Duplicate.Entries[i];
    entry.Lines =
        lines.subspan(gathered[i].Lines, end.Lines - gathered[i].Lines);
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
