// The benchmark's inputs are what the benchmark says they are: the same bytes
// for the same seed, the sizes asked for, labels met in ascending order, and
// tables of the size the benchmark passes that hold every name.
#include "bench/generate.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/test_support.h"

namespace srcmap::bench {
namespace {

// Sets both sizes to the same number, so a test can pass one size without knowing whether the
// style is measured in lines or in bytes.
std::string Make(std::string_view style, int64_t size, uint64_t seed = 1) {
  GenerateOptions options;
  options.style = std::string(style);
  options.lines = size;
  options.bytes = size;
  options.seed = seed;
  return Generate(options);
}

// Splits at each LF and drops it: "a\nb\n" gives "a" and "b". Text after the last LF would not be
// returned.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos;
       at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

TEST(GenerateTest, SameSeedSameBytes) {
  for (std::string_view style : StyleNames()) {
    const int64_t size = IsSizedByLines(style) ? 3000 : 100000;
    EXPECT_EQ(Make(style, size, 7), Make(style, size, 7)) << style;
  }
  // Only some styles are listed, since a text such as "one-name", the same name on every line, has
  // nothing for a seed to change.
  for (std::string_view style :
       {"structured", "numbered", "nodelim", "keywords", "statements"}) {
    const int64_t size = IsSizedByLines(style) ? 3000 : 100000;
    EXPECT_NE(Make(style, size, 7), Make(style, size, 8)) << style;
  }
  EXPECT_EQ(Make("no such style", 100), "");
}

TEST(GenerateTest, ProgramsHoldExactlyTheLinesAskedFor) {
  for (std::string_view style : {"structured", "numbered", "one-name"}) {
    for (int64_t lines : {1, 2, 39, 41, 1000, 32767}) {
      std::string text = Make(style, lines);
      ASSERT_FALSE(text.empty()) << style << " " << lines;
      EXPECT_EQ(text.back(), '\n') << style << " " << lines;
      // Together with the check that the last character is LF, this count rules out an unfinished
      // line at the end.
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), lines)
          << style << " " << lines;
      EXPECT_EQ(text.find('\r'), std::string::npos) << style << " " << lines;
    }
  }
}

TEST(GenerateTest, OneLineStylesAreOneLineOfTheBytesAskedFor) {
  for (std::string_view style : StyleNames()) {
    if (IsSizedByLines(style)) continue;
    for (int64_t bytes : {0, 1, 9, 4096, 1 << 20}) {
      std::string text = Make(style, bytes);
      // The extra byte is the closing LF, so a size of 0 must give a text of just "\n".
      ASSERT_EQ(static_cast<int64_t>(text.size()), bytes + 1)
          << style << " " << bytes;
      // find returns the first LF, so a match at index `bytes` also proves that none comes earlier
      // and splits the line.
      EXPECT_EQ(text.find('\n'), static_cast<size_t>(bytes))
          << style << " " << bytes;
    }
  }
  std::string word = Make("nodelim", 1 << 20);
  // The LF must go first, or the alphanumeric check below would fail on it.
  word.pop_back();
  EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(word[0])));
  EXPECT_TRUE(std::all_of(word.begin(), word.end(), [](unsigned char c) {
    return std::isalnum(c) != 0;
  }));
  std::string string = Make("string", 1 << 20);
  // Two quotes with the second right before the LF mean one literal that runs to the end of the
  // line.
  EXPECT_EQ(std::count(string.begin(), string.end(), '"'), 2);
  EXPECT_EQ(string.substr(string.size() - 2), "\"\n");
}

