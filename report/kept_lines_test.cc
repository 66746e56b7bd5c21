#include "report/kept_lines.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace srcmap {
namespace {

struct Line {
  KeptLine place;
  std::vector<KeptLink> links;
};

// Lines come back as they were kept, whatever their numbers: steps up and
// down, wide values, links in any order, empty texts.
TEST(KeptLinesTest, LinesComeBackAsKept) {
  const std::string wide(300, 'w');
  // Each line's leading tabs and plain stretch as well: none, the whole
  // line, or a part.
  const std::vector<Line> lines = {
      {{1, 0, 1, "X = 1", 0, 5}, {{1, 1, 7, 0}}},
      {{2, 1, 1, ""}, {}},
      {{3, 1, 2, wide, 0, 200}, {{290, 11, 32767, 2}, {5, 3, (1LL << 40), 7}}},
      {{4, 0, 2, "\t\tGOTO 10", 2, 9}, {{3, 4, 0, 1}, {8, 2, 12, 2}}},
      {{(1LL << 35), 70000, (1LL << 33), "\ta", 1, 1}, {{2, 1, 1, 0}}},
      {{(1LL << 35) + 1, 0, 3, "b<", 0, 1}, {}},
  };
  KeptLines kept;
  for (const Line& line : lines) kept.Add(line.place, line.links);
  EXPECT_EQ(kept.size(), lines.size());

  KeptLines::Reader reader(kept);
  KeptLine got;
  std::vector<KeptLink> links;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_TRUE(reader.Next(&got, &links)) << i;
    EXPECT_EQ(got.LineNo, lines[i].place.LineNo) << i;
    EXPECT_EQ(got.File, lines[i].place.File) << i;
    EXPECT_EQ(got.FileLine, lines[i].place.FileLine) << i;
    EXPECT_EQ(got.Text, lines[i].place.Text) << i;
    EXPECT_EQ(got.Tabs, lines[i].place.Tabs) << i;
    EXPECT_EQ(got.Plain, lines[i].place.Plain) << i;
    EXPECT_EQ(links, lines[i].links) << i;
  }
  EXPECT_FALSE(reader.Next(&got, &links));
}

// A short plain line with one name costs a few bytes besides its text.
TEST(KeptLinesTest, ShortLinesArePacked) {
  KeptLines kept;
  const std::vector<KeptLink> one = {{1, 1, 3, 0}};
  for (LineNumber n = 1; n <= 100000; ++n) {
    kept.Add({n, 0, n, "X", 0, 1}, one);
  }
  EXPECT_LE(kept.bytes(), std::size_t{9} * 100000);
}

}  // namespace
}  // namespace srcmap
