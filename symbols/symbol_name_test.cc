/*
 * Checks the 40-character name form from three sides: how text is padded or cut, whether setting a
 * name again leaves old characters behind, and how two names are ordered. The first and last tests
 * run through tables of rows, each with a label that identifies it in a failure.
 */
#include "symbols/symbol_name.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/symbol_names.h"

namespace srcmap {
namespace {

using srcmap::testing::Label;
using srcmap::testing::Word;

// Keeps the padding on both sides, which TokenText would partly strip, so that all 40 positions
// are compared.
std::string Form(const SymbolName& name) {
  return std::string(name.begin(), name.end());
}

TEST(SymbolNameTest, WordsAndLabelsTakeTheirFortyCharacterForm) {
  // Exactly 26 + 10 + 4 characters, so one more is already too many.
  const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
  struct {
    const char* label;
    SymbolName name;
    std::string form;
    std::string text;  // what TokenText gives back
  } rows[] = {
      {"word padded on the right", Word("Total"),
       "Total" + std::string(35, ' '), "Total"},
      {"label padded on the left", Label("100"), std::string(37, ' ') + "100",
       std::string(37, ' ') + "100"},
      {"empty word", Word(""), std::string(40, ' '), ""},
      {"word of exactly forty", Word(forty), forty, forty},
      {"longer word cut to its first forty", Word(forty + "XYZ"), forty, forty},
      {"longer label cut to its first forty", Label(forty + "999"), forty,
       forty},
      {"inner spaces kept", Word("END IF"), "END IF" + std::string(34, ' '),
       "END IF"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Form(row.name), row.form) << row.label;
    EXPECT_EQ(TokenText(row.name), row.text) << row.label;
  }
}

// The second word is shorter than the first: without refilling, the form would still read
// ABNGERNAME.
TEST(SymbolNameTest, SettingAgainOverwritesTheWholeForm) {
  SymbolName name;
  SetWordToken(name, "LONGERNAME");
  SetWordToken(name, "AB");
  EXPECT_EQ(Form(name), "AB" + std::string(38, ' '));
  SetLabelToken(name, "7");
  EXPECT_EQ(Form(name), std::string(39, ' ') + "7");
}

TEST(SymbolNameTest, CompareNamesOrdersByCharacterCodeOverAllFortyPositions) {
  SymbolName high_byte = Word("A");
  // As unsigned bytes 0xC4 is 196 and sorts after z, which is 122; as signed char it would be
  // negative and sort before.
  high_byte[0] = static_cast<char>(0xC4);
  SymbolName last_differs = Word("");
  SymbolName last_greater = Word("");
  // Position 39 is the last byte of the fifth and last word compared, so the difference shows only
  // if the comparison reaches the end.
  last_greater[39] = 'x';
  // Positions 7 and 8 lie on either side of the boundary between the first two 8-byte words.
  struct {
    const char* label;
    SymbolName a;
    SymbolName b;
    int sign;
  } rows[] = {
      {"equal", Word("Total"), Word("Total"), 0},
      {"upper case before lower case", Word("TOTAL"), Word("Total"), -1},
      {"label before word", Label("99999"), Word("A"), -1},
      {"shorter label first", Label("99"), Label("100"), -1},
      {"leading zero sorts as written", Label("99"), Label("010"), -1},
      {"bytes compare unsigned", Word("z"), high_byte, -1},
      {"differs at position 8", Word("ABCDEFGHA"), Word("ABCDEFGHB"), -1},
      {"differs at position 7", Word("ABCDEFGB"), Word("ABCDEFGA"), 1},
      {"differs at the last position", last_differs, last_greater, -1},
      {"prefix is smaller", Word("AB"), Word("ABC"), -1},
  };
  for (const auto& row : rows) {
    // Only the sign of the result is promised, so it is reduced to -1, 0 or 1. Swapping the
    // arguments must give the opposite sign, and 0 for equal names.
    int forward = CompareNames(row.a, row.b);
    int backward = CompareNames(row.b, row.a);
    EXPECT_EQ((forward > 0) - (forward < 0), row.sign) << row.label;
    EXPECT_EQ((backward > 0) - (backward < 0), -row.sign) << row.label;
  }
}

}  // namespace
}  // namespace srcmap
