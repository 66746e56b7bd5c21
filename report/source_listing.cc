#include "report/source_listing.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace srcmap {

namespace {

// Source text starts after the "#### " line number field.
constexpr std::int64_t kTextColumn = 6;

// The line is looked at this many bytes a step.
constexpr std::size_t kStep = 16;

// Spaces a tab expands to in one store; a wider tab goes through the writer.
constexpr std::int64_t kStoredSpaces = 16;
constexpr char kSpaces[kStoredSpaces + 1] = "                ";

// Spaces a tab at `col` expands to: up to the next stop of every `tab_size`
// columns counted from the text column (none when the count is not
// positive, which only a negative tab size gives).
std::int64_t TabSpaces(std::int64_t col, std::int64_t tab_size) {
  if (tab_size == 0) return 0;
  return tab_size - (col - kTextColumn) % tab_size;
}

// Copies the step of kStep bytes at `from` to `to` and returns where its
// tabs are, bit k set for a tab at byte k.
unsigned CopyStep(const char* from, char* to) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))));
#else
  std::memcpy(to, from, kStep);
  unsigned tabs = 0;
  for (std::size_t k = 0; k < kStep; ++k) {
    tabs |= static_cast<unsigned>(from[k] == '\t') << k;
  }
  return tabs;
#endif
}

// Copies the `size` bytes at `from`, fewer than a step, to the start of
// `step` and zeros the rest, so that a whole step can be read there.
void CopyTail(const char* from, std::size_t size, char* step) {
  std::memset(step, 0, kStep);
  CopyShort(from, size, step);
}

// Copies the `size` bytes at `from` to `to`, a step at a time (storing up
// to a step past them), and tells whether they hold no tab. The last step
// of a longer text overlaps the one before it.
bool CopyPlain(const char* from, std::size_t size, char* to) {
  if (size < kStep) {
    char step[kStep];
    CopyTail(from, size, step);
    return CopyStep(step, to) == 0;
  }
  unsigned tabs = 0;
  std::size_t k = 0;
  for (; k + kStep <= size; k += kStep) tabs |= CopyStep(from + k, to + k);
  if (k < size) tabs |= CopyStep(from + size - kStep, to + size - kStep);
  return tabs == 0;
}

// Takes the `count` bytes stored at `at` (at most a step) as written from
// print column `column`, and returns the column after them. Where they
// reach past the page edge `width`, the line break Write would give goes
// before the first that does, the rest moved after it as one step.
std::int64_t TakeStored(char*& at, std::int64_t count, std::int64_t column,
                        std::int64_t width, std::string_view line_end) {
  if (column + count - 1 > width) {
    const auto fit = static_cast<std::size_t>(width + 1 - column);
    char moved[kStep];
    std::memcpy(moved, at + fit, kStep);
    std::memcpy(at + fit + line_end.size(), moved, kStep);
    for (std::size_t k = 0; k < line_end.size(); ++k) {
      at[fit + k] = line_end[k];
    }
    at += line_end.size();
    column = 1 - static_cast<std::int64_t>(fit);
  }
  at += count;
  return column + count;
}

// Bytes written in place since the last Reserve stay this far below its
// room: a step, a tab's spaces and a line break still fit after them.
constexpr std::size_t kRoom =
    ReportWriter::kLineRoom - 2 * kStep - 2 * kStoredSpaces - 4;

