// The line-number checks of /D: labels that lines refer to but no line
// begins with, and labels that begin more than one line.
#ifndef SRCMAP_REPORT_LINE_CHECKS_H_
#define SRCMAP_REPORT_LINE_CHECKS_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/cross_reference.h"
#include "report/report_writer.h"
#include "symbols/occurrence.h"
#include "symbols/symbol_table.h"

namespace srcmap {

class ReportModel;

// The entries of the two check sections.
struct LineCheckCounts {
  std::int64_t Missing = 0;
  std::int64_t Duplicate = 0;
};

// One entry of a check section: a label and its lines.
struct LineCheckEntry {
  std::int32_t Record = 0;            // the label's record in the table
  std::string_view Label;             // as written, without padding
  RefRuns Lines;                      // in reading order
  // Duplicate Line Numbers, when the model keeps its definitions: those of
  // the label, one a line, as indices into ReportModel::definitions()
  // (their files and columns); empty otherwise.
  std::span<const std::int32_t> Definitions;
  // The module whose label it is (see ModulePart); -1 for the whole
  // program's.
  std::int32_t Module = -1;
};

// One check section: its title and its entries in label order.
struct LineCheckSection {
  SectionKind Kind;
  std::string_view Title;
  std::vector<LineCheckEntry> Entries;
};

// What the checks found, for every kind of report. The entries refer into
// the symbol table, which must outlive them, and into the checks' own
// storage: they can be moved, not copied.
struct LineChecks {
  LineChecks() = default;
  LineChecks(LineChecks&&) = default;
  LineChecks& operator=(LineChecks&&) = default;
  LineChecks(const LineChecks&) = delete;
  LineChecks& operator=(const LineChecks&) = delete;

  // "Missing Line Numbers": every label other than 0 that starts no line,
  // with the lines that refer to it.
  LineCheckSection Missing{
      SectionKind::kMissingLines, "Missing Line Numbers", {}};
  // "Duplicate Line Numbers": every label that starts more than one line,
  // with those lines.
  LineCheckSection Duplicate{
      SectionKind::kDuplicateLines, "Duplicate Line Numbers", {}};

  LineCheckCounts Counts() const {
    return {static_cast<std::int64_t>(Missing.Entries.size()),
            static_cast<std::int64_t>(Duplicate.Entries.size())};
  }

  // What the Duplicate entries' lines and definitions point into.
  std::vector<LineNumber> DuplicateLines;
  std::vector<std::int32_t> DuplicateDefinitions;
};

// Runs both checks over the line labels of `model` (read to the end, with
// its label starts kept). Labels compare as written (010 is not 10); a name
// the table had no room for is not checked.
LineChecks FindLineChecks(const ReportModel& model);

// After the references section, each section that has entries, with the
// title and entry rules of the references section; a section whose title
// block and first entry do not fit on the page begins a new one, headed
// with its title.
void WriteLineChecks(ReportWriter& report, const LineChecks& checks);

// The screen line that sums the checks up, empty when they found nothing.
std::string LineCheckSummary(const LineCheckCounts& counts);

}  // namespace srcmap

#endif  // SRCMAP_REPORT_LINE_CHECKS_H_
