#include "scan/phrase_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "scan/keywords.h"
#include "scan/scan_state.h"
#include "scan/scan_token.h"

namespace srcmap {
namespace {

// The straightforward scanner: every phrase head searches the line afresh
// for the statement bound and for each of its continuations. It is the
// yardstick the memoised scanner must match token for token.
namespace reference {

constexpr std::string_view kWordChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&-";

// Column of the first double quote, apostrophe or ":" at or after `pos`;
// LineLen when there is none.
ColumnNumber StatementBound(const ScanState& state, ColumnNumber pos) {
  ColumnNumber bound = state.LineLen;
  for (char stop : {'"', '\'', ':'}) {
    std::size_t found =
        state.Line.find(stop, static_cast<std::size_t>(pos - 1));
    if (found != std::string::npos) {
      bound = std::min(bound, static_cast<ColumnNumber>(found) + 1);
    }
  }
  return bound;
}

// Column of the first occurrence of `text` at or after column `from`, or 0.
ColumnNumber FindContinuation(const ScanState& state, std::string_view text,
                              ColumnNumber from) {
  std::size_t found = state.Line.find(text, static_cast<std::size_t>(from - 1));
  if (found == std::string::npos) return 0;
  return static_cast<ColumnNumber>(found) + 1;
}

void CheckPhrase(ScanState& state, ColumnNumber pos, ColumnNumber tail) {
  std::string word(TokenText(state.Token));
  for (char& c : word) c = AsciiUpper(c);
  const VocabularyWord* entry = FindWord(word);
  if (entry == nullptr || entry->Phrase < 0) return;
  std::span<const std::string_view> alternatives =
      ContinuationsOf(PhraseTable[static_cast<std::size_t>(entry->Phrase)]);
  state.IsKeyword = false;
  ColumnNumber bound = StatementBound(state, pos);
  for (std::string_view continuation : alternatives) {
    ColumnNumber m = FindContinuation(state, continuation, tail);
    if (m != 0 && m < bound) {
      state.ContinuationMark = m;
      word += continuation;
      state.IsKeyword = true;
      if (continuation != " FN") {
        std::fill_n(state.Line.begin() + (m - 1), continuation.size(), ' ');
      }
      break;
    }
  }
  SetWordToken(state.Token, word);
}

void ScanWord(ScanState& state, ColumnNumber& pos, ColumnNumber& tail) {
  tail = pos;
  while (tail <= state.LineLen &&
         kWordChars.find(
             AsciiUpper(state.Line[static_cast<std::size_t>(tail - 1)])) !=
             std::string_view::npos) {
    ++tail;
  }
  SetWordToken(state.Token, std::string_view(state.Line)
                                .substr(static_cast<std::size_t>(pos - 1),
                                        static_cast<std::size_t>(tail - pos)));
  reference::CheckPhrase(state, pos, tail);
  state.TokenKind = TokenType::kWord;
  state.LineRefContext = tail <= state.ContinuationMark;
}

bool ScanToken(ScanState& state, ColumnNumber& pos, ColumnNumber& tail) {
  state.TokenKind = TokenType::kNone;
  state.IsKeyword = false;
  for (ColumnNumber p = pos;; ++p) {
    if (p > state.LineLen) {
      pos = p;
      tail = p;
      return false;
    }
    char c = state.Line[static_cast<std::size_t>(p - 1)];
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (letter || (c == '$' && state.InComment)) {
      pos = p;
      reference::ScanWord(state, pos, tail);
      return true;
    }
    if (c >= '0' && c <= '9') {
      pos = p;
      srcmap::ScanNumber(state, pos, tail);
      return true;
    }
    if (c == '&') {
      pos = p;
      srcmap::ScanAmpLiteral(state, pos, tail);
      return true;
    }
    if (c == '"') {
      std::size_t close = state.Line.find('"', static_cast<std::size_t>(p));
      p = close == std::string::npos ||
                  close >= static_cast<std::size_t>(state.LineLen)
              ? state.LineLen
              : static_cast<ColumnNumber>(close) + 1;
    } else if (c == '\'') {
      state.InComment = true;
    }
  }
}

}  // namespace reference

using ScanFunction = bool (*)(ScanState&, ColumnNumber&, ColumnNumber&);

// Everything a token scan leaves behind that a caller can see.
std::string Snapshot(const ScanState& state, bool found, ColumnNumber pos,
                     ColumnNumber tail) {
  return std::to_string(found) + " " + std::to_string(pos) + "-" +
         std::to_string(tail) + " kind " +
         std::to_string(static_cast<int>(state.TokenKind)) + " key " +
         std::to_string(state.IsKeyword) + " mark " +
         std::to_string(state.ContinuationMark) + " refs " +
         std::to_string(state.LineRefContext) + " comment " +
         std::to_string(state.InComment) + " [" +
         std::string(state.Token.begin(), state.Token.end()) + "]";
}

// Scans `line` in `state` the way the line scan does (the per-line fields
// reset, resuming at Tail + 1, the keywords that take line numbers turning
// references on), and returns a snapshot per token and the final line.
std::vector<std::string> ScanLineWith(ScanFunction scan, ScanState& state,
                                      const std::string& line) {
  state.StartLine(line);
  std::vector<std::string> seen;
  ColumnNumber pos = 1;
  ColumnNumber tail = 1;
  while (pos <= state.LineLen) {
    bool found = scan(state, pos, tail);
    seen.push_back(Snapshot(state, found, pos, tail));
    if (found && state.TokenKind == TokenType::kWord && state.IsKeyword) {
      std::string_view word = TokenText(state.Token);
      state.LineRefContext = word == "GOTO" || word == "GOSUB" ||
                             word == "THEN" || word.starts_with("ON");
    }
    pos = tail + 1;
  }
  seen.push_back("line [" + state.Line + "]");
  return seen;
}

// Random lines built from phrase heads in every case, continuations (some
// glued to the next word so that blanking uncovers new ones), numbers,
// literals, string and comment marks, colons, tabs and long runs.
class LineMaker {
 public:
  explicit LineMaker(std::uint32_t seed) : rng_(seed) {}