// The text of a line that holds tabs or is folded, from print column
// `column` at `at` (reserved in `report`). The bytes go in place as runs of
// up to a step, each tab's spaces as one store; `col` is the listing's own
// column, which differs from the print column by what a wide line number
// adds. Bytes that reach past the page edge get the line break Write would
// put before them.
void ListExpanded(ReportWriter& report, std::string_view line, int tab_size,
                  std::string_view subtitle, char* at, std::int64_t column) {
  const std::int64_t width = report.width();
  const std::string_view line_end = report.line_end();
  const bool power_of_two = tab_size > 0 && (tab_size & (tab_size - 1)) == 0;
  const bool stored_tabs = power_of_two && tab_size <= kStoredSpaces;
  char* limit = at + kRoom;
  std::int64_t col = kTextColumn;
  const char* p = line.data();
  const char* const end = p + line.size();
  char tail[kStep];
  while (p < end) {
    if (col >= width) {
      report.Commit(at, column);
      if (report.stopped()) break;  // a long line stops at the key at once
      report.EndLine();
      report.NewReportLine(subtitle);
      report.TabTo(kTextColumn);
      col = kTextColumn;
      at = report.Reserve();
      limit = at + kRoom;
      column = report.column();
    } else if (at > limit) {
      // Only a tab size below one keeps a line this long from folding.
      report.Commit(at, column);
      at = report.Reserve();
      limit = at + kRoom;
    }
    if (stored_tabs) {
      // Steps whose text and tab's spaces end before the fold column and
      // the page edge, which only a step ending there needs to look at.
      // Every tab of a step comes from the one search of it, and the bytes
      // after each tab are copied from where they lie (so two steps must
      // be left to read); the loop below takes the rest.
      const std::int64_t shift = column - col;
      const std::int64_t edge = std::min(width, width + 1 - shift);
      while (end - p >= static_cast<std::ptrdiff_t>(2 * kStep)) {
        const char* const step = p;
        unsigned tabs = CopyStep(step, at);
        if (tabs == 0) {
          if (col + static_cast<std::int64_t>(kStep) > edge) break;
          at += kStep;
          p += kStep;
          col += kStep;
          continue;
        }
        bool fits = true;
        do {
          const char* const tab = step + __builtin_ctz(tabs);
          const std::int64_t tab_col = col + (tab - p);
          const std::int64_t spaces =
              tab_size - ((tab_col - kTextColumn) & (tab_size - 1));
          if (tab_col + spaces > edge) {
            fits = false;
            break;
          }
          CopyStep(p, at);  // the run, and bytes the spaces then cover
          at += tab - p;
          std::memcpy(at, kSpaces, kStoredSpaces);
          at += spaces;
          col = tab_col + spaces;
          p = tab + 1;
          tabs &= tabs - 1;
        } while (tabs != 0);
        if (!fits) break;
      }
      column = col + shift;
      if (p == end) break;
    }
    // The run of ordinary bytes up to the next tab, as far as fits before
    // the fold column and at most a step.
    const auto left = static_cast<std::size_t>(end - p);
    const char* from = p;
    if (left < kStep) {
      CopyTail(p, left, tail);
      from = tail;
    }
    const unsigned tabs = CopyStep(from, at);
    const std::size_t first_tab =
        tabs == 0 ? kStep : static_cast<std::size_t>(__builtin_ctz(tabs));
    const std::size_t run = std::min(std::min(first_tab, left),
                                     static_cast<std::size_t>(width - col));
    const auto run_columns = static_cast<std::int64_t>(run);
    column = TakeStored(at, run_columns, column, width, line_end);
    col += run_columns;
    p += run;
    // The tab the run stopped at, unless the fold comes first.
    if (tabs == 0 || run != first_tab || col >= width) continue;
    ++p;
    const std::int64_t spaces =
        power_of_two ? tab_size - ((col - kTextColumn) & (tab_size - 1))
                     : TabSpaces(col, tab_size);
    col += spaces;
    if (spaces <= 0) continue;
    if (spaces > kStoredSpaces) {
      report.Commit(at, column);
      report.WriteSpaces(spaces);
      at = report.Reserve();
      limit = at + kRoom;
      column = report.column();
      continue;
    }
    std::memcpy(at, kSpaces, kStoredSpaces);
    column = TakeStored(at, spaces, column, width, line_end);
  }
  report.Commit(at, column);
  report.EndLine();
}

}  // namespace

void ListSourceLine(ReportWriter& report, std::string_view line,
                    LineNumber line_no, int tab_size,
                    std::string_view subtitle) {
  report.NewReportLine(subtitle);
  const std::int64_t width = report.width();
  char* at = report.Reserve();
  std::int64_t column = report.column();
  std::uint64_t field;
  const auto field_size =
      static_cast<std::int64_t>(ShortLineField(line_no, &field));
  if (field_size != 0 && column + field_size - 1 <= width) {
    std::memcpy(at, &field, sizeof field);
    at += field_size;
    column += field_size;
  } else {
    report.Commit(at, column);
    report.WriteNumber(line_no, NumberField::kLine);
    at = report.Reserve();
    column = report.column();
  }
  // Most lines hold tabs only where they are indented, if at all, and fit
  // before the fold column: the indent written as spaces, each tab a full
  // stop, and the text copied whole.
  if (tab_size >= 0) {
    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == '\t') ++indent;
    const std::int64_t spaces = static_cast<std::int64_t>(indent) * tab_size;
    const std::int64_t size =
        spaces + static_cast<std::int64_t>(line.size() - indent);
    if (size <= width - kTextColumn && column + size - 1 <= width) {
      for (std::int64_t k = 0; k < spaces; k += kStoredSpaces) {
        std::memcpy(at + k, kSpaces, kStoredSpaces);
      }
      if (CopyPlain(line.data() + indent, line.size() - indent, at + spaces)) {
        report.Commit(at + size, column + size);
        report.EndLine();
        return;
      }
    }
  }
  ListExpanded(report, line, tab_size, subtitle, at, column);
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
