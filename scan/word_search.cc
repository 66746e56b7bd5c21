#include "scan/word_search.h"

#include <algorithm>

namespace srcmap {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when `part` stands at `at` (0-based) of `line` in any case.
bool Spells(const std::string& line, std::string_view part, std::size_t at) {
  if (at + part.size() > line.size()) return false;
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (Upper(line[at + i]) != part[i]) return false;
  }
  return true;
}

// The columns from `start` (0-based) that spell GOTO or GOSUB (`word`) as
// two words, GO TO or GO SUB, or 0.
std::size_t TwoWordJumpLength(const std::string& line, std::string_view word,
                              std::size_t start) {
  const bool jump =
      word.size() >= 4 && word[0] == 'G' && word[1] == 'O' &&
      (word.size() == 4 ? word[2] == 'T' && word[3] == 'O' : word == "GOSUB");
  if (!jump || !Spells(line, "GO", start)) return 0;
  std::size_t at = start + 2;
  while (at < line.size() && IsBlank(line[at])) ++at;
  if (at == start + 2 || !Spells(line, word.substr(2), at)) return 0;
  return at + word.size() - 2 - start;
}

}  // namespace

ColumnNumber WordLengthAt(const std::string& line, std::string_view text,
                          ColumnNumber column) {
  std::string_view word = text.substr(1);
  if (column < 2) return 0;
  auto start = static_cast<std::size_t>(column - 1);
  if (start >= line.size() || !IsBlank(line[start - 1])) return 0;
  std::size_t length = Spells(line, word, start)
                           ? word.size()
                           : TwoWordJumpLength(line, word, start);
  if (length == 0) return 0;
  const auto found = static_cast<ColumnNumber>(length);
  if (!IsLetter(word.back()) || word == "FN") return found;
  std::size_t after = start + length;
  if (after == line.size()) return found;
  char c = line[after];
  return !IsLetter(c) && !IsDigit(c) && c != '_' ? found : 0;
}

void WordSearch::Reset() { line_.Reset(); }

// Phrase heads are met from left to right, so each word is asked about
// columns that never decrease along a line: a search is needed only once
// the column has passed the occurrence found last, and the searches of one
// word cover disjoint stretches of the line.
ColumnNumber WordSearch::Find(const std::string& line,
                              std::span<const std::string_view> texts,
                              std::size_t id, ColumnNumber from) {
  const std::uint64_t generation = line_.Follow(line);
  if (memos_.size() < texts.size()) memos_.resize(texts.size());
  Memo& memo = memos_[id];
  if (memo.generation != generation || from < memo.from) {
    memo = Memo{generation, from, from, 0};
  }
  memo.from = from;
  if (memo.next != 0 && memo.next >= from) return memo.next;

  auto line_size = static_cast<ColumnNumber>(line.size());
  const char first = texts[id][1];
  for (ColumnNumber column = std::max({from, memo.known_to, ColumnNumber{2}});
       column <= line_size; ++column) {
    if (Upper(line[static_cast<std::size_t>(column - 1)]) == first &&
        WordOccursAt(line, texts[id], column)) {
      memo.next = column;
      memo.known_to = column + 1;
      return column;
    }
  }
  memo.next = 0;
  memo.known_to = line_size + 1;
  return 0;
}

// Blanking removes the one occurrence it covers; the only occurrence it can
// make is one of a word that stood right after it, which now follows a
// space.
void WordSearch::Blank(std::string& line,
                       std::span<const std::string_view> texts,
                       ColumnNumber first, ColumnNumber count) {
  const std::uint64_t generation = line_.Follow(line);
  const ColumnNumber after = first + count;
  std::fill_n(line.begin() + (first - 1), count, ' ');
  for (std::size_t id = 0; id < memos_.size() && id < texts.size(); ++id) {
    Memo& memo = memos_[id];
    if (memo.generation != generation) continue;
    if (memo.next >= first && memo.next < after) memo.next = 0;
    if (after >= memo.from && after < memo.known_to &&
        (memo.next == 0 || after < memo.next) &&
        WordOccursAt(line, texts[id], after)) {
      // The one beyond it, if any, is found again when asked for.
      memo.next = after;
      memo.known_to = after + 1;
    }
  }
}

}  // namespace srcmap
