#include "report/kept_lines.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/test_support.h"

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

// Past its memory bound the stream goes to a temporary file that no one
// else sees, and comes back whole and in order; where no file can be made
// the lines stay in memory. Either way nothing is lost.
TEST(KeptLinesTest, LinesPastTheMemoryBoundComeBackFromTheFile) {
  const testing::TempDir dir;
  const struct {
    const char* label;
    std::string spill_dir;
    bool spills;
  } cases[] = {
      {"to a file", dir.path(), true},
      {"no file can be made", dir.File("missing"), false},
  };
  for (const auto& c : cases) {
    KeptLines kept(1, c.spill_dir);
    std::vector<std::string> texts;
    // About 3.5 MiB: four blocks, three of them spilled.
    for (int i = 0; i < 3500; ++i) {
      texts.push_back(std::string(1000, static_cast<char>('a' + i % 26)) +
                      std::to_string(i));
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const KeptLink link{1, 3, static_cast<std::int64_t>(i), 1};
      kept.Add({static_cast<LineNumber>(i + 1), 0,
                static_cast<LineNumber>(i + 1), texts[i]},
               {&link, 1});
    }
    EXPECT_EQ(kept.spilled_bytes() > 0, c.spills) << c.label;
    EXPECT_TRUE(testing::TempDir::Entries(dir.path()).empty()) << c.label;

    KeptLines::Reader reader(kept);
    KeptLine got;
    std::vector<KeptLink> links;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      ASSERT_TRUE(reader.Next(&got, &links)) << c.label << ", line " << i;
      ASSERT_EQ(got.LineNo, static_cast<LineNumber>(i + 1)) << c.label;
      ASSERT_EQ(got.Text, texts[i]) << c.label;
      ASSERT_EQ(links.size(), 1u) << c.label;
      ASSERT_EQ(links[0].Target, static_cast<std::int64_t>(i)) << c.label;
    }
    EXPECT_FALSE(reader.Next(&got, &links)) << c.label;
    EXPECT_TRUE(reader.ok()) << c.label;
  }
}

}  // namespace
}  // namespace srcmap
