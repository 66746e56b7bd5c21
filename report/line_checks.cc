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
  // The lines record `index`'s label starts, gathered behind what the
  // entries before it hold; returns how many.
  auto gather_starts = [&](int index) {
    std::size_t n = 0;
    for (std::int32_t at : model.DefinitionsOf(index)) {
      const PlacedOccurrence& found =
          model.definitions()[static_cast<std::size_t>(at)];
      if (found.Kind != OccurrenceKind::kLineLabel || found.Record != index ||
          found.Defines != DefinitionKind::kLabel) {
        continue;
      }
      checks.DuplicateLines.push_back(found.LineNo);
      checks.DuplicateDefinitions.push_back(at);
      ++n;
    }
    return n;
  };
  symbols.TraverseSymbols([&](int index) {
    const SymbolNode& node = symbols.Node(index);
    if (!IsLabel(node)) return;
    const std::size_t begin = checks.DuplicateLines.size();
    const std::size_t starts = gather_starts(index);
    if (starts == 0) {
      // A label that begins no line has only references: its reference
      // list holds exactly the lines that refer to it.
      if (!NamesNoLine(LabelText(node))) {
        checks.Missing.Entries.push_back(
            LineCheckEntry{index, LabelText(node), symbols.RefList(index), {}});
      }
    } else if (starts > 1) {
      checks.Duplicate.Entries.push_back(LineCheckEntry{
          index, LabelText(node),
          RefRuns(std::span<const LineNumber>(checks.DuplicateLines)
                      .subspan(begin, starts)),
          std::span<const std::int32_t>(checks.DuplicateDefinitions)
              .subspan(begin, starts)});
    } else {
      checks.DuplicateLines.resize(begin);
      checks.DuplicateDefinitions.resize(begin);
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
