// The scanner's state for the line being scanned.
#ifndef SRCMAP_SCAN_SCAN_STATE_H_
#define SRCMAP_SCAN_SCAN_STATE_H_

#include <cstdint>
#include <string>
#include <string_view>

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
  bool LineRefContext = false;        // numbers now are line-number references
  ColumnNumber ContinuationMark = 0;  // column of the accepted continuation
  bool InComment = false;
  bool SkipRest = false;
  PhraseSearch Search;  // what phrase joining has learnt about this line
  // Exact scanning only: the whole-word continuations found on this line,
  // and whether the last label is the one that begins the line.
  WordSearch Words;
  bool LabelStartsLine = false;

  // Puts `text` in Line and resets what belongs to one line.
  void StartLine(const std::string& text) {
    Line = text;
    LineLen = static_cast<ColumnNumber>(text.size());
    ContinuationMark = 0;
    LineRefContext = false;
    InComment = false;
    SkipRest = false;
  }
};

}  // namespace srcmap

#endif  // SRCMAP_SCAN_SCAN_STATE_H_
