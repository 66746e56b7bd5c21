// The numbered listing of one source line, tabs expanded and long lines
// folded onto continuation lines.
#ifndef SRCMAP_REPORT_SOURCE_LISTING_H_
#define SRCMAP_REPORT_SOURCE_LISTING_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/counts.h"
#include "report/report_writer.h"

namespace srcmap {

// One numbered line. `subtitle` (the module of a whole program, or empty)
// goes into the headers of the pages it starts.
void ListSourceLine(ReportWriter& report, std::string_view line,
                    LineNumber line_no, int tab_size,
                    std::string_view subtitle = {});

// The unnumbered line that stands where an included file, named as
// written, is not read again because it holds $INCLUDEONCE.
void ListSkippedInclude(ReportWriter& report, std::string_view name,
                        std::string_view subtitle = {});

// The page subtitle of a module's listing.
std::string ModuleSubtitle(std::string_view module_name);

}  // namespace srcmap

#endif  // SRCMAP_REPORT_SOURCE_LISTING_H_
