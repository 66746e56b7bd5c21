#include "scan/scan_token.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/ascii.h"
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
  kUnderscore,  // exact scanning only: it may begin a word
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

constexpr std::array<CharClass, 256> kExactCharClasses = [] {
  std::array<CharClass, 256> classes = kCharClasses;
  classes['_'] = CharClass::kUnderscore;
  return classes;
}();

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

// The same for exact scanning: "_" belongs in a word, the hyphen does not.
constexpr std::array<char, 256> kExactWordUpper = [] {
  std::array<char, 256> upper = kWordUpper;
  upper['-'] = 0;
  upper['_'] = '_';
  return upper;
}();

// The tables that make the difference between the two rule sets.
struct Rules {
  const std::array<CharClass, 256>& Classes;
  const std::array<char, 256>& WordUpper;
};

template <RuleSet kRules>
constexpr Rules kRulesOf =
    kRules == RuleSet::kExact ? Rules{kExactCharClasses, kExactWordUpper}
                              : Rules{kCharClasses, kWordUpper};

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

// What may follow a number as its type.
constexpr CharSet kNumberSuffixes("!#%&");
// The digits of the "&" literals by base.
constexpr CharSet kHexDigits("0123456789ABCDEFabcdef");
constexpr CharSet kOctalDigits("01234567");
constexpr CharSet kBinaryDigits("01");

// The keywords that take a line number and may be written against it, as
// in GOSUB500 or THEN100ELSE200.
constexpr auto kGluedJumps = std::to_array<std::string_view>(
    {"GOTO", "GOSUB", "THEN", "ELSE", "RESTORE", "RETURN", "RUN"});

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The character at 1-based column `p`.
char At(const ScanState& state, ColumnNumber p) {
  return state.Line[static_cast<std::size_t>(p - 1)];
}

// The text from column `from` up to, not including, column `to`.
std::string_view Columns(const ScanState& state, ColumnNumber from,
                         ColumnNumber to) {
  return std::string_view(state.Line)
      .substr(static_cast<std::size_t>(from - 1),
              static_cast<std::size_t>(to - from));
}

// Column of the next double quote after column `p`, or LineLen.
ColumnNumber ClosingQuote(const ScanState& state, ColumnNumber p) {
  std::size_t found = state.Line.find('"', static_cast<std::size_t>(p));
  if (found == std::string::npos ||
      found >= static_cast<std::size_t>(state.LineLen)) {
    return state.LineLen;
  }
  return static_cast<ColumnNumber>(found) + 1;
}

// The column just past the number at `pos`: digits, a fraction, an
// exponent (E or D, a sign, digits) and a type suffix, each when present.
ColumnNumber NumberEnd(const ScanState& state, ColumnNumber pos) {
  const ColumnNumber len = state.LineLen;
  ColumnNumber t = pos;
  while (t <= len && IsDigit(At(state, t))) ++t;
  if (t <= len && At(state, t) == '.') {
    ++t;
    while (t <= len && IsDigit(At(state, t))) ++t;
  }
  if (t <= len &&
      (AsciiUpper(At(state, t)) == 'E' || AsciiUpper(At(state, t)) == 'D')) {
    ColumnNumber u = t + 1;
    if (u <= len && (At(state, u) == '+' || At(state, u) == '-')) ++u;
    if (u <= len && IsDigit(At(state, u))) {
      t = u;
      while (t <= len && IsDigit(At(state, t))) ++t;
    }
  }
  if (t <= len && kNumberSuffixes(At(state, t))) ++t;
  return t;
}

// The length of the word once a jump keyword written against its line
// number is cut off it: the keyword's own length, or `length` as it is.
// `upper` holds the word's first characters in upper case.
std::size_t GluedJumpLength(const ScanState& state, std::span<const char> upper,
                            std::size_t length, ColumnNumber pos) {
  // Every word scanned passes here: its first letter rules most jumps out
  // before any text is compared.
  for (std::string_view jump : kGluedJumps) {
    if (length > jump.size() && jump.size() <= upper.size() &&
        upper[0] == jump[0] &&
        std::string_view(upper.data(), jump.size()) == jump &&
        IsDigit(At(state, pos + static_cast<ColumnNumber>(jump.size())))) {
      return jump.size();
    }
  }
  return length;
}

