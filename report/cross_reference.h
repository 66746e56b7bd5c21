// The cross reference: the keyword section (with /K) and the references
// section, every name in sorted order with the lines it occurs on.
#ifndef SRCMAP_REPORT_CROSS_REFERENCE_H_
#define SRCMAP_REPORT_CROSS_REFERENCE_H_

#include <string>

#include "report/report_writer.h"
#include "symbols/symbol_table.h"

namespace srcmap {

void WriteCrossReference(ReportWriter& report, const SymbolTable& symbols,
                         bool key_words, const std::string& base_name);

}  // namespace srcmap

#endif  // SRCMAP_REPORT_CROSS_REFERENCE_H_
