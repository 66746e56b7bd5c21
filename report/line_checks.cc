#include "report/line_checks.h"

#include <cstddef>
#include <string_view>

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
  // Room for every definition, so that the spans into it stay put.
  checks.DuplicateLines.reserve(model.definitions().size());
  checks.DuplicateDefinitions.reserve(model.definitions().size());
  // The lines record `index`'s label starts (in `module`, or anywhere
  // when it is -1), gathered behind what the entries before it hold;
  // returns how many.
  auto gather_starts = [&](int index, std::int32_t module) {
    std::size_t n = 0;
    for (std::int32_t at : model.DefinitionsOf(index)) {
      const PlacedOccurrence& found =
          model.definitions()[static_cast<std::size_t>(at)];
      if (found.Kind != OccurrenceKind::kLineLabel || found.Record != index ||
          found.Defines != DefinitionKind::kLabel ||
          (module >= 0 && model.ModuleOfLine(found.LineNo) != module)) {
        continue;
      }
      checks.DuplicateLines.push_back(found.LineNo);
      checks.DuplicateDefinitions.push_back(at);
      ++n;
    }
    return n;
  };
  // One label, or its part in one module of a whole program (labels are
  // local to their modules).
  auto check = [&](int index, std::string_view label,
                   std::span<const LineNumber> lines, std::int32_t module) {
    const std::size_t begin = checks.DuplicateLines.size();
    const std::size_t starts = gather_starts(index, module);
    if (starts == 0) {
      // A label that begins no line has only references: its reference
      // list holds exactly the lines that refer to it.
      if (!NamesNoLine(LabelText(symbols.Node(index)))) {
        checks.Missing.Entries.push_back(
            LineCheckEntry{index, label, lines, {}, module});
      }
    } else if (starts > 1) {
      checks.Duplicate.Entries.push_back(LineCheckEntry{
          index, label,
          std::span<const LineNumber>(checks.DuplicateLines)
              .subspan(begin, starts),
          std::span<const std::int32_t>(checks.DuplicateDefinitions)
              .subspan(begin, starts),
          module});
    } else {
      checks.DuplicateLines.resize(begin);
      checks.DuplicateDefinitions.resize(begin);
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
