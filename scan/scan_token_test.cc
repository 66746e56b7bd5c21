/*
 * Runs ScanToken over short BASIC lines and checks both the columns it returns and what it leaves
 * behind in ScanState. The table test walks a whole line, feeding each tail into the next call,
 * and compares the tokens as short strings before it looks at the state. Two smaller tests pin
 * down the padding of Token and what a new scan resets. The last one compares two layouts of the
 * same word with each other; it alone uses exact scanning, the others take the classic rules.
 */
#include "scan/scan_token.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "scan/keywords.h"

namespace srcmap {
namespace {

// A compact picture of one ScanToken result: kind, the Token text (trimmed
// of padding at both ends), and the Pos and Tail it returned. Kinds: W word,
// K word joined into a phrase (IsKeyword on), L label, N none, A "&"
// literal, and "-" for the end of the line without a token.
std::string Describe(const ScanState& state, bool found, ColumnNumber pos,
                     ColumnNumber tail) {
  std::string text(TokenText(state.Token));
  // A label is right-aligned in Token, so its padding stands in front: "120" arrives behind 37
  // blanks. A blank Token gives an empty text.
  text.erase(0, text.find_first_not_of(' ') == std::string::npos
                    ? text.size()
                    : text.find_first_not_of(' '));
  std::string kind;
  if (!found) {
    kind = "-";
    // Token may still hold an earlier word at the end of the line. Dropping it makes the entry
    // "-:@7-7" whatever was scanned before.
    text.clear();
  } else {
    switch (state.TokenKind) {
      case TokenType::kWord:
        kind = state.IsKeyword ? "K" : "W";
        break;
      case TokenType::kLineLabel:
        kind = "L";
        break;
      case TokenType::kAmpLiteral:
        kind = "A";
        break;
      case TokenType::kNone:
        kind = "N";
        break;
    }
  }
  // A refused number leaves Token alone, so its entry shows the previous word: in "GOTO 100)" the
  // number reads "N:GOTO@6-9".
  return kind + ":" + text + "@" + std::to_string(pos) + "-" +
         std::to_string(tail);
}

// Rows are filled by position. The last three fields have defaults, so a row whose scan joins
// nothing and meets no comment can stop at its tokens, while one that sets only in_comment must
// spell out 0 and nullptr first.
struct ScanRow {
  const char* label;
  std::string line;
  // Words after which numbers are line references. Any other joined phrase
  // switches references off. This stands in for the classification of
  // keywords, which lives above the token scanner.
  std::set<std::string> refs_after;
  // Expected Describe strings in scan order. A final "-" entry is needed only when columns remain
  // after the last token but hold no further one.
  std::vector<std::string> tokens;
  ColumnNumber mark = 0;             // ContinuationMark afterwards
  const char* line_after = nullptr;  // the line after blanking; null: as is
  bool in_comment = false;
};

// Drives the scanner across a line the way the line scan does: resuming at
// Tail + 1 after every token.
std::vector<std::string> ScanAll(ScanState& state, const ScanRow& row) {
  std::vector<std::string> seen;
  ColumnNumber pos = 1;
  ColumnNumber tail = 1;
  // Ends once a token or the end of the line puts pos past LineLen. In "GOTO 100" the label's tail
  // is 9, so pos becomes 10 and no "-" entry follows.
  while (pos <= state.LineLen) {
    bool found = ScanToken(state, pos, tail);
    seen.push_back(Describe(state, found, pos, tail));
    if (found && state.TokenKind == TokenType::kWord) {
      // The lookup uses the whole phrase, so "ON GOSUB" turns references on as soon as ON is
      // returned. A word that is neither listed nor joined, such as the X in "ON X GOSUB 100,
      // 200", leaves the setting as it was.
      if (row.refs_after.count(std::string(TokenText(state.Token)))) {
        state.LineRefContext = true;
      } else if (state.IsKeyword) {
        state.LineRefContext = false;
      }
    }
    // Stepping over the tail character shapes many expected rows: in "10PRINT X" the digits end at
    // P in column 3, so the next scan starts at 4 and finds RINT.
    pos = tail + 1;
  }
  return seen;
}

TEST(ScanTokenTest, LinesScanToTheseTokens) {
  // 45 characters, five more than Token holds. The cut affects the text only: tail is still 46, so
  // the X after the blank is found at column 47.
  const std::string long_word = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrs";
  const std::string long_number(45, '7');
  // Columns count from 1. In "ON X GOSUB 100, 200", ON comes back as the phrase ON GOSUB at 1-3,
  // the mark is 5 (the blank before GOSUB), and GOSUB is blanked so that it isn't found again; X
  // follows at 4-5, then the labels at 12-15 and 17-20. Compare the two PRINT rows with a string:
  // after a space the quote is seen and the string skipped, but a quote that ends the word is the
  // tail character, so GOTO inside the string is scanned.
  const ScanRow rows[] = {
      {"hyphen joins a word", "A-B = 1", {}, {"W:A-B@1-4", "N:A-B@7-8"}},
      {"full stop splits words", "Emp.Wage", {}, {"W:Emp@1-4", "W:Wage@5-9"}},
      {"apostrophe ending a word is skipped",
       "X = Y'note",
       {},
       {"W:X@1-2", "W:Y@5-6", "W:note@7-11"}},
      {"string after a space is skipped",
       "PRINT \"GOTO 10\"",
       {"GOTO"},
       {"W:PRINT@1-6", "-:@16-16"}},
      {"quote ending a word is skipped",
       "PRINT\"GOTO 10\"",
       {"GOTO"},
       {"W:PRINT@1-6", "W:GOTO@7-11", "N:GOTO@12-14"}},
      {"unclosed string runs to the end",
       "PRINT \"abc",
       {},
       {"W:PRINT@1-6", "-:@11-11"}},
      {"scan goes on after a string",
       "A$ = \"x\" + B$",
       {},
       {"W:A$@1-3", "W:B$@12-14"}},
      {"label in column 1",
       "100 PRINT X",
       {},
       {"L:100@1-4", "W:PRINT@5-10", "W:X@11-12"}},
      {"indented number is no label",
       " 100 PRINT X",
       {},
       {"N:@2-3", "N:@4-5", "W:PRINT@6-11", "W:X@12-13"}},
      {"digits ended by a letter",
       "10PRINT X",
       {},
       {"N:@1-3", "W:RINT@4-8", "W:X@9-10"}},
      {"label after GOTO, colon",
       "GOTO 100:",
       {"GOTO"},
       {"W:GOTO@1-5", "L:100@6-9"}},
      {"label after GOTO, space",
       "GOTO 100 ",
       {"GOTO"},
       {"W:GOTO@1-5", "L:100@6-9"}},
      {"label after GOTO, comma",
       "GOTO 100,",
       {"GOTO"},
       {"W:GOTO@1-5", "L:100@6-9"}},
      {"label after GOTO, tab",
       "GOTO 100\t",
       {"GOTO"},
       {"W:GOTO@1-5", "L:100@6-9"}},
      {"label after GOTO, end of line",
       "GOTO 100",
       {"GOTO"},
       {"W:GOTO@1-5", "L:100@6-9"}},
      {"no label before a parenthesis",
       "GOTO 100)",
       {"GOTO"},
       {"W:GOTO@1-5", "N:GOTO@6-9"}},
      {"refused number skips one digit",
       "X = 12E5",
       {},
       {"W:X@1-2", "N:X@5-6", "W:E5@7-9"}},
      {"hex literal passed over whole", "X = &HFF", {}, {"W:X@1-2", "A:X@5-9"}},
      {"octal literal stops at O",
       "X = &O17",
       {},
       {"W:X@1-2", "A:X@5-6", "N:X@7-8"}},
      {"END IF joined", "END IF", {}, {"K:END IF@1-4", "-:@7-7"}, 4, "END   "},
      {"lower-case continuation not joined",
       "end if",
       {},
       {"W:END@1-4", "W:if@5-7"}},
      {"lower-case head, spaces, upper continuation",
       "end   IF",
       {},
       {"K:END IF@1-4", "-:@9-9"},
       6,
       "end     "},
      {"tab before continuation not joined",
       "END\tIF",
       {},
       {"W:END@1-4", "W:IF@5-7"}},
      {"ON GOSUB with references after it",
       "ON X GOSUB 100, 200",
       {"ON GOSUB"},
       {"K:ON GOSUB@1-3", "W:X@4-5", "L:100@12-15", "L:200@17-20"},
       5,
       "ON X       100, 200"},
      {"no reference between ON and GOSUB",
       "ON 7 GOSUB 100",
       {"ON GOSUB"},
       {"K:ON GOSUB@1-3", "N:ON GOSUB@4-5", "L:100@12-15"},
       5,
       "ON 7       100"},
      {"continuation after a colon belongs to the next statement",
       "ON X GOSUB 10: ON ERROR GOTO 20",
       {"ON GOSUB", "ON ERROR", "GOTO"},
       {"K:ON GOSUB@1-3", "W:X@4-5", "L:10@12-14", "K:ON ERROR@16-18",
        "W:GOTO@25-29", "L:20@30-32"},
       18,
       "ON X       10: ON       GOTO 20"},
      {"ON ERROR tried before GOTO",
       "ON ERROR GOTO 100",
       {"ON ERROR", "GOTO"},
       {"K:ON ERROR@1-3", "W:GOTO@10-14", "L:100@15-18"},
       3,
       "ON       GOTO 100"},
      {"continuation in a comment not joined",
       "END ' IF in comment",
       {},
       {"W:END@1-4", "W:IF@7-9", "W:in@10-12", "W:comment@13-20"},
       0,
       nullptr,
       true},
      {"continuation in a string not joined",
       "PRINT \"a #\"",
       {},
       {"W:PRINT@1-6", "-:@12-12"}},
      {"DEF FN leaves the function name",
       "DEF FNAREA(R) = 3.14 * R * R",
       {},
       {"K:DEF FN@1-4", "W:FNAREA@5-11", "W:R@12-13", "N:R@17-18", "N:R@19-20",
        "W:R@24-25", "W:R@28-29"},
       4,
       "DEF FNAREA(R) = 3.14 * R * R"},
      {"first continuation in table order wins",
       "PRINT #1, USING \"##\"; X",
       {},
       {"K:PRINT #@1-6", "N:PRINT #@8-9", "W:USING@11-16", "W:X@23-24"},
       6,
       "PRINT  1, USING \"##\"; X"},
      {"RESUME NEXT joined",
       "RESUME NEXT",
       {},
       {"K:RESUME NEXT@1-7", "-:@12-12"},
       7,
       "RESUME     "},
      {"RESUME with a label",
       "RESUME 100",
       {"RESUME"},
       {"W:RESUME@1-7", "L:100@8-11"}},
      {"continuation needs no space after it",
       "KEY ONE",
       {},
       {"K:KEY ON@1-4", "W:E@7-8"},
       4,
       "KEY   E"},
      {"phrase heads alone are upper-cased",
       "def = 1: select: option",
       {},
       {"W:DEF@1-4", "N:DEF@7-8", "W:SELECT@10-16", "W:OPTION@18-24"}},
      {"long word cut to 40 characters",
       long_word + " X",
       {},
       {"W:" + long_word.substr(0, 40) + "@1-46", "W:X@47-48"}},
      {"long label cut to its first 40 digits",
       long_number,
       {},
       {"L:" + long_number.substr(0, 40) + "@1-46"}},
      {"$ starts a word only in a comment",
       "X$ = $Y ' $Z",
       {},
       {"W:X$@1-3", "W:Y@7-8", "W:$Z@11-13"},
       0,
       nullptr,
       true},
      {"digits in a comment reach the number scanner",
       "10 ' 20",
       {},
       {"L:10@1-3", "N:10@6-7"},
       0,
       nullptr,
       true},
      {"nothing but blanks", "   ", {}, {"-:@4-4"}},
  };
  for (const ScanRow& row : rows) {
    ScanState state;
    state.StartLine(row.line);
    // Gives numbers refused before any word an empty text, as in "N:@2-3" for the indented 100.
    SetWordToken(state.Token, "");
    // Has to come first: the checks below read the state this scan leaves.
    EXPECT_EQ(ScanAll(state, row), row.tokens) << row.label;
    // A later join replaces the mark of an earlier one: the line with two ON phrases ends with 18,
    // not 5.
    EXPECT_EQ(state.ContinuationMark, row.mark) << row.label;
    // Blanking keeps the line's length, so columns after a joined word still match the source
    // text.
    EXPECT_EQ(state.Line, row.line_after ? row.line_after : row.line)
        << row.label;
    // Stays false for "X = Y'note", where the apostrophe is the skipped tail of Y.
    EXPECT_EQ(state.InComment, row.in_comment) << row.label;
  }
}

TEST(ScanTokenTest, WordsAreLeftAlignedAndLabelsRightAligned) {
  ScanState state;
  // The line is set without StartLine, so LineLen has to be given by hand and match its length.
  state.Line = "GOTO 120";
  state.LineLen = 8;
  ColumnNumber pos = 1;
  ColumnNumber tail = 0;
  ASSERT_TRUE(ScanToken(state, pos, tail));
  // Compares all 40 characters, padding included, which Describe trims away.
  EXPECT_EQ(std::string(state.Token.begin(), state.Token.end()),
            "GOTO" + std::string(36, ' '));
  // Without this, 120 would be refused, as it doesn't start in column 1, and Token would keep
  // GOTO.
  state.LineRefContext = true;
  pos = tail + 1;
  ASSERT_TRUE(ScanToken(state, pos, tail));
  EXPECT_EQ(std::string(state.Token.begin(), state.Token.end()),
            std::string(37, ' ') + "120");
}

TEST(ScanTokenTest, EachScanStartsWithNoKindAndNoKeyword) {
  ScanState state;
  state.Line = "END IF 5X";
  state.LineLen = 9;
  ColumnNumber pos = 1;
  ColumnNumber tail = 0;
  ASSERT_TRUE(ScanToken(state, pos, tail));
  ASSERT_TRUE(state.IsKeyword);
  pos = tail + 1;
  ASSERT_TRUE(ScanToken(state, pos, tail));
  // The 5 is refused, and the keyword flag from END IF must not carry over to it.
  EXPECT_EQ(state.TokenKind, TokenType::kNone);
  EXPECT_FALSE(state.IsKeyword);
  // The text does survive, so TokenKind has to be consulted before Token is taken as the current
  // token.
  EXPECT_EQ(TokenText(state.Token), "END IF");
}

// A word with 16 bytes of the line after its start is read 16 bytes at a
// time, one nearer the line's end byte by byte: both give the same token,
// the same end and the same vocabulary answer, under both rule sets.
TEST(ScanTokenTest, WordsReadTheSameWhereverTheyStand) {
  // Lengths of 14, 16 and 17 lie around the 16-byte step. GOSUB100 also separates the rule sets:
  // classic takes it whole, exact ends it at column 6, before the digit.
  const std::string words[] = {
      "A",
      "print",
      "Print#",
      "LINE",
      "x$",
      "A-B",
      "x_y",
      "GOSUB100",
      "FIFTEENCHARSXY",
      "SIXTEENCHARSXYZW",
      "SEVENTEENCHARSXYZ",
      "END",
      "CALL",
      "caf\xC3\xA9",
      "Z9!",
  };
  const std::string afters[] = {" ", "(", "\t", ":", "\xC3"};
  for (const RuleSet rules : {RuleSet::kClassic, RuleSet::kExact}) {
    for (const std::string& word : words) {
      for (const std::string& after : afters) {
        std::string seen[2];
        std::string keyword[2];
        for (const bool room : {false, true}) {
          ScanState state;
          // With room, even the one-letter word has 22 bytes from its start (1 + 1 + 20). Without
          // it the line ends with the word, and the ending character goes unused.
          state.StartLine(word + (room ? after + std::string(20, ' ') : ""));
          ColumnNumber pos = 1;
          ColumnNumber tail = 1;
          // The rule set is a template argument, so the loop's run-time value has to pick between
          // two instantiations.
          const bool found =
              rules == RuleSet::kExact
                  ? ScanToken<RuleSet::kExact>(state, pos, tail)
                  : ScanToken<RuleSet::kClassic>(state, pos, tail);
          seen[room] = Describe(state, found, pos, tail);
          // Text and number are joined so that a difference in either one fails the comparison.
          keyword[room] = std::string(state.Keyword) + "/" +
                          std::to_string(state.KeywordNumber);
        }
        const std::string label = word + " then \"" + after + "\", " +
                                  (rules == RuleSet::kExact ? "/X" : "classic");
        // Only agreement between the two layouts is checked; what the token should be is left to
        // the table test.
        EXPECT_EQ(seen[1], seen[0]) << label;
        EXPECT_EQ(keyword[1], keyword[0]) << label;
      }
    }
  }
}

}  // namespace
}  // namespace srcmap
