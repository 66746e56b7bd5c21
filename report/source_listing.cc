#include "report/source_listing.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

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

// Spaces a tab at `col` expands to when `tab_size` is a power of two
// (`mask` is tab_size - 1): the same count, with no division.
std::int64_t TabSpacesMasked(std::int64_t col, std::int64_t tab_size,
                             std::int64_t mask) {
  return tab_size - ((col - kTextColumn) & mask);
}

// The index of the first tab at or after `from`, or the line's length.
std::size_t FirstTab(std::string_view line, std::size_t from) {
  const std::size_t found = line.find('\t', from);
  return found == std::string_view::npos ? line.size() : found;
}

// Tabs often stand a few characters apart: this many characters after a
// run's first are looked at one by one before the library's search takes
// over.
constexpr std::size_t kNear = 4;

// The text of a folded piece, gathered so that it reaches the report in one
// Write: on a line full of tabs each tab and each run between two would
// otherwise be a call of its own. The report treats text written in parts
// and whole alike, so the piece is written early whenever it would overflow.
class Piece {
 public:
  explicit Piece(ReportWriter& report) : report_(report) {}

  void Add(std::string_view text) {
    if (size_ + text.size() > sizeof bytes_) {
      Flush();
      if (text.size() > sizeof bytes_) {
        report_.Write(text);
        return;
      }
    }
    if (text.size() <= kShort) {
      // Between two tabs there is often a character or two: copied here
      // rather than by a call.
      std::size_t size = size_;
      if (text.size() == 1) {
        bytes_[size] = text[0];
        size_ = size + 1;
        return;
      }
      for (char c : text) bytes_[size++] = c;
      size_ = size;
      return;
    }
    std::memcpy(bytes_ + size_, text.data(), text.size());
    size_ += text.size();
  }

  void AddSpaces(std::int64_t count) {
    if (count <= 0) return;
    const auto n = static_cast<std::size_t>(count);
    if (size_ + n > sizeof bytes_) {
      Flush();
      report_.WriteSpaces(count);
      return;
    }
    if (n <= kShort && size_ + kShort <= sizeof bytes_) {
      // A tab's few spaces: one store of a fixed size, of which the first
      // `n` count.
      std::memcpy(bytes_ + size_, kSpaces, kShort);
    } else {
      std::memset(bytes_ + size_, ' ', n);
    }
    size_ += n;
  }

  void Flush() {
    if (size_ == 0) return;
    report_.Write(std::string_view(bytes_, size_));
    size_ = 0;
  }

 private:
  static constexpr std::size_t kShort = 16;
  static constexpr char kSpaces[kShort + 1] = "                ";

  ReportWriter& report_;
  char bytes_[256];
  std::size_t size_ = 0;
};

}  // namespace

void ListSourceLine(ReportWriter& report, std::string_view line,
                    LineNumber line_no, int tab_size,
                    std::string_view subtitle) {
  const std::int64_t width = report.width();
  report.NewReportLine(subtitle);
  report.WriteNumber(line_no, NumberField::kLine);
  // Most lines hold tabs only where they are indented, if at all, and fit
  // before the fold column: written whole, each leading tab a full stop.
  if (tab_size >= 0) {
    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == '\t') ++indent;
    const std::string_view text = line.substr(indent);
    const std::int64_t spaces = static_cast<std::int64_t>(indent) * tab_size;
    if (spaces + static_cast<std::int64_t>(text.size()) <=
            width - kTextColumn &&
        std::memchr(text.data(), '\t', text.size()) == nullptr) {
      report.WriteSpaces(spaces);
      report.Write(text);
      report.EndLine();
      return;
    }
  }
  std::int64_t col = kTextColumn;  // the column the next character takes
  const bool power_of_two = tab_size > 0 && (tab_size & (tab_size - 1)) == 0;
  std::size_t i = 0;
  std::size_t next_tab = 0;  // a tab (or the end) found by FirstTab
  Piece piece(report);
  while (i < line.size()) {
    if (col >= width) {
      piece.Flush();
      if (report.stopped()) break;  // a long line stops at the key at once
      report.EndLine();
      report.NewReportLine(subtitle);
      report.TabTo(kTextColumn);
      col = kTextColumn;
    }
    if (line[i] == '\t') {
      const std::int64_t n = power_of_two
                                 ? TabSpacesMasked(col, tab_size, tab_size - 1)
                                 : TabSpaces(col, tab_size);
      col += n;
      piece.AddSpaces(n);
      ++i;
      continue;
    }
    // The run of ordinary characters up to the next tab, as far as fits
    // before the fold column.
    const std::size_t room =
        std::min(line.size() - i, static_cast<std::size_t>(width - col));
    const char* const run = line.data() + i;
    const std::size_t near = std::min(room, kNear);
    std::size_t count = 1;
    while (count < near && run[count] != '\t') ++count;
    if (count == near && count < room) {
      // No tab close by: the library searches on to the next tab or the
      // end of the line, and its answer stands until the run passes it.
      if (next_tab < i + count) next_tab = FirstTab(line, i + count);
      count = std::min(room, next_tab - i);
    }
    piece.Add(line.substr(i, count));
    col += static_cast<std::int64_t>(count);
    i += count;
  }
  piece.Flush();
  report.EndLine();
}

void ListSkippedInclude(ReportWriter& report, std::string_view name,
                        std::string_view subtitle) {
  report.NewReportLine(subtitle);
  report.TabTo(kTextColumn);
  report.Write("(");
  report.Write(name);
  report.Write(": $INCLUDEONCE, already read)");
  report.EndLine();
}

std::string ModuleSubtitle(std::string_view module_name) {
  return "Module " + std::string(module_name);
}

}  // namespace srcmap
