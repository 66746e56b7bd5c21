// The cross reference: the keyword section (with /K) and the references
// section, every name in sorted order with the lines it occurs on.
#ifndef SRCMAP_REPORT_CROSS_REFERENCE_H_
#define SRCMAP_REPORT_CROSS_REFERENCE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_writer.h"
#include "symbols/symbol_table.h"

namespace srcmap {

// One entry of the cross reference, as every kind of report shows it.
struct CrossReferenceEntry {
  int Record = 0;         // the name's record in the table
  std::string_view Name;  // as shown: no padding on either side
  const std::vector<std::int32_t>* RefList = nullptr;  // its lines, in order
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

}  // namespace srcmap

#endif  // SRCMAP_REPORT_CROSS_REFERENCE_H_
