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

// The index of the first tab at or after `from`, or the line's length.
std::size_t NextTab(std::string_view line, std::size_t from) {
  const std::size_t found = line.find('\t', from);
  return found == std::string_view::npos ? line.size() : found;
}

}  // namespace

void ListSourceLine(ReportWriter& report, std::string_view line,
                    std::int32_t line_no, int tab_size) {
  const std::int64_t width = report.width();
  report.NewReportLine("");
  report.WriteNumber(line_no, NumberField::kLine);
  std::int64_t col = kTextColumn;  // the column the next character takes

  // The next tab is found once and remembered: searching from every folded
  // piece to the end of the line would make a long line cost the square of
  // its length.
  std::size_t next_tab = NextTab(line, 0);
  std::size_t i = 0;
  while (i < line.size()) {
    if (col >= width) {
      report.EndLine();
      report.NewReportLine("");
      report.TabTo(kTextColumn);
      col = kTextColumn;
    }
    if (i == next_tab) {
      const std::int64_t n = TabSpaces(col, tab_size);
      col += n;
      report.WriteSpaces(n);
      ++i;
      next_tab = NextTab(line, i);
      continue;
    }
    // The run of ordinary characters up to the next tab, as far as fits
    // before the fold column, in one piece.
    const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(next_tab - i), width - col));
    report.Write(line.substr(i, count));
    col += static_cast<std::int64_t>(count);
    i += count;
  }
  report.EndLine();
}

}  // namespace srcmap
