// What the phrase joiner remembers about the line being scanned: where the
// next statement bound and the next occurrence of each continuation text
// stand. A line with thousands of phrase heads is then searched about once
// per text instead of once per head, and the answers are exactly those of a
// fresh search of the line as it stands, blanking included.
#ifndef SRCMAP_SCAN_PHRASE_SEARCH_H_
#define SRCMAP_SCAN_PHRASE_SEARCH_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/counts.h"

namespace srcmap {

// Which line a memory of the line belongs to: the same object, with the
// same buffer and length, as the last time, or else a new one. The number
// it answers (the line's generation) changes whenever the line does, so a
// memo that holds an older number is out of date.
class LineIdentity {
 public:
  // Forgets the line: the next Follow starts a new generation.
  void Reset() {
    ++generation_;
    data_ = nullptr;
    size_ = 0;
  }
  // The generation of `line`: the current one when it is the line followed
  // so far, else a new one.
  std::uint64_t Follow(const std::string& line) {
    if (line.data() != data_ || line.size() != size_) {
      ++generation_;
      data_ = line.data();
      size_ = line.size();
    }
    return generation_;
  }
  std::uint64_t generation() const { return generation_; }

 private:
  std::uint64_t generation_ = 1;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Columns are counted from 1, as in the scanner. Every query passes the same
// line object it asked about before: the memory belongs to that line and is
// forgotten when the line is replaced (a different buffer or length, or an
// explicit Reset). A line changed in place other than through Blank must be
// announced with Reset.
class PhraseSearch {
 public:
  // Forgets everything known about the line.
  void Reset();

  // Column of the first double quote, apostrophe or ":" at or after `pos`,
  // or `line_len` when there is none.
  ColumnNumber StatementBound(const std::string& line, ColumnNumber line_len,
                              ColumnNumber pos);

  // Column of the first occurrence of texts[id] (a plain, case-sensitive
  // search) at or after column `from`, or 0 when there is none. `texts` is
  // the same list on every call.
  ColumnNumber Find(const std::string& line,
                    std::span<const std::string_view> texts, std::size_t id,
                    ColumnNumber from);

  // Writes `count` spaces into `line` from column `first` and brings what is
  // known about the texts up to date: an occurrence that overlapped the
  // blanked columns may be gone, and a new one may begin there (" IFDEF"
  // blanked at " IF" leaves a space before DEF).
  void Blank(std::string& line, std::span<const std::string_view> texts,
             ColumnNumber first, ColumnNumber count);

  // Notes that no text of group `group` (the continuations of one phrase
  // head) occurs at or after column `from` of the line as it stands.
  void NoteNoneFrom(const std::string& line, std::size_t group,
                    ColumnNumber from);
  // True when a note of NoteNoneFrom still answers for column `from`: the
  // line is the same, nothing was blanked since (blanking can make an
  // occurrence), and `from` is no earlier than the noted column.
  bool NoneFrom(const std::string& line, std::size_t group, ColumnNumber from);

 private:
  // The next occurrence of one bound character: none between `from` and
  // `found` (0: none up to the end of the line).
  struct CharMemo {
    std::uint64_t generation = 0;
    ColumnNumber from = 0;
    ColumnNumber found = 0;
  };
  // The occurrences of one text that start in [from, known_to): exactly the
  // columns in `at`. Columns from known_to on have not been looked at.
  struct TextMemo {
    std::uint64_t generation = 0;
    ColumnNumber from = 0;
    ColumnNumber known_to = 0;
    std::set<ColumnNumber> at;
  };

  ColumnNumber NextChar(const std::string& line, std::size_t which,
                        ColumnNumber pos);

  LineIdentity line_;
  std::array<CharMemo, 3> chars_{};
  std::vector<TextMemo> texts_;
  // A group's note: none of its texts from `from` on, as of the line's
  // generation and the count of blankings then.
  struct GroupMemo {
    std::uint64_t generation = 0;
    std::uint64_t blanks = 0;
    ColumnNumber from = 0;
  };
  std::uint64_t blanks_ = 0;  // Blank calls so far
  std::vector<GroupMemo> groups_;
};

}  // namespace srcmap

#endif  // SRCMAP_SCAN_PHRASE_SEARCH_H_
