// The cross reference: the keyword section (with /K) and the references
// section, every name in sorted order with the lines it occurs on.
#ifndef SRCMAP_REPORT_CROSS_REFERENCE_H_
#define SRCMAP_REPORT_CROSS_REFERENCE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/counts.h"
#include "report/report_writer.h"
#include "symbols/symbol_table.h"

namespace srcmap {

// One entry of the cross reference, as every kind of report shows it.
struct CrossReferenceEntry {
  int Record = 0;         // the name's record in the table
  std::string_view Name;  // as shown: no padding on either side
  RefRuns RefList;        // its lines, in order
};

// Walks the cross reference in report order: the keyword section (only
// with `key_words`), then the references section, each in name order.
// `section` gets a section's title before its first entry (a section with
// no entries is never started); `entry` gets each entry.
void VisitCrossReference(
    const SymbolTable& symbols, bool key_words, std::string_view base_name,
    const std::function<void(const std::string& title)>& section,
    const std::function<void(const CrossReferenceEntry& entry)>& entry);

// The paginated text of the cross reference, on a new page.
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
  // One entry, each line as often as its run says. A name of 20 or more
  // characters puts the lines on a line of their own.
  void WriteEntry(std::string_view name, RefRuns lines);

 private:
  ReportWriter& report_;
  std::string title_;
};

}  // namespace srcmap

#endif  // SRCMAP_REPORT_CROSS_REFERENCE_H_
