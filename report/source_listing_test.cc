#include "report/source_listing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testing/report_test_util.h"

namespace srcmap {
namespace {

using namespace report_test;

std::string Repeat(char c, int n) { return std::string(n, c); }

std::string Repeat(std::string_view text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

TEST(SourceListingTest, ListsLines) {
  const struct {
    const char* label;
    bool wide;
    int tab_size;
    int page_size;
    LineNumber first_line_no;
    std::vector<std::string> lines;
    std::string expected;
  } cases[] = {
      {"empty line", false, 4, 60, 1, {""}, Header("  1") + "   1 \n"},
      {"74 characters fit", false, 4, 60, 1, {Repeat('a', 74)},
       Header("  1") + "   1 " + Repeat('a', 74) + "\n"},
      {"75 characters fold", false, 4, 60, 1, {Repeat('a', 75)},
       Header("  1") + "   1 " + Repeat('a', 74) + "\n     a\n"},
      {"90 characters fit on 96", true, 4, 60, 1, {Repeat('a', 90)},
       Header("  1", "", true) + "   1 " + Repeat('a', 90) + "\n"},
      {"91 characters fold on 96", true, 4, 60, 1, {Repeat('a', 91)},
       Header("  1", "", true) + "   1 " + Repeat('a', 90) + "\n     a\n"},
      {"leading tab, size 4", false, 4, 60, 1, {"\tX"},
       Header("  1") + "   1     X\n"},
      {"leading tab, size 8", false, 8, 60, 1, {"\tX"},
       Header("  1") + "   1         X\n"},
      {"indented to the fold column", false, 4, 60, 1,
       {"\t\t" + Repeat('a', 66)},
       Header("  1") + "   1 " + Spaces(8) + Repeat('a', 66) + "\n"},
      {"indented one character past it", false, 4, 60, 1,
       {"\t\t" + Repeat('a', 67)},
       Header("  1") + "   1 " + Spaces(8) + Repeat('a', 66) + "\n     a\n"},
      {"indented, a tab after the text", false, 4, 60, 1, {"\tab\tc"},
       Header("  1") + "   1     ab  c\n"},
      {"tab size 0", false, 0, 60, 1, {"\t\tX\tY"},
       Header("  1") + "   1 XY\n"},
      {"tab to the next stop", false, 4, 60, 1, {"ab\tc\td"},
       Header("  1") + "   1 ab  c   d\n"},
      {"tab size not a power of two", false, 3, 60, 1, {"ab\tc\t\td"},
       Header("  1") + "   1 ab c     d\n"},
      // A tab after every character, across the fold.
      {"dense tabs, size 2", false, 2, 60, 1, {Repeat("X\t", 40)},
       Header("  1") + "   1 " + Repeat("X ", 37) + "\n     " +
           Repeat("X ", 3) + "\n"},
      // Four spaces from column 78: the last one goes to a physical line
      // of its own, which does not count, so line 2 still starts page 2.
      {"tab at column 78", false, 4, 2, 1, {Repeat('a', 72) + "\tY", "Z"},
       Header("  1") + "   1 " + Repeat('a', 72) + "   \n \n     Y\n" +
           Header("  2") + "   2 Z\n"},
      {"continuation is a body line", false, 4, 1, 1, {Repeat('a', 75)},
       Header("  1") + "   1 " + Repeat('a', 74) + "\n" + Header("  2") +
           "     a\n"},
      {"line number past the field", false, 4, 60, 12345, {"X"},
       Header("  1") + "%12345 X\n"},
      // The wider number pushes the text past column 80 before the fold.
      {"wide line number and a long line", false, 4, 60, 12345, {Repeat('a', 75)},
       Header("  1") + "%12345 " + Repeat('a', 73) + "\na\n     a\n"},
      // A negative tab size moves the fold column back: 78 characters
      // follow before it, the last three past the page edge.
      {"negative tab size", false, -4, 60, 1,
       {std::string(1, '\t') + Repeat('a', 78)},
       Header("  1") + "   1 " + Repeat('a', 75) + "\naaa\n"},
      // Tabs on the continuation lines expand from the text column too.
      {"tabs after the fold", false, 4, 60, 1,
       {Repeat('a', 75) + "\tb\t" + Repeat('c', 70) + "\td"},
       Header("  1") + "   1 " + Repeat('a', 74) + "\n     a   b   " +
           Repeat('c', 66) + "\n     cccc    d\n"},
      {"bytes unchanged", false, 4, 60, 1, {std::string("\x01\x80\xff\f", 4)},
       Header("  1") + "   1 " + std::string("\x01\x80\xff\f", 4) + "\n"},
  };
  for (const auto& c : cases) {
    TestReport report(c.page_size, false, c.wide);
    LineNumber line_no = c.first_line_no;
    for (const std::string& line : c.lines) {
      ListSourceLine(report.writer, line, line_no++, c.tab_size);
    }
    EXPECT_EQ(report.Close(), c.expected) << c.label;
  }
}

// The listing of one line by the rules alone, a character at a time: the
// print column breaks before a character past the page edge, and the
// listing's own column, counted from the text column, folds the line.
std::string ListedByColumns(std::string_view line, LineNumber line_no,
                            int tab_size, int width, std::string_view eol) {
  std::string out;
  std::int64_t column = 1;
  auto put = [&](char c) {
    if (column > width) {
      out += eol;
      column = 1;
    }
    out += c;
    ++column;
  };
  std::string field = std::to_string(line_no);
  field = field.size() > 4 ? "%" + field : Spaces(4 - field.size()) + field;
  for (char c : field + " ") put(c);
  std::int64_t col = 6;
  for (char c : line) {
    if (col >= width) {
      out += eol;
      column = 1;
      while (column < 6) put(' ');
      col = 6;
    }
    if (c != '\t') {
      put(c);
      ++col;
      continue;
    }
    const std::int64_t spaces =
        tab_size == 0 ? 0 : tab_size - (col - 6) % tab_size;
    col += spaces;
    for (std::int64_t k = 0; k < spaces; ++k) put(' ');
  }
  return out + std::string(eol);
}

TEST(SourceListingTest, FollowsTheColumnRules) {
  // Lines of tabs, spaces and letters in every mix and length, against the
  // rules applied a character at a time; the page is long enough that no
  // header comes between the lines.
  const int tab_sizes[] = {1, 2, 3, 4, 5, 8, 16, 17, 100, 0, -1, -3, -4};
  const LineNumber line_nos[] = {1, 9999, 10000, 12345, 99999, 100000, 1234567};
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (bool printer : {false, true}) {
    for (bool wide : {false, true}) {
      for (int tab_size : tab_sizes) {
        for (LineNumber line_no : line_nos) {
          for (int n = 0; n < 12; ++n) {
            // Mostly letters, with tabs dense or sparse.
            const std::uint32_t tab_share = 1 + next() % 8;
            std::string line(next() % 300, 'a');
            for (char& c : line) {
              const std::uint32_t r = next() % 16;
              c = r < tab_share ? '\t'
                  : r == 15     ? ' '
                                : static_cast<char>('a' + r);
            }
            const int width = wide ? 96 : 80;
            TestReport report(30000, printer, wide);
            ListSourceLine(report.writer, line, line_no, tab_size);
            std::string expected =
                Header("  1", "", wide) +
                ListedByColumns(line, line_no, tab_size, width, "\n");
            if (printer) expected = ForPrinter(expected) + "\f\x1b@";
            if (printer && wide) expected = "\x1bM" + expected;
            EXPECT_EQ(report.Close(), expected)
                << "tab size " << tab_size << ", line " << line_no
                << (wide ? ", wide" : "") << (printer ? ", printer" : "")
                << ": " << line;
          }
        }
      }
    }
  }
}

TEST(SourceListingTest, HugeTabSize) {
  // One tab of 32767 spaces spreads over physical lines of 80 columns; the
  // next character starts a continuation line.
  TestReport report(60);
  ListSourceLine(report.writer, "\tX", 1, 32767);
  const std::string text = report.Close();
  std::string expected = Header("  1") + "   1 " + Spaces(75);
  int left = 32767 - 75;
  for (; left > 80; left -= 80) {
    expected += '\n';
    expected += Spaces(80);
  }
  expected += '\n';
  expected += Spaces(left);
  expected += "\n     X\n";
  EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace srcmap
