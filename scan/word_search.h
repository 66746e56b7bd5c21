// What exact phrase joining remembers about the line being scanned: where
// the next whole-word occurrence of each continuation stands. As with
// PhraseSearch, a line with thousands of phrase heads is searched about once
// per continuation, and the answers are those of a fresh search of the line
// as it stands, blanking included.
#ifndef SRCMAP_SCAN_WORD_SEARCH_H_
#define SRCMAP_SCAN_WORD_SEARCH_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/counts.h"
#include "scan/phrase_search.h"

namespace srcmap {

// Columns are counted from 1. The texts are the phrase continuations, each
// with its leading space (" IF"); the word is the text after that space.
// Every query passes the same line object and the same list of texts; the
// memory is forgotten when the line is replaced (a different buffer or
// length, or an explicit Reset).
class WordSearch {
 public:
  // Forgets everything known about the line.
  void Reset();

  // Column of the first occurrence of the word of texts[id] that begins at
  // or after column `from`, or 0 when there is none. An occurrence is the
  // word in any case, right after a space or a tab and, when the word ends
  // in a letter (FN aside, which a function name follows), not followed by
  // a letter, a digit or "_".
  ColumnNumber Find(const std::string& line,
                    std::span<const std::string_view> texts, std::size_t id,
                    ColumnNumber from);

  // Writes spaces into `line` over an occurrence and the space or tab
  // before it, `count` columns from column `first` (that blank's column),
  // and brings what is known about the other words up to date.
  void Blank(std::string& line, std::span<const std::string_view> texts,
             ColumnNumber first, ColumnNumber count);

 private:
  // For one word: no occurrence begins in [from, known_to) except at
  // `next` (0: none there; a column below known_to otherwise).
  struct Memo {
    std::uint64_t generation = 0;
    ColumnNumber from = 0;
    ColumnNumber known_to = 0;
    ColumnNumber next = 0;
  };

  LineIdentity line_;
  std::vector<Memo> memos_;
};

// The number of columns of the occurrence of the word of `text` (the text
// after its leading space) at column `column` of `line`, as WordSearch::Find
// describes, or 0 when there is none. GOTO and GOSUB also occur as two
// words, GO and TO or SUB with spaces or tabs between them (GO TO).
ColumnNumber WordLengthAt(const std::string& line, std::string_view text,
                          ColumnNumber column);

// True when the word of `text` occurs at column `column` of `line`.
inline bool WordOccursAt(const std::string& line, std::string_view text,
                         ColumnNumber column) {
  return WordLengthAt(line, text, column) != 0;
}

}  // namespace srcmap

#endif  // SRCMAP_SCAN_WORD_SEARCH_H_
