#include "report/cross_reference.h"

namespace srcmap {

void WriteCrossReference(ReportWriter& report, const SymbolTable& symbols,
                         bool key_words, const std::string& base_name) {
  (void)symbols;
  (void)key_words;
  (void)base_name;
  report.page().LineOnPage = report.page_size();
}

}  // namespace srcmap
