// The numbered listing of one source line, tabs expanded and long lines
// folded onto continuation lines.
#ifndef SRCMAP_REPORT_SOURCE_LISTING_H_
#define SRCMAP_REPORT_SOURCE_LISTING_H_

#include <cstdint>
#include <string_view>

#include "platform/counts.h"
#include "report/report_writer.h"

namespace srcmap {

void ListSourceLine(ReportWriter& report, std::string_view line,
                    LineNumber line_no, int tab_size);

}  // namespace srcmap

#endif  // SRCMAP_REPORT_SOURCE_LISTING_H_
