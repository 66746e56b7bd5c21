// The line-number checks of /D: labels that lines refer to but no line
// begins with, and labels that begin more than one line.
#ifndef SRCMAP_REPORT_LINE_CHECKS_H_
#define SRCMAP_REPORT_LINE_CHECKS_H_

#include <cstdint>
#include <span>
#include <string>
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

// After the references section: "Missing Line Numbers", every label other
// than 0 that starts no line, with the lines that refer to it; then
// "Duplicate Line Numbers", every label that starts more than one line,
// with those lines. A section without entries is left out. Labels compare
// as written (010 is not 10); a name the table had no room for is not
// checked.
LineCheckCounts WriteLineChecks(ReportWriter& report,
                                const SymbolTable& symbols,
                                const LabelStarts& starts);

// The screen line that sums the checks up, empty when they found nothing.
std::string LineCheckSummary(const LineCheckCounts& counts);

}  // namespace srcmap

#endif  // SRCMAP_REPORT_LINE_CHECKS_H_
