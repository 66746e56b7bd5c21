#include "report/source_listing.h"

#include <algorithm>
#include <cstddef>

namespace srcmap {

namespace {

// Source text starts after the "#### " line number field.
constexpr std::int64_t kTextColumn = 6;

// Spaces a tab at `col` expands to: up to the next stop of every `tab_size`
// columns counted from the text column (none when the count is not
// positive, which only a negative tab size gives).
std::int64_t TabSpaces(std::int64_t col, std::int64_t tab_size) {
  if (tab_size == 0) return 0;
  return tab_size - (col - kTextColumn) % tab_size;
}

}  // namespace

void ListSourceLine(ReportWriter& report, std::string_view line,
                    LineNumber line_no, int tab_size) {
  const std::int64_t width = report.width();
  report.NewReportLine("");
  report.WriteNumber(line_no, NumberField::kLine);
  std::int64_t col = kTextColumn;  // the column the next character takes

  std::size_t i = 0;
  while (i < line.size()) {
    if (col >= width) {
      if (report.stopped()) break;  // a long line stops at the key at once
      report.EndLine();
      report.NewReportLine("");
      report.TabTo(kTextColumn);
      col = kTextColumn;
    }
    if (line[i] == '\t') {
      const std::int64_t n = TabSpaces(col, tab_size);
      col += n;
      report.WriteSpaces(n);
      ++i;
      continue;
    }
    // The run of ordinary characters up to the next tab, as far as fits
    // before the fold column, in one piece.
    std::size_t run = line.find('\t', i);
    if (run == std::string_view::npos) run = line.size();
    const std::size_t count = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(run - i), width - col));
    report.Write(line.substr(i, count));
    col += static_cast<std::int64_t>(count);
    i += count;
  }
  report.EndLine();
}

}  // namespace srcmap