  std::string Next() {
    std::string line;
    int pieces = Below(30) + 1;
    for (int i = 0; i < pieces; ++i) {
      line += Piece();
      line += Pick(kSeparators);
    }
    return line;
  }

  // `line` with a few characters changed, same length: a line the scanner
  // must not mistake for the one before.
  std::string Variant(std::string line) {
    for (int i = 0; i < 3 && !line.empty(); ++i) {
      line[static_cast<std::size_t>(Below(static_cast<int>(line.size())))] =
          Pick(kSeparators).empty() ? 'F' : ' ';
    }
    return line;
  }

 private:
  static constexpr std::string_view kHeads[] = {
      "END",  "end",   "End",  "ON",   "on",     "PRINT",  "print",  "DEF",
      "def",  "KEY",   "COM",  "PEN",  "PLAY",   "STRIG",  "TIMER",  "UEVENT",
      "CALL", "INPUT", "LINE", "OPEN", "OPTION", "RESUME", "SELECT", "Select"};
  static constexpr std::string_view kContinuations[] = {
      "IF",    "DEF",      "FN",        "FNAREA", "FUNCTION", "SELECT",
      "SUB",   "TYPE",     "GOSUB",     "GOTO",   "ERROR",    "COM",
      "KEY",   "ON",       "OFF",       "STOP",   "ONE",      "#",
      "#1",    "USING",    "NEXT",      "CASE",   "BASE",     "INPUT",
      "SEG",   "ABSOLUTE", "INTERRUPT", "IFDEF",  "COMDEF",   "IFIF",
      "OFFON", "if",       "def",       "Gosub",  "TYPEIF",   "SUBDEF"};
  static constexpr std::string_view kOthers[] = {
      "X",     "A-B",      "10",  "100",  "&H1F",  "&O17",     "&",
      "$",     "$INCLUDE", "REM", "THEN", "12E5",  "Emp.Wage", "Y'note",
      "\"s\"", "'",        ":",   "\"",   "FNX(1)"};
  static constexpr std::string_view kSeparators[] = {
      " ", " ", " ", " ", "  ", "\t", "", ":", "'", "\"", ",", "(", ")", "."};

  int Below(int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(rng_);
  }
  template <std::size_t N>
  std::string_view Pick(const std::string_view (&from)[N]) {
    return from[static_cast<std::size_t>(Below(static_cast<int>(N)))];
  }

