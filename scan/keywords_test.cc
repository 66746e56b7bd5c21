#include "scan/keywords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scan/scan_token.h"

namespace srcmap {
namespace {

std::string LowerCased(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Every other letter in lower case: "PrInT".
std::string MixedCase(std::string_view text) {
  std::string mixed(text);
  for (std::size_t i = 1; i < mixed.size(); i += 2) {
    if (mixed[i] >= 'A' && mixed[i] <= 'Z') {
      mixed[i] = static_cast<char>(mixed[i] - 'A' + 'a');
    }
  }
  return mixed;
}

// Scans the first token of `line` the way the line scan does and asks
// whether it is a keyword, as ClassifyToken does for a word not joined into
// a phrase. A "$" word is scanned inside a comment, where metacommands live.
struct Classified {
  bool keyword;
  std::string token;
};
Classified ClassifyFirstWord(const std::string& line) {
  ScanState state;
  state.StartLine(line);
  state.InComment = !line.empty() && line[0] == '$';
  ColumnNumber pos = 1;
  ColumnNumber tail = 1;
  EXPECT_TRUE(ScanToken(state, pos, tail)) << line;
  EXPECT_EQ(state.TokenKind, TokenType::kWord) << line;
  bool keyword = state.IsKeyword || LookupKeyword(state);
  return {keyword, std::string(TokenText(state.Token))};
}

TEST(KeywordsTest, ListIsSortedWithoutDuplicates) {
  EXPECT_TRUE(std::adjacent_find(KeywordList.begin(), KeywordList.end(),
                                 [](std::string_view a, std::string_view b) {
                                   return !(a < b);
                                 }) == KeywordList.end());
  // TIME$ and LINE INPUT are entries; no word is longer than the lookup
  // reaches.
  for (std::string_view entry : {"TIME$", "LINE INPUT", "$INCLUDE", "XOR"}) {
    EXPECT_TRUE(
        std::binary_search(KeywordList.begin(), KeywordList.end(), entry))
        << entry;
  }
  for (std::string_view entry : KeywordList) {
    EXPECT_LE(entry.size(), kLongestVocabularyWord) << entry;
  }
}

TEST(KeywordsTest, EveryEntryIsFoundWhateverItsCase) {
  for (std::string_view entry : KeywordList) {
    const VocabularyWord* word = FindWord(entry);
    ASSERT_NE(word, nullptr) << entry;
    EXPECT_TRUE(word->IsKeyword) << entry;
    EXPECT_EQ(word->Text, entry);
    // LINE INPUT holds a space, so no scanned word ever equals it.
    if (entry.find(' ') != std::string_view::npos) continue;
    for (const std::string& spelling :
         {std::string(entry), LowerCased(entry), MixedCase(entry)}) {
      Classified got = ClassifyFirstWord(spelling + " X");
      EXPECT_TRUE(got.keyword) << spelling;
      EXPECT_EQ(got.token, entry) << spelling;
    }
  }
}

TEST(KeywordsTest, LookupMatchesWholeWordsOnly) {
  struct {
    const char* line;
    bool keyword;
    const char* token_after;
  } rows[] = {
      {"chr$(65)", true, "CHR$"},
      {"Print X", true, "PRINT"},
      {"$include: 'a'", true, "$INCLUDE"},
      {"time$", true, "TIME$"},
      {"Line X", true, "LINE"},
      {"I", false, "I"},
      {"A", false, "A"},
      {"Da", false, "Da"},
      {"ABSX", false, "ABSX"},
      {"CHR", false, "CHR"},
      {"randomizes", false, "randomizes"},
      {"RANDOMIZE2", false, "RANDOMIZE2"},
      {"$FOO", false, "$FOO"},
      {"Print.X", true, "PRINT"},
      {"GOTO-X", false, "GOTO-X"},
      // Phrase heads that are no keywords come out in upper case.
      {"def x", false, "DEF"},
      {"Option", false, "OPTION"},
      {"SELECT", false, "SELECT"},
  };
  for (const auto& row : rows) {
    Classified got = ClassifyFirstWord(row.line);
    EXPECT_EQ(got.keyword, row.keyword) << row.line;
    EXPECT_EQ(got.token, row.token_after) << row.line;
  }
}

TEST(KeywordsTest, OnlyUpperCaseWordsOfTheVocabularyAreFound) {
  for (std::string_view word :
       {"", "on", "Print", "PRINTS", "X", "LINE  INPUT", "INTERRUPT", "FN",
        "RANDOMIZEX", "ABCDEFGHIJKLMNOP"}) {
    EXPECT_EQ(FindWord(word), nullptr) << word;
  }
  for (std::string_view word : {"GOTO", "CALLS", "TIME$"}) {
    ASSERT_NE(FindWord(word), nullptr) << word;
    EXPECT_EQ(FindWord(word)->Phrase, -1) << word;
  }
}

TEST(KeywordsTest, PhraseLookupGivesContinuationsInTrialOrder) {
  auto continuations = [](std::string_view head) {
    const VocabularyWord* word = FindWord(head);
    EXPECT_NE(word, nullptr) << head;
    if (word == nullptr || word->Phrase < 0)
      return std::vector<std::string_view>();
    std::span<const std::string_view> list =
        ContinuationsOf(PhraseTable[static_cast<std::size_t>(word->Phrase)]);
    return std::vector<std::string_view>(list.begin(), list.end());
  };
  EXPECT_EQ(continuations("ON"),
            (std::vector<std::string_view>{" COM", " KEY", " PEN", " PLAY",
                                           " STRIG", " TIMER", " UEVENT",
                                           " ERROR", " GOSUB", " GOTO"}));
  EXPECT_EQ(continuations("DEF"),
            (std::vector<std::string_view>{" SEG", " FN"}));
  EXPECT_EQ(continuations("END"),
            (std::vector<std::string_view>{" DEF", " FUNCTION", " IF",
                                           " SELECT", " SUB", " TYPE"}));
}

// Each head, in lower case, followed by each of its continuations joins it;
// followed by its last continuation and then its first, it takes the first.
TEST(KeywordsTest, EveryPhraseHeadJoinsEachContinuation) {
  for (std::size_t row = 0; row < PhraseTable.size(); ++row) {
    const PhraseRow& phrase = PhraseTable[row];
    const VocabularyWord* word = FindWord(phrase.Head);
    ASSERT_NE(word, nullptr) << phrase.Head;
    EXPECT_EQ(word->Phrase, static_cast<int>(row)) << phrase.Head;
    std::span<const std::string_view> list = ContinuationsOf(phrase);
    ASSERT_FALSE(list.empty()) << phrase.Head;
    for (std::size_t i = 0; i <= list.size(); ++i) {
      // The last round puts the last continuation before the first.
      std::string_view wanted = i < list.size() ? list[i] : list.front();
      std::string tail = i < list.size() ? std::string(list[i])
                                         : std::string(list.back()) +
                                               std::string(list.front());
      std::string line = LowerCased(phrase.Head) + tail + " X";
      ScanState state;
      state.StartLine(line);
      ColumnNumber pos = 1;
      ColumnNumber tail_column = 1;
      ASSERT_TRUE(ScanToken(state, pos, tail_column)) << line;
      EXPECT_TRUE(state.IsKeyword) << line;
      EXPECT_EQ(TokenText(state.Token),
                std::string(phrase.Head) + std::string(wanted))
          << line;
      auto mark =
          static_cast<ColumnNumber>(line.find(wanted, phrase.Head.size())) + 1;
      EXPECT_EQ(state.ContinuationMark, mark) << line;
      std::string blanked = line;
      if (wanted != " FN") {
        std::fill_n(blanked.begin() + (mark - 1), wanted.size(), ' ');
      }
      EXPECT_EQ(state.Line, blanked) << line;
    }
  }
}

// What the vocabulary says a word does to the scan: the keywords that
// take line numbers, DATA and REM; everything else does nothing, phrase
// heads included.
TEST(KeywordsTest, TheVocabularyKnowsWhatEachKeywordDoes) {
  const struct {
    std::string_view word;
    KeywordEffect effect;
  } cases[] = {
      {"GOTO", KeywordEffect::kJump},
      {"GOSUB", KeywordEffect::kJump},
      {"THEN", KeywordEffect::kLineNumbers},
      {"ELSE", KeywordEffect::kLineNumbers},
      {"RESUME", KeywordEffect::kLineNumbers},
      {"ON", KeywordEffect::kLineNumbers},
      {"RESTORE", KeywordEffect::kExactLineNumbers},
      {"RETURN", KeywordEffect::kExactLineNumbers},
      {"RUN", KeywordEffect::kExactLineNumbers},
      {"DATA", KeywordEffect::kData},
      {"REM", KeywordEffect::kRemark},
      {"PRINT", KeywordEffect::kNone},
      {"ELSEIF", KeywordEffect::kNone},
      {"OPEN", KeywordEffect::kNone},
      {"END", KeywordEffect::kNone},
  };
  for (const auto& c : cases) {
    const VocabularyWord* word = FindWord(c.word);
    ASSERT_NE(word, nullptr) << c.word;
    EXPECT_EQ(word->Effect, c.effect) << c.word;
  }
  // A head that is no keyword does nothing either.
  ASSERT_NE(FindWord("OPTION"), nullptr);
  EXPECT_EQ(FindWord("OPTION")->Effect, KeywordEffect::kNone);
  // Of the joined phrases only those of ON take line numbers.
  for (const PhraseRow& row : PhraseTable) {
    EXPECT_EQ(row.Joined, row.Head == "ON" ? KeywordEffect::kLineNumbers
                                           : KeywordEffect::kNone)
        << row.Head;
  }
}

}  // namespace
}  // namespace srcmap
