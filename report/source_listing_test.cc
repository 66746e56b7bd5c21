#include "report/source_listing.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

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