// True when the "_" at column `p` begins a word: a letter or "_" follows.
bool BeginsWord(const ScanState& state, ColumnNumber p) {
  if (p >= state.LineLen) return false;
  char next = At(state, p + 1);
  return IsLetter(next) || next == '_';
}

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLowerCase(char c) { return c >= 'a' && c <= 'z'; }

// What may end a short name as its type.
constexpr CharSet kNameSuffixes("$%!#&");

bool IsKeywordText(std::string_view upper) {
  const VocabularyWord* word = FindWord(upper);
  return word != nullptr && word->IsKeyword;
}

// Reads `word`, written in capitals, as an interpreter that needs no spaces
// reads it: a keyword, then pieces that are each a keyword, a short name (a
// letter, at most one more letter or digit, and an optional type suffix) or
// digits, where a short name or digits are followed by nothing or by a
// keyword. A keyword is taken as long as the rest still reads. When the
// whole word reads so, `cuts` gets the column just past each piece (the
// word begins at column `pos`) and the result is true; otherwise the word
// stays whole.
bool SplitCrunched(std::string_view word, ColumnNumber pos,
                   std::vector<ColumnNumber>& cuts) {
  const std::size_t n = word.size();
  // piece[i]: the length of the piece that begins at i when the rest of
  // the word reads from there, else 0; keyword[i]: that piece is a keyword.
  std::vector<std::size_t> piece(n + 1, 0);
  std::vector<bool> keyword(n + 1, false);
  auto ends_well = [&](std::size_t j) { return j == n || keyword[j]; };
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t k = std::min(n - i, kLongestVocabularyWord); k >= 1; --k) {
      if ((i + k == n || piece[i + k] != 0) &&
          IsKeywordText(word.substr(i, k))) {
        piece[i] = k;
        keyword[i] = true;
        break;
      }
    }
    if (piece[i] != 0 || i == 0) continue;
    if (IsDigit(word[i])) {
      std::size_t j = i;
      while (j < n && IsDigit(word[j])) ++j;
      if (ends_well(j)) piece[i] = j - i;
    } else if (IsCapital(word[i])) {
      const bool two =
          i + 1 < n && (IsCapital(word[i + 1]) || IsDigit(word[i + 1]));
      for (std::size_t end : {i + (two ? 2 : 1), i + 1}) {
        if (end < n && kNameSuffixes(word[end]) && ends_well(end + 1)) {
          piece[i] = end + 1 - i;
          break;
        }
        if (ends_well(end)) {
          piece[i] = end - i;
          break;
        }
      }
    }
  }
  if (piece[0] == 0 || piece[0] == n) return false;
  cuts.clear();
  for (std::size_t i = 0; i < n; i += piece[i]) {
    cuts.push_back(pos + static_cast<ColumnNumber>(i + piece[i]));
  }
  return true;
}

// The words of the modern dialects' own keywords begin with "_": the word
// from `pos` to `tail` is one, in upper case.
[[gnu::noinline]] void UnderscoreKeyword(ScanState& state, ColumnNumber pos,
                                         ColumnNumber tail) {
  std::string text(Columns(state, pos, tail));
  for (char& c : text) c = AsciiUpper(c);
  SetWordToken(state.Token, text);
  state.IsKeyword = true;
}

// The column just past the piece of the crunched word being read that
// begins at or covers column `pos` (which is before CrunchEnd).
ColumnNumber NextCrunchCut(ScanState& state, ColumnNumber pos) {
  while (state.CrunchCuts[state.CrunchNext] <= pos) ++state.CrunchNext;
  return state.CrunchCuts[state.CrunchNext];
}

// The end of the first piece of the word at `pos`, which ends before
// column `end`, is no vocabulary word and stands in a line that begins
// with a line number: its first keyword when it is a crunched word (FORI
// is FOR I), else `end` itself. The pieces of a word are found once, and
// the scans of the pieces after the first read them from CrunchCuts.
[[gnu::noinline]] ColumnNumber CrunchedEnd(ScanState& state, ColumnNumber pos,
                                           ColumnNumber end) {
  std::string_view word = Columns(state, pos, end);
  // A quick test first: most names begin with no keyword at all.
  bool begins_with_keyword = false;
  for (std::size_t k = 1;
       k < word.size() && k <= kLongestVocabularyWord && !begins_with_keyword;
       ++k) {
    begins_with_keyword = IsKeywordText(word.substr(0, k));
  }
  if (!begins_with_keyword ||
      std::any_of(word.begin(), word.end(), IsLowerCase) ||
      !SplitCrunched(word, pos, state.CrunchCuts)) {
    return end;
  }
  state.CrunchEnd = end;
  state.CrunchNext = 0;
  return state.CrunchCuts[0];
}

