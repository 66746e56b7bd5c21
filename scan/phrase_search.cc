#include "scan/phrase_search.h"

#include <algorithm>
#include <cstring>

namespace srcmap {
namespace {

constexpr std::array<char, 3> kBoundChars = {'"', '\'', ':'};

bool IsBoundChar(char c) {
  return std::find(kBoundChars.begin(), kBoundChars.end(), c) !=
         kBoundChars.end();
}

// True when `text` stands in `line` from column `column` on.
bool OccursAt(const std::string& line, std::string_view text,
              ColumnNumber column) {
  auto start = static_cast<std::size_t>(column - 1);
  return start + text.size() <= line.size() &&
         std::string_view(line).substr(start, text.size()) == text;
}

// Beyond this many bytes a search is memmem's, not the plain one.
constexpr std::size_t kLongSearch = 256;

// line.find(text, from). Every continuation starts with a space, which a
// long line holds every few columns: the plain search would stop and
// compare at each of them, where the C library's memmem passes over the
// line many bytes at a step.
std::size_t FindText(const std::string& line, std::string_view text,
                     std::size_t from) {
  if (from >= line.size() || line.size() - from < kLongSearch) {
    return line.find(text, from);
  }
  const void* found =
      memmem(line.data() + from, line.size() - from, text.data(), text.size());
  return found == nullptr ? std::string::npos
                          : static_cast<std::size_t>(
                                static_cast<const char*>(found) - line.data());
}

}  // namespace

void PhraseSearch::Reset() { line_.Reset(); }

// Scanning only moves forward along a line, so each memo is asked about
// columns that never decrease: a search is needed only once the column has
// passed the occurrence found last, and the searches cover disjoint stretches
// of the line. Blanking only ever writes spaces over continuation texts, so
// it cannot add or remove a bound character (if it ever overwrote one, Blank
// forgets these memos).
ColumnNumber PhraseSearch::NextChar(const std::string& line, std::size_t which,
                                    ColumnNumber pos) {
  CharMemo& memo = chars_[which];
  bool known = memo.generation == line_.generation() && pos >= memo.from &&
               (memo.found == 0 || pos <= memo.found);
  if (!known) {
    std::size_t found =
        line.find(kBoundChars[which], static_cast<std::size_t>(pos - 1));
    memo.generation = line_.generation();
    memo.from = pos;
    memo.found =
        found == std::string::npos ? 0 : static_cast<ColumnNumber>(found) + 1;
  }
  return memo.found;
}

ColumnNumber PhraseSearch::StatementBound(const std::string& line,
                                          ColumnNumber line_len,
                                          ColumnNumber pos) {
  line_.Follow(line);
  ColumnNumber bound = line_len;
  for (std::size_t which = 0; which < kBoundChars.size(); ++which) {
    ColumnNumber found = NextChar(line, which, pos);
    if (found != 0) bound = std::min(bound, found);
  }
  return bound;
}

ColumnNumber PhraseSearch::Find(const std::string& line,
                                std::span<const std::string_view> texts,
                                std::size_t id, ColumnNumber from) {
  line_.Follow(line);
  if (texts_.size() < texts.size()) texts_.resize(texts.size());
  TextMemo& memo = texts_[id];
  if (memo.generation != line_.generation() || from < memo.from) {
    memo.generation = line_.generation();
    memo.from = from;
    memo.known_to = from;
    memo.at.clear();
  }
  if (!memo.at.empty()) {
    memo.at.erase(memo.at.begin(), memo.at.lower_bound(from));
  }
  if (from > memo.known_to) memo.known_to = from;
  memo.from = from;
  if (!memo.at.empty()) return *memo.at.begin();

  auto line_size = static_cast<ColumnNumber>(line.size());
  if (memo.known_to > line_size) return 0;
  std::size_t found =
      FindText(line, texts[id], static_cast<std::size_t>(memo.known_to - 1));
  if (found == std::string::npos) {
    memo.known_to = line_size + 1;
    return 0;
  }
  auto column = static_cast<ColumnNumber>(found) + 1;
  memo.at.insert(column);
  memo.known_to = column + 1;
  return column;
}

void PhraseSearch::Blank(std::string& line,
                         std::span<const std::string_view> texts,
                         ColumnNumber first, ColumnNumber count) {
  line_.Follow(line);
  ++blanks_;
  auto begin = line.begin() + (first - 1);
  if (std::any_of(begin, begin + count, IsBoundChar)) {
    for (CharMemo& memo : chars_) memo.generation = 0;
  }
  std::fill_n(begin, count, ' ');

  ColumnNumber last = first + count - 1;
  for (std::size_t id = 0; id < texts_.size() && id < texts.size(); ++id) {
    TextMemo& memo = texts_[id];
    if (memo.generation != line_.generation()) continue;
    // Only occurrences that overlap the blanked columns can have changed.
    auto length = static_cast<ColumnNumber>(texts[id].size());
    ColumnNumber lo = std::max(first - length + 1, memo.from);
    ColumnNumber hi = std::min(last, memo.known_to - 1);
    if (lo > hi) continue;
    memo.at.erase(memo.at.lower_bound(lo), memo.at.upper_bound(hi));
    for (ColumnNumber column = lo; column <= hi; ++column) {
      if (OccursAt(line, texts[id], column)) memo.at.insert(column);
    }
  }
}

void PhraseSearch::NoteNoneFrom(const std::string& line, std::size_t group,
                                ColumnNumber from) {
  line_.Follow(line);
  if (groups_.size() <= group) groups_.resize(group + 1);
  groups_[group] = GroupMemo{line_.generation(), blanks_, from};
}

bool PhraseSearch::NoneFrom(const std::string& line, std::size_t group,
                            ColumnNumber from) {
  line_.Follow(line);
  if (group >= groups_.size()) return false;
  const GroupMemo& memo = groups_[group];
  return memo.generation == line_.generation() && memo.blanks == blanks_ &&
         from >= memo.from;
}

}  // namespace srcmap