  std::string Piece() {
    switch (Below(10)) {
      case 0:
      case 1:
      case 2:
        return std::string(Pick(kHeads));
      case 3:
      case 4:
      case 5:
        return std::string(Pick(kContinuations));
      case 6:
      case 7:
        return std::string(Pick(kOthers));
      case 8: {
        std::string run;
        for (int n = Below(6) + 1; n > 0; --n) run += "END IF";
        return run;
      }
      default:
        return std::string(static_cast<std::size_t>(Below(60) + 1), 'A');
    }
  }

  std::mt19937 rng_;
};

TEST(PhraseSearchTest, LinesScanAsWithAFreshSearchPerHead) {
  LineMaker maker(20240601);
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) {
    lines.push_back(maker.Next());
    lines.push_back(maker.Variant(lines.back()));
  }
  // A few kilobytes of the patterns that stress the memory: heads with no
  // continuation anywhere, blanking that uncovers a new continuation, and
  // continuations found beyond the statement bound over and over.
  auto repeat = [](std::string_view unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += unit;
    return text;
  };
  lines.push_back(repeat("END ", 800));
  lines.push_back(repeat("END IFDEF ", 300));
  lines.push_back(repeat("END ON COMDEF ", 200) + "' DEF");
  lines.push_back(repeat("ON X ", 400) + "GOTO 10");
  lines.push_back(repeat("PRINT ", 400) + ": PRINT USING");
  // The first END finds none of its continuations; joining ON COM then
  // blanks " COM" and uncovers " DEF" after the second END.
  lines.push_back("END " + repeat("X ", 50) + "ON " + repeat("X ", 50) +
                  "END " + repeat("X ", 50) + "COMDEF");

