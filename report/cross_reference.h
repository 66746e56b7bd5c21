// The cross reference: the keyword section (with /K) and the references
// section, every name in sorted order with the lines it occurs on.
#ifndef SRCMAP_REPORT_CROSS_REFERENCE_H_
#define SRCMAP_REPORT_CROSS_REFERENCE_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "report/report_writer.h"
#include "symbols/symbol_table.h"

namespace srcmap {

void WriteCrossReference(ReportWriter& report, const SymbolTable& symbols,
                         bool key_words, const std::string& base_name);

// One titled section of entries: a name, then line numbers in five-column
// fields from column 20, folded over as many lines as they need. The
// sections of the cross reference and of the line checks are all written
// this way.
class ReportSection {
 public:
  ReportSection(ReportWriter& report, std::string title)
      : report_(report), title_(std::move(title)) {}

  // Opens the section before its first entry: with its title block when
  // the block and the first entry still fit on the page; otherwise the
  // title shows only in the headers of the pages that follow.
  void Start();
  // One entry. A name of 20 or more characters puts the lines on a line of
  // their own.
  void WriteEntry(std::string_view name, std::span<const std::int32_t> lines);

 private:
  ReportWriter& report_;
  std::string title_;
};

}  // namespace srcmap

#endif  // SRCMAP_REPORT_CROSS_REFERENCE_H_