// For the word GO at `pos`, ending before column `tail`: the end of the
// TO or SUB that makes it the jump GO TO or GO SUB, with the keyword's
// text in `*jump`; else 0.
ColumnNumber TwoWordJumpEnd(const ScanState& state, ColumnNumber tail,
                            std::string_view* jump) {
  ColumnNumber p = tail;
  while (p <= state.LineLen && IsBlank(At(state, p))) ++p;
  if (p == tail) return 0;
  ColumnNumber end = p;
  while (end <= state.LineLen && IsLetter(At(state, end))) ++end;
  if (end <= state.LineLen && At(state, end) == '_') return 0;
  std::string second(Columns(state, p, end));
  for (char& c : second) c = AsciiUpper(c);
  if (second == "TO") {
    *jump = "GOTO";
  } else if (second == "SUB") {
    *jump = "GOSUB";
  } else {
    return 0;
  }
  return end;
}

// True when the "$" at column `p` begins a statement: only spaces and tabs
// stand before it since the line's start, its label or a ":".
bool StartsStatement(const ScanState& state, ColumnNumber p) {
  ColumnNumber b = p - 1;
  while (b >= 1 && IsBlank(At(state, b))) --b;
  if (b == 0 || At(state, b) == ':') return true;
  while (b >= 1 && IsDigit(At(state, b))) --b;
  while (b >= 1 && IsBlank(At(state, b))) --b;
  return b == 0;
}

// A metacommand at column `pos` ("$" and a letter at the start of a
// statement): $IF, $ELSE, $LET, $CONSOLE and the like, $END IF as two
// words. It is a keyword under its own upper-case name, and what follows it
// on the line (a condition, a value) is no part of the program.
void ScanMetacommand(ScanState& state, ColumnNumber pos, ColumnNumber& tail) {
  tail = pos + 1;
  while (tail <= state.LineLen &&
         kExactWordUpper[static_cast<unsigned char>(At(state, tail))] != 0) {
    ++tail;
  }
  std::string text(Columns(state, pos, tail));
  for (char& c : text) c = AsciiUpper(c);
  if (text == "$END") {
    ColumnNumber p = tail;
    while (p <= state.LineLen && IsBlank(At(state, p))) ++p;
    if (p > tail && p < state.LineLen && AsciiUpper(At(state, p)) == 'I' &&
        AsciiUpper(At(state, p + 1)) == 'F' &&
        (p + 2 > state.LineLen ||
         kExactWordUpper[static_cast<unsigned char>(At(state, p + 2))] == 0)) {
      text = "$END IF";
      tail = p + 2;
    }
  }
  SetWordToken(state.Token, text);
  state.TokenKind = TokenType::kWord;
  state.IsKeyword = true;
  state.LineRefContext = false;
  state.SkipRest = true;
}

// Exact scanning reads two words that are no vocabulary words: GO, which
// with TO or SUB after it is the jump GOTO or GOSUB (and then `tail`
// moves past that word), and OF after a GOTO or GOSUB of the same
// statement, as in GOTO D OF 150, 340, which takes line numbers. Returns
// the vocabulary's entry for the jump, or null; OF is made a keyword here.
[[gnu::noinline]] const VocabularyWord* TwoLetterWord(ScanState& state,
                                                      char first, char second,
                                                      ColumnNumber pos,
                                                      ColumnNumber& tail) {
  if (first == 'G' && second == 'O') {
    std::string_view jump;
    ColumnNumber end = TwoWordJumpEnd(state, tail, &jump);
    if (end == 0) return nullptr;
    tail = end;
    state.JumpColumn = pos;
    return FindWord(jump);
  }
  if (first == 'O' && second == 'F' && state.JumpColumn != 0 &&
      Columns(state, state.JumpColumn, pos).find(':') ==
          std::string_view::npos) {
    SetWordToken(state.Token, "OF");
    state.IsKeyword = true;
    state.Effect = KeywordEffect::kLineNumbers;
  }
  return nullptr;
}

}  // namespace