// The line-number references of a numbered line, read the way the generator
// writes them: the numbers after GOTO, GOSUB, THEN, ELSE or RESUME and the
// rest of their comma list, outside string literals, before any comment.
std::vector<long> References(std::string line) {
  // Literals are removed before the comment cut, so that REM or DATA inside a string does not hide
  // the references after it.
  for (size_t open; (open = line.find('"')) != std::string::npos;) {
    line.erase(open, line.find('"', open + 1) - open + 1);
  }
  // A word that is not found gives npos, the largest value, so min picks the one that is present;
  // with neither, substr keeps the whole line.
  line = line.substr(0, std::min(line.find("REM"), line.find("DATA")));
  std::vector<long> refs;
  // The line is scanned once per keyword, so the results are grouped by keyword and not by
  // position: "GOSUB 7: GOTO 10" would give 10, then 7. A keyword followed by a statement, as in
  // "THEN GOTO 10", adds nothing for THEN, so the number counts once.
  for (std::string_view keyword :
       {"GOTO ", "GOSUB ", "THEN ", "ELSE ", "RESUME "}) {
    for (size_t at = 0; (at = line.find(keyword, at)) != std::string::npos;) {
      at += keyword.size();
      while (at < line.size() &&
             std::isdigit(static_cast<unsigned char>(line[at]))) {
        size_t end = at;
        while (end < line.size() &&
               std::isdigit(static_cast<unsigned char>(line[end])))
          ++end;
        refs.push_back(std::stol(line.substr(at, end - at)));
        // Steps over ", " to the next number of the list, or stops at the end of this one. In "10,
        // 20" the first number ends at 2, so reading resumes at 4; after 20 no comma follows and
        // the inner loop ends.
        at = line.compare(end, 2, ", ") == 0 ? end + 2 : end;
      }
    }
  }
  return refs;
}

TEST(GenerateTest, NumberedLabelsAreMetInAscendingOrder) {
  for (uint64_t seed : {1, 2, 3}) {
    std::vector<std::string> lines = Lines(Make("numbered", 5000, seed));
    long last = 0;
    size_t unlabelled = 0;
    size_t references = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      if (!std::isdigit(static_cast<unsigned char>(line[0]))) {
        EXPECT_EQ(line[0], '\'') << "line " << i + 1 << ": " << line;
        ++unlabelled;
        continue;
      }
      long label = std::stol(line);
      // Strictly greater, so a repeated label fails as well.
      ASSERT_GT(label, last) << "line " << i + 1 << ": " << line;
      last = label;
      for (long ref : References(line)) {
        // A line may refer to itself or to earlier lines. A larger number here would be met before
        // its own line, breaking the ascending order even with the labels themselves sorted.
        EXPECT_LE(ref, label) << "line " << i + 1 << ": " << line;
        EXPECT_EQ(ref % 10, 0) << "line " << i + 1 << ": " << line;
        ++references;
      }
    }
    // One line in twenty carries no label: 5000 / 20 = 250.
    EXPECT_EQ(unlabelled, 250u) << "seed " << seed;
    EXPECT_GT(references, 1000u) << "seed " << seed;  // jumps are common
  }
}

// Tests the helper itself, since a References that missed numbers would let the order test above
// pass too easily.
TEST(GenerateTest, ReferencesAreReadOutsideStringsAndComments) {
  EXPECT_EQ(References("10 IF A$ = \"GOTO 900\" THEN 10 ELSE 5"),
            (std::vector<long>{10, 5}));
  EXPECT_EQ(References("20 ON X GOTO 10, 20, 15: GOSUB 7"),
            (std::vector<long>{10, 20, 15, 7}));
  EXPECT_EQ(References("30 REM GOTO 900"), std::vector<long>{});
}

// The benchmark's big programs, run the way it runs them: every name fits in
// the table, so the screen never reports it full.
TEST(GenerateTest, BenchProgramsFitTheirTables) {
  // /R32767 matches the 32767 lines generated below. The two numbered cases differ in their first
  // argument, which is why the failure messages print args[0].
  struct {
    const char* style;
    std::vector<std::string> args;
  } cases[] = {
      {"structured", {"/K", "/R32767", "/C"}},
      {"numbered", {"/R32767", "/C"}},
      {"numbered", {"/K", "/R32767", "/C"}},
  };
  for (const auto& c : cases) {
    // Declared inside the loop so that each case has its own directory, and a PROG.LST left by an
    // earlier case cannot satisfy the Exists check.
    testing::TempDir dir;
    dir.Write("PROG.BAS", Make(c.style, 32767));
    std::vector<std::string> args = {"PROG"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("/OPROG.LST");
    testing::RunOptions options;
    options.cwd = dir.path();
    testing::RunResult run = testing::RunSrcmap(args, options);
    EXPECT_EQ(run.status, 0) << c.style << " " << c.args[0];
    EXPECT_EQ(run.errors.find("Maximum References Reached"), std::string::npos)
        << c.style << " " << c.args[0];
    EXPECT_TRUE(dir.Exists("PROG.LST")) << c.style << " " << c.args[0];
  }
}

}  // namespace
}  // namespace srcmap::bench
