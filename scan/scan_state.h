// The scanner's state for the line being scanned.
#ifndef SRCMAP_SCAN_SCAN_STATE_H_
#define SRCMAP_SCAN_SCAN_STATE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/counts.h"
#include "scan/phrase_search.h"
#include "scan/word_search.h"
#include "symbols/symbol_table.h"

namespace srcmap {

enum class TokenType : std::uint8_t {
  kNone = 0,
  kWord = 1,
  kAmpLiteral = 2,
  kLineLabel = 3,
};

// The two sets of scanning rules: the classic ones and exact scanning (/X),
// which reads the tokens as a BASIC interpreter does.
enum class RuleSet : std::uint8_t { kClassic, kExact };

// What a keyword does to the numbers after it and to the rest of the line.
enum class KeywordEffect : std::uint8_t {
  kNone,
  kLineNumbers,       // the numbers after it are line-number references
  kJump,              // the same, and it is GOTO or GOSUB
  kExactLineNumbers,  // the same, with exact scanning only
  kData,              // its items are data: skipped, never scanned as words
  kRemark,            // the rest of the line is a comment
};

// Columns are counted from 1: the character at column p is Line[p - 1].
// A scan that starts at column 1 starts a new line: a caller that puts a new
// text into Line begins its scan there.
struct ScanState {
  std::string Line;  // may be blanked in part by phrase joining
  ColumnNumber LineLen = 0;
  SymbolName Token{};  // last word or label, 40-character form
  TokenType TokenKind = TokenType::kNone;  // of the last token
  bool IsKeyword = false;
  // The keyword list's entry that the last word equals in upper case; empty
  // when it is none (or the last token was no word).
  std::string_view Keyword;
  // The vocabulary number of that entry (VocabularyWord::Number); -1 when
  // Keyword is empty.
  std::int16_t KeywordNumber = -1;
  // What the last keyword does (FollowKeyword acts on it): from the
  // vocabulary for a word, from the phrase table for a joined phrase.
  KeywordEffect Effect = KeywordEffect::kNone;
  bool LineRefContext = false;        // numbers now are line-number references
  ColumnNumber ContinuationMark = 0;  // column of the accepted continuation
  bool InComment = false;
  bool SkipRest = false;
  PhraseSearch Search;  // what phrase joining has learnt about this line
  // Exact scanning only: the whole-word continuations found on this line.
  WordSearch Words;
  // Whether the last label is the one that begins the line: at column 1,
  // or with exact scanning the line's first token.
  bool LabelStartsLine = false;
  // Exact scanning only: the line begins with a line number, so capital
  // words may be crunched keywords (FORI is FOR I).
  bool NumberedLine = false;
  // Exact scanning only: the crunched word being read piece by piece ends
  // before column CrunchEnd (0: none), and its pieces end at the columns
  // of CrunchCuts from CrunchNext on.
  ColumnNumber CrunchEnd = 0;
  std::size_t CrunchNext = 0;
  std::vector<ColumnNumber> CrunchCuts;
  // Exact scanning only: the column of the last GOTO or GOSUB of the line
  // (0: none), for the OF of GOTO expr OF list.
  ColumnNumber JumpColumn = 0;

  // Puts `text` in Line and resets what belongs to one line.
  void StartLine(std::string_view text) {
    Line.assign(text);
    LineLen = static_cast<ColumnNumber>(text.size());
    ContinuationMark = 0;
    LineRefContext = false;
    InComment = false;
    SkipRest = false;
    NumberedLine = false;
    CrunchEnd = 0;
    JumpColumn = 0;
  }
};

}  // namespace srcmap

#endif  // SRCMAP_SCAN_SCAN_STATE_H_