// Most characters between tokens are blanks and operators: a tight loop
// passes over them, so that the branch taken per character is one the
// processor predicts, and only the start of something is dispatched.
template <RuleSet kRules>
bool ScanToken(ScanState& state, ColumnNumber& pos, ColumnNumber& tail) {
  constexpr const std::array<CharClass, 256>& kClasses =
      kRulesOf<kRules>.Classes;
  state.TokenKind = TokenType::kNone;
  state.IsKeyword = false;
  state.Keyword = {};
  state.KeywordNumber = -1;
  state.Effect = KeywordEffect::kNone;
  if (pos == 1) {
    state.Search.Reset();
    if constexpr (kRules == RuleSet::kExact) state.Words.Reset();
  }
  const char* const line = state.Line.data();
  for (ColumnNumber p = pos;; ++p) {
    while (p <= state.LineLen &&
           kClasses[static_cast<unsigned char>(line[p - 1])] ==
               CharClass::kOther) {
      ++p;
    }
    if (p > state.LineLen) {
      pos = p;
      tail = p;
      return false;
    }
    const CharClass kind = kClasses[static_cast<unsigned char>(line[p - 1])];
    if (kind == CharClass::kLetter) {
      pos = p;
      ScanWord<kRules>(state, pos, tail);
      return true;
    }
    // Digits come before the comment test: a number inside a comment is
    // still handed to ScanNumber.
    if (kind == CharClass::kDigit) {
      pos = p;
      ScanNumber<kRules>(state, pos, tail);
      return true;
    }
    switch (kind) {
      case CharClass::kQuote:
        p = ClosingQuote(state, p);
        break;
      case CharClass::kAmpersand:
        pos = p;
        ScanAmpLiteral<kRules>(state, pos, tail);
        return true;
      case CharClass::kDollar:
        // A metacommand such as $INCLUDE; outside a comment "$" is ignored,
        // but with exact scanning it begins one at the start of a statement.
        if (state.InComment) {
          pos = p;
          ScanWord<kRules>(state, pos, tail);
          return true;
        }
        if (kRules == RuleSet::kExact && p < state.LineLen &&
            IsLetter(line[p]) && StartsStatement(state, p)) {
          pos = p;
          ScanMetacommand(state, pos, tail);
          return true;
        }
        break;
      case CharClass::kApostrophe:
        state.InComment = true;
        break;
      case CharClass::kUnderscore:
        // A lone "_" continues the line; it is no word.
        if (BeginsWord(state, p)) {
          pos = p;
          ScanWord<kRules>(state, pos, tail);
          return true;
        }
        break;
      default:
        break;
    }
  }
}

