// The line-number checks of /D: labels that lines refer to but no line
// begins with, and labels that begin more than one line.
#ifndef SRCMAP_REPORT_LINE_CHECKS_H_
#define SRCMAP_REPORT_LINE_CHECKS_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_writer.h"
#include "symbols/occurrence.h"
#include "symbols/symbol_table.h"

namespace srcmap {

// For each label record, the lines that begin with it, gathered line by
// line from what the scan noted.
class LabelStarts {
 public:
  // Notes the label that begins line `line_no`, if the line has one and the
  // table holds it.
  void Add(const LineOccurrences& occurrences, LineNumber line_no);
  // The lines that begin with record `record`'s label, in reading order.
  std::span<const LineNumber> Lines(int record) const;

 private:
  std::vector<std::vector<LineNumber>> lines_;  // by record
};

// The entries of the two check sections.
struct LineCheckCounts {
  int Missing = 0;
  int Duplicate = 0;
};

// One entry of a check section: a label and its lines.
struct LineCheckEntry {
  int Record = 0;                       // the label's record in the table
  std::string_view Label;               // as written, without padding
  RefRuns Lines;                        // in reading order
};

// One check section: its title and its entries in label order.
struct LineCheckSection {
  std::string_view Title;
  std::vector<LineCheckEntry> Entries;
};

// What the checks found, for every kind of report. The entries refer into
// the symbol table and the label starts they were found in, which must
// outlive them.
struct LineChecks {
  // "Missing Line Numbers": every label other than 0 that starts no line,
  // with the lines that refer to it.
  LineCheckSection Missing{"Missing Line Numbers", {}};
  // "Duplicate Line Numbers": every label that starts more than one line,
  // with those lines.
  LineCheckSection Duplicate{"Duplicate Line Numbers", {}};

  LineCheckCounts Counts() const {
    return {static_cast<int>(Missing.Entries.size()),
            static_cast<int>(Duplicate.Entries.size())};
  }
};

// Runs both checks over the labels of `symbols`. Labels compare as written
// (010 is not 10); a name the table had no room for is not checked.
LineChecks FindLineChecks(const SymbolTable& symbols,
                          const LabelStarts& starts);

// After the references section, each section that has entries, with the
// title and entry rules of the references section.
void WriteLineChecks(ReportWriter& report, const LineChecks& checks);

// The screen line that sums the checks up, empty when they found nothing.
std::string LineCheckSummary(const LineCheckCounts& counts);

}  // namespace srcmap

#endif  // SRCMAP_REPORT_LINE_CHECKS_H_
