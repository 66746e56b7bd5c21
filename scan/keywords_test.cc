#include "scan/keywords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/scan_token.h"

namespace srcmap {
namespace {

std::vector<std::string_view> KeywordEntries() {
  std::vector<std::string_view> entries;
  std::string_view rest = KeywordList.substr(1);
  for (std::size_t slash; (slash = rest.find('/')) != std::string_view::npos;) {
    entries.push_back(rest.substr(0, slash));
    rest.remove_prefix(slash + 1);
  }
  return entries;
}

TEST(KeywordsTest, ListHoldsItsEntriesInFirstCharacterOrder) {
  std::vector<std::string_view> entries = KeywordEntries();
  ASSERT_EQ(entries.size(), 222u);
  EXPECT_TRUE(KeywordList.starts_with("/$DYNAMIC/$INCLUDE/$STATIC/ABS/"));
  EXPECT_TRUE(KeywordList.ends_with("/WRITE/XOR/"));
  for (std::size_t i = 1; i < entries.size(); ++i) {
    EXPECT_LE(entries[i - 1][0], entries[i][0]) << entries[i];
  }
}

TEST(KeywordsTest, EveryEntryIsFoundWhateverItsCase) {
  for (std::string_view entry : KeywordEntries()) {
    // LINE INPUT holds a space, so no scanned word ever equals it.
    if (entry == "LINE INPUT") continue;
    std::string lower(entry);
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    SymbolName token;
    SetWordToken(token, lower);
    EXPECT_TRUE(LookupKeyword(token)) << entry;
    EXPECT_EQ(TokenText(token), entry);
  }
}

TEST(KeywordsTest, LookupMatchesWholeEntriesOnly) {
  struct {
    const char* word;
    bool found;
    const char* token_after;
  } rows[] = {
      {"chr$", true, "CHR$"},
      {"Print", true, "PRINT"},
      {"$include", true, "$INCLUDE"},
      {"I", false, "I"},
      {"A", false, "A"},
      {"Da", false, "Da"},
      {"ABSX", false, "ABSX"},
      {"CHR", false, "CHR"},
      {"def", false, "def"},
      {"Option", false, "Option"},
      {"SELECT", false, "SELECT"},
      {"$FOO", false, "$FOO"},
  };
  for (const auto& row : rows) {
    SymbolName token;
    SetWordToken(token, row.word);
    EXPECT_EQ(LookupKeyword(token), row.found) << row.word;
    EXPECT_EQ(TokenText(token), row.token_after) << row.word;
  }
}

TEST(KeywordsTest, PhraseLookupGivesContinuationsInTrialOrder) {
  PreparePhraseTable();
  std::span<const std::string_view> on = LookupPhrase("ON");
  EXPECT_EQ(std::vector<std::string_view>(on.begin(), on.end()),
            (std::vector<std::string_view>{" COM", " KEY", " PEN", " PLAY",
                                           " STRIG", " TIMER", " UEVENT",
                                           " ERROR", " GOSUB", " GOTO"}));
  std::span<const std::string_view> def = LookupPhrase("DEF");
  EXPECT_EQ(std::vector<std::string_view>(def.begin(), def.end()),
            (std::vector<std::string_view>{" SEG", " FN"}));
  EXPECT_TRUE(LookupPhrase("on").empty());
  EXPECT_TRUE(LookupPhrase("GOTO").empty());
  EXPECT_TRUE(LookupPhrase("CALLS").empty());
  EXPECT_TRUE(LookupPhrase("").empty());
}

TEST(KeywordsTest, PhraseTableIsOneJoinedText) {
  const std::string& text = PhraseTableText();
  EXPECT_TRUE(text.starts_with("/CALL/\"[ ABSOLUTE| INTERRUPT|]\"/COM/"));
  EXPECT_TRUE(text.ends_with("/UEVENT/\"[ ON| OFF| STOP|]\""));
  EXPECT_LE(text.size(), 800u);
}

TEST(KeywordsTest, StatementBoundIsTheNearestQuoteApostropheOrColon) {
  struct {
    const char* line;
    std::int32_t pos;
    std::int32_t bound;
  } rows[] = {
      {"PRINT X", 1, 7},          {"PRINT X: Y", 1, 8},
      {"PRINT \"a\": ' b", 1, 7}, {"PRINT X ' a: \"", 1, 9},
      {"A: PRINT X", 4, 10},      {"A: PRINT X: B", 4, 11},
  };
  for (const auto& row : rows) {
    ScanState state;
    state.StartLine(row.line);
    EXPECT_EQ(StatementBound(state, row.pos), row.bound) << row.line;
  }
}

}  // namespace
}  // namespace srcmap