// Reads the word at column `pos` 16 bytes at a time, where 16 bytes of the
// line are there to be read and the word is shorter: its length, its first
// bytes in upper case zero-padded (see ScanWord) and its token. False when
// it cannot, and then nothing is set; ScanWord reads byte by byte instead.
template <RuleSet kRules>
bool ReadShortWord(const ScanState& state, ColumnNumber pos,
                   std::array<char, kPaddedWordBytes>& padded,
                   SymbolName& token, std::size_t& length) {
#if defined(__SSE2__)
  static_assert(kPaddedWordBytes == 16 && kNameLength == 40);
  if (pos + 15 > state.LineLen) return false;
  const __m128i bytes = _mm_loadu_si128(
      reinterpret_cast<const __m128i*>(state.Line.data() + (pos - 1)));
  // Signed comparisons: bytes from 0x80 up are negative, in no range here.
  auto in_range = [](__m128i v, char low, char high) {
    return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(low - 1)),
                         _mm_cmplt_epi8(v, _mm_set1_epi8(high + 1)));
  };
  const __m128i small = in_range(bytes, 'a', 'z');
  const __m128i capital = in_range(bytes, 'A', 'Z');
  // The bytes of a word, as kWordUpper (kExactWordUpper) has them.
  __m128i in_word = _mm_or_si128(small, capital);
  in_word = _mm_or_si128(in_word, in_range(bytes, '0', '9'));
  in_word = _mm_or_si128(in_word, in_range(bytes, '#', '&'));
  in_word = _mm_or_si128(in_word, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('!')));
  in_word = _mm_or_si128(
      in_word,
      _mm_cmpeq_epi8(bytes,
                     _mm_set1_epi8(kRules == RuleSet::kExact ? '_' : '-')));
  const unsigned others =
      ~static_cast<unsigned>(_mm_movemask_epi8(in_word)) & 0xFFFFu;
  if (others == 0) return false;
  length = static_cast<std::size_t>(__builtin_ctz(others));
  const __m128i index =
      _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i kept =
      _mm_cmplt_epi8(index, _mm_set1_epi8(static_cast<char>(length)));
  const __m128i kept_upper = _mm_cmplt_epi8(
      index, _mm_set1_epi8(
                 static_cast<char>(std::min(length, kLongestVocabularyWord))));
  const __m128i upper =
      _mm_sub_epi8(bytes, _mm_and_si128(small, _mm_set1_epi8(0x20)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(padded.data()),
                   _mm_and_si128(upper, kept_upper));
  const __m128i spaces = _mm_set1_epi8(' ');
  _mm_storeu_si128(
      reinterpret_cast<__m128i*>(token.data()),
      _mm_or_si128(_mm_and_si128(kept, bytes), _mm_andnot_si128(kept, spaces)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(token.data() + 16), spaces);
  std::memset(token.data() + 32, ' ', 8);
  return true;
#else
  (void)state, (void)pos, (void)padded, (void)token, (void)length;
  return false;
#endif
}

// The word is upper-cased once, as far as any vocabulary word reaches, and
// looked up once: the answer says whether it heads a phrase, whether it is
// a keyword and what it does to the scan.
template <RuleSet kRules>
void ScanWord(ScanState& state, ColumnNumber& pos, ColumnNumber& tail) {
  constexpr const std::array<char, 256>& kUpper = kRulesOf<kRules>.WordUpper;
  constexpr bool kExact = kRules == RuleSet::kExact;
  // Exact scanning: a piece of a crunched word ends where it was cut.
  const bool piece = kExact && pos < state.CrunchEnd;
  const ColumnNumber limit =
      piece ? NextCrunchCut(state, pos) - 1 : state.LineLen;
  // Zeros after the word, as FindPaddedWord takes it.
  std::array<char, kPaddedWordBytes> padded{};
  const std::span<char, kLongestVocabularyWord> upper(padded.data(),
                                                      kLongestVocabularyWord);
  std::size_t length = 0;
  ColumnNumber end = pos;  // a local: the loop then keeps it in a register
  // The token is made from the word once its end is known for sure. A word
  // of one byte costs less read byte by byte.
  bool token_made =
      !piece && pos < limit &&
      kUpper[static_cast<unsigned char>(At(state, pos + 1))] != 0 &&
      ReadShortWord<kRules>(state, pos, padded, state.Token, length);
  if (token_made) {
    end = pos + static_cast<ColumnNumber>(length);
  } else {
    while (end <= limit) {
      char c = kUpper[static_cast<unsigned char>(At(state, end))];
      if (c == 0) break;
      if (length < upper.size()) upper[length] = c;
      ++length;
      ++end;
    }
  }
  auto look_up = [&]() -> const VocabularyWord* {
    return length <= upper.size() ? FindPaddedWord(padded, length) : nullptr;
  };
  const VocabularyWord* word = look_up();
  if (kExact && !piece) {
    std::size_t cut = GluedJumpLength(state, upper, length, pos);
    if (cut == length && word == nullptr && state.NumberedLine &&
        !state.InComment) {
      cut = static_cast<std::size_t>(CrunchedEnd(state, pos, end) - pos);
    }
    if (cut != length) {
      // The cut word is looked up by its first `cut` bytes alone.
      if (cut < upper.size()) {
        std::fill(padded.begin() + static_cast<std::ptrdiff_t>(cut),
                  padded.end(), '\0');
      }
      length = cut;
      end = pos + static_cast<ColumnNumber>(cut);
      token_made = false;
      word = look_up();
    }
  }
  tail = end;
  state.TokenKind = TokenType::kWord;
  if (kExact && At(state, pos) == '_') {
    UnderscoreKeyword(state, pos, tail);
  } else {
    if (!token_made) SetWordToken(state.Token, Columns(state, pos, tail));
    if (kExact && word == nullptr && length == 2) {
      word = TwoLetterWord(state, upper[0], upper[1], pos, tail);
    }
    if (word != nullptr) {
      if (word->IsKeyword) {
        state.Keyword = word->Text;
        state.KeywordNumber = word->Number;
        state.Effect = word->Effect;
        if (kExact && word->Effect == KeywordEffect::kJump) {
          state.JumpColumn = pos;
        }
      }
      if (word->Phrase >= 0) {
        JoinPhrase<kRules>(state, static_cast<std::size_t>(word->Phrase), pos,
                           tail);
      }
    }
  }
  // A word ends a run of line-number references unless it stands before the
  // continuation just accepted (the ON of ON X GOSUB, and X itself).
  state.LineRefContext = tail <= state.ContinuationMark;
}

// Whether a number is a label, and where it ends when it is not, are where
// the rule sets differ: classic scanning takes one at column 1 or in a
// reference context, and then only followed by a separator; exact scanning
// takes the line's first token, and a reference anywhere but right after
// "(", and passes over any other number whole.
template <RuleSet kRules>
void ScanNumber(ScanState& state, ColumnNumber& pos, ColumnNumber& tail) {
  bool label = false;
  if constexpr (kRules == RuleSet::kExact) {
    // The nearest character before the number, spaces and tabs aside; 0 at
    // the start of the line. Each number looks back only over the blanks
    // just before it, so a line costs this once.
    ColumnNumber before = pos - 1;
    while (before >= 1 && IsBlank(At(state, before))) --before;
    state.LabelStartsLine = before == 0;
    if (state.LabelStartsLine) state.NumberedLine = true;
    // The event number of ON KEY(11), ON TIMER(1) and the like is no line.
    label = state.LabelStartsLine ||
            (state.LineRefContext && state.ContinuationMark <= pos &&
             At(state, before) != '(');
    if (!label) {
      tail = NumberEnd(state, pos);
      return;
    }
  } else {
    state.LabelStartsLine = pos == 1;
    label = (pos == 1 || state.LineRefContext) && state.ContinuationMark <= pos;
    if (!label) {
      tail = pos + 1;
      return;
    }
  }
  tail = pos;
  while (tail <= state.LineLen && IsDigit(At(state, tail))) ++tail;
  if (kRules == RuleSet::kClassic && tail <= state.LineLen &&
      !kLabelSeparators(At(state, tail))) {
    return;  // digits refused: no token
  }
  state.TokenKind = TokenType::kLineLabel;
  SetLabelToken(state.Token, Columns(state, pos, tail));
}

// Classic scanning passes over the characters of any base after the "&";
// exact scanning reads the base letter and then only its digits.
template <RuleSet kRules>
void ScanAmpLiteral(ScanState& state, ColumnNumber& pos, ColumnNumber& tail) {
  state.TokenKind = TokenType::kAmpLiteral;
  tail = pos + 1;
  const CharSet* digits = &kAmpLiteralChars;
  if constexpr (kRules == RuleSet::kExact) {
    if (tail > state.LineLen) return;
    digits = &kOctalDigits;
    switch (AsciiUpper(At(state, tail))) {
      case 'H':
        digits = &kHexDigits;
        ++tail;
        break;
      case 'O':
        ++tail;
        break;
      case 'B':
        digits = &kBinaryDigits;
        ++tail;
        break;
      default:
        break;
    }
  }
  while (tail <= state.LineLen && (*digits)(At(state, tail))) ++tail;
}

template bool ScanToken<RuleSet::kClassic>(ScanState&, ColumnNumber&,
                                           ColumnNumber&);
template bool ScanToken<RuleSet::kExact>(ScanState&, ColumnNumber&,
                                         ColumnNumber&);
template void ScanWord<RuleSet::kClassic>(ScanState&, ColumnNumber&,
                                          ColumnNumber&);
template void ScanWord<RuleSet::kExact>(ScanState&, ColumnNumber&,
                                        ColumnNumber&);
template void ScanNumber<RuleSet::kClassic>(ScanState&, ColumnNumber&,
                                            ColumnNumber&);
template void ScanNumber<RuleSet::kExact>(ScanState&, ColumnNumber&,
                                          ColumnNumber&);
template void ScanAmpLiteral<RuleSet::kClassic>(ScanState&, ColumnNumber&,
                                                ColumnNumber&);
template void ScanAmpLiteral<RuleSet::kExact>(ScanState&, ColumnNumber&,
                                              ColumnNumber&);

ColumnNumber SkipDataItems(const ScanState& state, ColumnNumber from) {
  for (ColumnNumber p = from; p <= state.LineLen; ++p) {
    char c = At(state, p);
    if (c == '"') {
      p = ClosingQuote(state, p);
    } else if (c == ':') {
      return p;
    }
  }
  return state.LineLen + 1;
}

}  // namespace srcmap