  // One state for all lines, as in a run, so that nothing learnt about a
  // line survives into the next; the reference starts afresh each time.
  ScanState fast;
  SetWordToken(fast.Token, "");
  for (const std::string& line : lines) {
    ScanState plain;
    plain.Token = fast.Token;
    std::vector<std::string> expected =
        ScanLineWith(reference::ScanToken, plain, line);
    std::vector<std::string> got = ScanLineWith(ScanToken, fast, line);
    ASSERT_EQ(got, expected) << "line [" << line << "]";
  }
}

// Search answers after blanking anywhere, with any texts: always those of a
// plain search of the line as it now stands.
TEST(PhraseSearchTest, AnswersMatchAPlainSearchAfterEveryBlanking) {
  const std::string_view texts[] = {" IF",  " DEF", " ON", " OFF",
                                    " A A", "F:",   " "};
  const std::string alphabet = "  IFDEONA:\"'";
  std::mt19937 rng(7);
  auto below = [&](int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(rng);
  };
  PhraseSearch search;
  for (int round = 0; round < 400; ++round) {
    std::string line;
    for (int n = below(80) + 1; n > 0; --n) {
      line += alphabet[static_cast<std::size_t>(
          below(static_cast<int>(alphabet.size())))];
    }
    auto size = static_cast<ColumnNumber>(line.size());
    search.Reset();
    ColumnNumber column = 1;
    for (int step = 0; step < 60; ++step) {
      // Mostly forwards, as the scanner goes; now and then backwards.
      column = below(8) == 0 ? below(size) + 1
                             : std::min(size + 1, column + below(4));
      std::size_t id =
          static_cast<std::size_t>(below(static_cast<int>(std::size(texts))));
      std::size_t plain =
          line.find(texts[id], static_cast<std::size_t>(column - 1));
      ColumnNumber want =
          plain == std::string::npos ? 0 : static_cast<ColumnNumber>(plain) + 1;
      ASSERT_EQ(search.Find(line, texts, id, column), want)
          << "[" << line << "] " << texts[id] << " from " << column;
      if (column <= size) {
        ScanState state;
        state.Line = line;
        state.LineLen = size;
        ASSERT_EQ(search.StatementBound(line, size, column),
                  reference::StatementBound(state, column))
            << "[" << line << "] bound from " << column;
      }
      if (below(3) == 0) {
        ColumnNumber first = below(size) + 1;
        ColumnNumber count =
            below(std::min<ColumnNumber>(5, size - first + 1)) + 1;
        std::string expected = line;
        std::fill_n(expected.begin() + (first - 1), count, ' ');
        search.Blank(line, texts, first, count);
        ASSERT_EQ(line, expected);
      }
    }
  }
}

TEST(PhraseSearchTest, StatementBoundIsTheNearestQuoteApostropheOrColon) {
  struct {
    const char* line;
    ColumnNumber pos;
    ColumnNumber bound;
  } rows[] = {
      {"PRINT X", 1, 7},          {"PRINT X: Y", 1, 8},
      {"PRINT \"a\": ' b", 1, 7}, {"PRINT X ' a: \"", 1, 9},
      {"A: PRINT X", 4, 10},      {"A: PRINT X: B", 4, 11},
  };
  for (const auto& row : rows) {
    std::string line = row.line;
    PhraseSearch search;
    EXPECT_EQ(search.StatementBound(
                  line, static_cast<ColumnNumber>(line.size()), row.pos),
              row.bound)
        << row.line;
  }
}

// A summary of a long line's scan: how often each kind and text occurred,
// and the line afterwards.
struct LongScan {
  std::map<std::string, int> tokens;
  std::string line;
};

LongScan ScanLong(const std::string& line) {
  ScanState state;
  SetWordToken(state.Token, "");
  state.StartLine(line);
  LongScan result;
  ColumnNumber pos = 1;
  ColumnNumber tail = 1;
  while (pos <= state.LineLen) {
    if (ScanToken(state, pos, tail) && state.TokenKind == TokenType::kWord) {
      ++result.tokens[std::string(state.IsKeyword ? "K:" : "W:") +
                      std::string(TokenText(state.Token))];
    }
    pos = tail + 1;
  }
  result.line = state.Line;
  return result;
}

std::string Repeat(std::string_view unit, std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += unit;
  text.resize(bytes);
  return text;
}

// Megabyte lines that a fresh search per head would take minutes or hours
// over: each must come out with exactly these tokens.
TEST(PhraseSearchTest, MegabyteLinesGiveTheirTokens) {
  constexpr std::size_t kBytes = 1 << 20;
  constexpr int kUnits4 = static_cast<int>(kBytes / 4);
  constexpr int kUnits2 = static_cast<int>(kBytes / 2);
  constexpr int kUnits10 = static_cast<int>(kBytes / 10);
  const std::string no_delimiter_word = [] {
    std::string word;
    std::minstd_rand rng(3);
    const std::string_view chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (std::size_t i = 0; i < kBytes; ++i) {
      word += chars[rng() % (i == 0 ? 26 : chars.size())];
    }
    return word;
  }();
  const std::string heads_then_if = Repeat("END ", kBytes) + " IF";
  std::string heads_then_if_after = heads_then_if;
  std::fill_n(heads_then_if_after.end() - 3, 3, ' ');
  const std::string end_ifdef = Repeat("END IFDEF ", kBytes / 10 * 10);
  struct {
    const char* label;
    std::string line;
    std::map<std::string, int> tokens;
    std::string line_after;
  } rows[] = {
      {"phrase heads without continuation",
       Repeat("END ", kBytes),
       {{"W:END", kUnits4}},
       Repeat("END ", kBytes)},
      {"no delimiter, one word",
       no_delimiter_word,
       {{"W:" + no_delimiter_word.substr(0, 40), 1}},
       no_delimiter_word},
      {"no delimiter, one-letter words",
       Repeat("A+", kBytes),
       {{"W:A", kUnits2}},
       Repeat("A+", kBytes)},
      {"the first head takes the last continuation",
       heads_then_if,
       {{"K:END IF", 1}, {"W:END", kUnits4 - 1}},
       heads_then_if_after},
      {"blanking uncovers a continuation each time",
       end_ifdef,
       {{"K:END IF", kUnits10}, {"W:DEF", kUnits10}},
       Repeat("END   DEF ", kBytes / 10 * 10)},
  };
  for (const auto& row : rows) {
    LongScan scan = ScanLong(row.line);
    EXPECT_EQ(scan.tokens, row.tokens) << row.label;
    EXPECT_TRUE(scan.line == row.line_after) << row.label;
  }
}

}  // namespace
}  // namespace srcmap
