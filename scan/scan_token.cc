#include "scan/scan_token.h"

#include <algorithm>
#include <array>

#include "scan/keywords.h"

namespace srcmap {
namespace {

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

// Characters a word is made of, compared in upper case. The hyphen belongs;
// the full stop and the underscore do not.
constexpr CharSet kWordChars("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&-");
// What may follow the digits of a line-number label.
constexpr CharSet kLabelSeparators(" :,\t");
// What may follow the "&" of a literal such as &HFF or &O17.
constexpr CharSet kAmpLiteralChars("ABCDEFH0123456789abcdefh");

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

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

void SetWordToken(SymbolName& token, std::string_view text) {
  std::size_t n = std::min(text.size(), token.size());
  std::copy_n(text.begin(), n, token.begin());
  std::fill(token.begin() + static_cast<std::ptrdiff_t>(n), token.end(), ' ');
}

void SetLabelToken(SymbolName& token, std::string_view text) {
  std::size_t n = std::min(text.size(), token.size());
  std::size_t pad = token.size() - n;
  std::fill_n(token.begin(), pad, ' ');
  std::copy_n(text.begin(), n,
              token.begin() + static_cast<std::ptrdiff_t>(pad));
}

std::string_view TokenText(const SymbolName& token) {
  std::size_t n = token.size();
  while (n > 0 && token[n - 1] == ' ') --n;
  return std::string_view(token.data(), n);
}

bool ScanToken(ScanState& state, std::int32_t& pos, std::int32_t& tail) {
  state.TokenKind = TokenType::kNone;
  state.IsKeyword = false;
  if (pos == 1) state.Search.Reset();
  for (std::int32_t p = pos;; ++p) {
    if (p > state.LineLen) {
      pos = p;
      tail = p;
      return false;
    }
    char c = At(state, p);
    if (IsLetter(c)) {
      pos = p;
      ScanWord(state, pos, tail);
      return true;
    }
    // Digits come before the comment test: a number inside a comment is
    // still handed to ScanNumber.
    if (IsDigit(c)) {
      pos = p;
      ScanNumber(state, pos, tail);
      return true;
    }
    switch (c) {
      case '"':
        p = ClosingQuote(state, p);
        break;
      case '&':
        pos = p;
        ScanAmpLiteral(state, pos, tail);
        return true;
      case '$':
        // A metacommand such as $INCLUDE; outside a comment "$" is ignored.
        if (state.InComment) {
          pos = p;
          ScanWord(state, pos, tail);
          return true;
        }
        break;
      case '\'':
        state.InComment = true;
        break;
      default:
        break;
    }
  }
}

void ScanWord(ScanState& state, std::int32_t& pos, std::int32_t& tail) {
  tail = pos;
  while (tail <= state.LineLen && kWordChars(UpperCase(At(state, tail)))) {
    ++tail;
  }
  SetWordToken(state.Token, Columns(state, pos, tail));
  CheckPhrase(state, pos, tail);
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
