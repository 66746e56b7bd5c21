/*
 * Pins down what counts as a whole-word occurrence, then holds the remembering search against a
 * plain one. The first test runs WordOccursAt and WordLengthAt on fixed lines. The second gives
 * one WordSearch random lines and compares its answers with FreshFind, which remembers nothing,
 * while Blank rewrites the same line between queries.
 */
#include "scan/word_search.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <string_view>

namespace srcmap {
namespace {

TEST(WordSearchTest, WhatCountsAsAnOccurrence) {
  const struct {
    const char* label;
    std::string line;
    std::string_view text;
    // Counted from 1: in "END IF" the word IF begins at column 5, right after the blank at 4.
    std::int32_t column;
    bool occurs;
  } cases[] = {
      {"after a space", "END IF", " IF", 5, true},
      {"any case", "End If", " IF", 5, true},
      {"after a tab", "END\tIF", " IF", 5, true},
      {"after a run of blanks", "END \t IF", " IF", 7, true},
      {"not at the line start", "IF", " IF", 1, false},
      {"not glued to the head", "ENDIF", " IF", 4, false},
      {"followed by a letter", "ON Keys", " KEY", 4, false},
      {"followed by a digit", "END IF1", " IF", 5, false},
      {"followed by _", "END IF_X", " IF", 5, false},
      {"followed by a parenthesis", "ON KEY(1)", " KEY", 4, true},
      {"followed by a suffix character", "END IF$", " IF", 5, true},
      {"FN with the name after it", "DEF fnArea", " FN", 5, true},
      {"# before its number", "PRINT #1", " #", 7, true},
      {"cut off by the line end", "END I", " IF", 5, false},
      {"GO TO as two words", "ON X GO TO 10", " GOTO", 6, true},
      {"GO SUB with a tab, any case", "ON X go\tSub 10", " GOSUB", 6, true},
      {"GO TO glued to a name", "ON X GO TOP", " GOTO", 6, false},
      {"GO alone", "ON X GO", " GOTO", 6, false},
      {"GOTO in one word still", "ON X GOTO 10", " GOTO", 6, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WordOccursAt(c.line, c.text, c.column), c.occurs) << c.label;
  }
  // The length takes in the blanks between the two words: GO, two spaces and TO fill columns 6 to
  // 11, so 6 and not 4.
  EXPECT_EQ(WordLengthAt("ON X GO  TO 10", " GOTO", 6), 6);
  EXPECT_EQ(WordLengthAt("ON X GOSUB 10", " GOSUB", 6), 5);
}

// The first occurrence at or after `from`, by looking at every column.
std::int32_t FreshFind(const std::string& line, std::string_view text,
                       std::int32_t from) {
  for (auto column = std::max(from, 1);
       column <= static_cast<std::int32_t>(line.size()); ++column) {
    if (WordOccursAt(line, text, column)) return column;
  }
  return 0;
}

// Lines of random pieces, searched the way phrase joining searches them:
// from columns that only grow, blanking some of the occurrences found.
// Every answer must be that of a fresh search of the line as it stands.
TEST(WordSearchTest, AnswersAsAFreshSearchWhileBlanking) {
  constexpr auto kTexts = std::to_array<std::string_view>(
      {" IF", " ON", " KEY", " #", " FN", " GOTO", " GOSUB"});
  constexpr auto kPieces = std::to_array<std::string_view>(
      {" ", "\t", "IF", "if", "ON", "On", "KEY", "Keys", "#",   "FN",  "fnX",
       "X", "_",  "1",  "(",  ":",  "GO", "go",  "TO",   "SUB", "GOTO"});
  // The fixed seed gives the same lines in every run, so a failing round can be repeated.
  std::mt19937 random(7);
  WordSearch search;
  for (int round = 0; round < 2000; ++round) {
    std::string line;
    int pieces = 1 + static_cast<int>(random() % 30);
    for (int i = 0; i < pieces; ++i) line += kPieces[random() % kPieces.size()];
    // The new line may have the buffer and length of the one before, which would pass for the same
    // line; only an explicit Reset tells them apart.
    search.Reset();
    auto length = static_cast<std::int32_t>(line.size());
    // `from` may reach length + 1, one past the last column, where both searches must answer 0.
    for (std::int32_t from = 1; from <= length + 1;
         from += 1 + static_cast<std::int32_t>(random() % 3)) {
      for (std::size_t id = 0; id < kTexts.size(); ++id) {
        std::int32_t found = search.Find(line, kTexts, id, from);
        ASSERT_EQ(found, FreshFind(line, kTexts[id], from))
            << "line \"" << line << "\" from " << from << " text \""
            << kTexts[id] << "\"";
        if (found != 0 && random() % 2 == 0) {
          // An occurrence never begins before column 2, so found - 1 is a real column, that of the
          // blank. The length is taken before Blank changes the line: GO TO found at column 6
          // clears 6 columns from column 5.
          search.Blank(line, kTexts, found - 1,
                       1 + WordLengthAt(line, kTexts[id], found));
        }
      }
    }
  }
}

}  // namespace
}  // namespace srcmap
