#include "scan/scan_token.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "scan/keywords.h"
#include "scan/phrase_join.h"

namespace srcmap {
namespace {

// What each byte value is to the token scanner; one table look-up per
// character instead of a chain of range tests.
enum class CharClass : std::uint8_t {
  kOther,
  kLetter,
  kDigit,
  kQuote,
  kAmpersand,
  kDollar,
  kApostrophe,
};

constexpr std::array<CharClass, 256> kCharClasses = [] {
  std::array<CharClass, 256> classes{};
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = CharClass::kLetter;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = CharClass::kLetter;
  for (int c = '0'; c <= '9'; ++c) classes[c] = CharClass::kDigit;
  classes['"'] = CharClass::kQuote;
  classes['&'] = CharClass::kAmpersand;
  classes['$'] = CharClass::kDollar;
  classes['\''] = CharClass::kApostrophe;
  return classes;
}();

constexpr CharClass ClassOf(char c) {
  return kCharClasses[static_cast<unsigned char>(c)];
}

// Per byte value: its upper-case form when it belongs in a word, else 0.
// Words are made of letters, digits and !#$%&-; the full stop and the
// underscore do not belong.
constexpr std::array<char, 256> kWordUpper = [] {
  std::array<char, 256> upper{};
  for (char c :
       std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&-")) {
    upper[static_cast<unsigned char>(c)] = c;
  }
  for (int c = 'a'; c <= 'z'; ++c) upper[c] = static_cast<char>(c - 'a' + 'A');
  return upper;
}();

// A table of 256 flags, one per byte value, set for the bytes of `members`.
struct CharSet {
  std::array<bool, 256> has{};
  constexpr explicit CharSet(std::string_view members) {
    for (char c : members) has[static_cast<unsigned char>(c)] = true;
  }
  constexpr bool operator()(char c) const {
    return has[static_cast<unsigned char>(c)];
  }
};

// What may follow the digits of a line-number label.
constexpr CharSet kLabelSeparators(" :,\t");
// What may follow the "&" of a literal such as &HFF or &O17.
constexpr CharSet kAmpLiteralChars("ABCDEFH0123456789abcdefh");

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The character at 1-based column `p`.
char At(const ScanState& state, std::int32_t p) {
  return state.Line[static_cast<std::size_t>(p - 1)];
}

// The text from column `from` up to, not including, column `to`.
std::string_view Columns(const ScanState& state, std::int32_t from,
                         std::int32_t to) {
  return std::string_view(state.Line)
      .substr(static_cast<std::size_t>(from - 1),
              static_cast<std::size_t>(to - from));
}

// Column of the next double quote after column `p`, or LineLen.
std::int32_t ClosingQuote(const ScanState& state, std::int32_t p) {
  std::size_t found = state.Line.find('"', static_cast<std::size_t>(p));
  if (found == std::string::npos ||
      found >= static_cast<std::size_t>(state.LineLen)) {
    return state.LineLen;
  }
  return static_cast<std::int32_t>(found) + 1;
}

}  // namespace

// Most characters between tokens are blanks and operators: a tight loop
// passes over them, so that the branch taken per character is one the
// processor predicts, and only the start of something is dispatched.
bool ScanToken(ScanState& state, std::int32_t& pos, std::int32_t& tail) {
  state.TokenKind = TokenType::kNone;
  state.IsKeyword = false;
  state.Keyword = {};
  if (pos == 1) state.Search.Reset();
  const char* const line = state.Line.data();
  for (std::int32_t p = pos;; ++p) {
    while (p <= state.LineLen && ClassOf(line[p - 1]) == CharClass::kOther) ++p;
    if (p > state.LineLen) {
      pos = p;
      tail = p;
      return false;
    }
    const CharClass kind = ClassOf(line[p - 1]);
    if (kind == CharClass::kLetter) {
      pos = p;
      ScanWord(state, pos, tail);
      return true;
    }
    // Digits come before the comment test: a number inside a comment is
    // still handed to ScanNumber.
    if (kind == CharClass::kDigit) {
      pos = p;
      ScanNumber(state, pos, tail);
      return true;
    }
    switch (kind) {
      case CharClass::kQuote:
        p = ClosingQuote(state, p);
        break;
      case CharClass::kAmpersand:
        pos = p;
        ScanAmpLiteral(state, pos, tail);
        return true;
      case CharClass::kDollar:
        // A metacommand such as $INCLUDE; outside a comment "$" is ignored.
        if (state.InComment) {
          pos = p;
          ScanWord(state, pos, tail);
          return true;
        }
        break;
      case CharClass::kApostrophe:
        state.InComment = true;
        break;
      default:
        break;
    }
  }
}

// The word is upper-cased once, as far as any vocabulary word reaches, and
// looked up once: the answer says whether it heads a phrase and whether it
// is a keyword.
void ScanWord(ScanState& state, std::int32_t& pos, std::int32_t& tail) {
  std::array<char, kLongestVocabularyWord> upper;
  std::size_t length = 0;
  std::int32_t end = pos;  // a local: the loop then keeps it in a register
  while (end <= state.LineLen) {
    char c = kWordUpper[static_cast<unsigned char>(At(state, end))];
    if (c == 0) break;
    if (length < upper.size()) upper[length] = c;
    ++length;
    ++end;
  }
  tail = end;
  SetWordToken(state.Token, Columns(state, pos, tail));
  const VocabularyWord* word =
      length <= upper.size() ? FindWord(std::string_view(upper.data(), length))
                             : nullptr;
  if (word != nullptr) {
    if (word->IsKeyword) state.Keyword = word->Text;
    if (word->Phrase >= 0) {
      JoinPhrase(state, static_cast<std::size_t>(word->Phrase), pos, tail);
    }
  }
  state.TokenKind = TokenType::kWord;
  // A word ends a run of line-number references unless it stands before the
  // continuation just accepted (the ON of ON X GOSUB, and X itself).
  state.LineRefContext = tail <= state.ContinuationMark;
}

void ScanNumber(ScanState& state, std::int32_t& pos, std::int32_t& tail) {
  bool may_be_label =
      (pos == 1 || state.LineRefContext) && state.ContinuationMark <= pos;
  if (!may_be_label) {
    tail = pos + 1;
    return;
  }
  state.TokenKind = TokenType::kLineLabel;
  tail = pos;
  while (tail <= state.LineLen) {
    char c = At(state, tail);
    if (!IsDigit(c)) {
      if (!kLabelSeparators(c)) state.TokenKind = TokenType::kNone;
      break;
    }
    ++tail;
  }
  if (state.TokenKind == TokenType::kLineLabel) {
    SetLabelToken(state.Token, Columns(state, pos, tail));
  }
}

void ScanAmpLiteral(ScanState& state, std::int32_t& pos, std::int32_t& tail) {
  state.TokenKind = TokenType::kAmpLiteral;
  tail = pos + 1;
  while (tail <= state.LineLen && kAmpLiteralChars(At(state, tail))) ++tail;
}

}  // namespace srcmap
