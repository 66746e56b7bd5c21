#include "report/line_checks.h"

#include <cstddef>
#include <string_view>

#include "platform/ascii.h"
#include "report/cross_reference.h"

namespace srcmap {
namespace {

constexpr std::uint8_t kTokenKindBits = 0x0F;

bool IsLabel(const SymbolNode& node) {
  return (node.Kind & kTokenKindBits) == kLineLabel;
}

// The label's digits, without the padding of its name.
std::string_view LabelText(const SymbolNode& node) {
  return TrimSpaces(std::string_view(node.Name.data(), node.Name.size()));
}

// GOTO 0, RESUME 0 and ON ERROR GOTO 0 name no line: zero in any spelling.
bool NamesNoLine(std::string_view digits) {
  return digits.find_first_not_of('0') == std::string_view::npos;
}

// The labels of `symbols` that `wanted` picks, each with the lines `lines`
// gives, in name order.
template <typename Wanted, typename Lines>
std::vector<LineCheckEntry> FindEntries(const SymbolTable& symbols,
                                        Wanted wanted, Lines lines) {
  std::vector<LineCheckEntry> entries;
  symbols.TraverseSymbols([&](int index) {
    const SymbolNode& node = symbols.Node(index);
    if (!IsLabel(node) || !wanted(index, node)) return;
    entries.push_back(LineCheckEntry{index, LabelText(node), lines(index)});
  });
  return entries;
}

}  // namespace

void LabelStarts::Add(const LineOccurrences& occurrences,
                      LineNumber line_no) {
  for (const Occurrence& occurrence : occurrences) {
    if (!occurrence.StartsLine || occurrence.Record == 0) continue;
    auto record = static_cast<std::size_t>(occurrence.Record);
    if (lines_.size() <= record) lines_.resize(record + 1);
    lines_[record].push_back(line_no);
  }
}

std::span<const LineNumber> LabelStarts::Lines(int record) const {
  auto at = static_cast<std::size_t>(record);
  if (record < 0 || at >= lines_.size()) return {};
  return lines_[at];
}

LineChecks FindLineChecks(const SymbolTable& symbols,
                          const LabelStarts& starts) {
  LineChecks checks;
  // A label that begins no line has only references: its reference list
  // holds exactly the lines that refer to it.
  checks.Missing.Entries = FindEntries(
      symbols,
      [&](int index, const SymbolNode& node) {
        return starts.Lines(index).empty() && !NamesNoLine(LabelText(node));
      },
      [&](int index) { return symbols.RefList(index); });
  checks.Duplicate.Entries = FindEntries(
      symbols,
      [&](int index, const SymbolNode&) {
        return starts.Lines(index).size() > 1;
      },
      [&](int index) { return RefRuns(starts.Lines(index)); });
  return checks;
}

void WriteLineChecks(ReportWriter& report, const LineChecks& checks) {
  for (const LineCheckSection* found : {&checks.Missing, &checks.Duplicate}) {
    if (found->Entries.empty()) continue;
    ReportSection section(report, std::string(found->Title));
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
