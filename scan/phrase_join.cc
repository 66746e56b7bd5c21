#include "scan/phrase_join.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "scan/keywords.h"
#include "scan/scan_token.h"
#include "scan/word_search.h"

namespace srcmap {
namespace {

constexpr std::size_t CountDistinctContinuations() {
  std::array<std::string_view, PhraseTable.size() * kMostContinuations> seen{};
  std::size_t n = 0;
  for (const PhraseRow& row : PhraseTable) {
    for (std::size_t i = 0; i < ContinuationCount(row); ++i) {
      std::string_view text = row.Continuations[i];
      if (std::find(seen.begin(), seen.begin() + n, text) == seen.begin() + n) {
        seen[n++] = text;
      }
    }
  }
  return n;
}

// Every continuation text once, in order of first appearance: the texts the
// line's PhraseSearch remembers occurrences of.
constexpr auto kContinuationTexts = [] {
  std::array<std::string_view, CountDistinctContinuations()> texts{};
  std::size_t n = 0;
  for (const PhraseRow& row : PhraseTable) {
    for (std::size_t i = 0; i < ContinuationCount(row); ++i) {
      std::string_view text = row.Continuations[i];
      if (std::find(texts.begin(), texts.begin() + n, text) ==
          texts.begin() + n) {
        texts[n++] = text;
      }
    }
  }
  return texts;
}();

// Per row, the number of each continuation in kContinuationTexts.
constexpr auto kTextIds = [] {
  std::array<std::array<std::size_t, kMostContinuations>, PhraseTable.size()>
      ids{};
  for (std::size_t row = 0; row < PhraseTable.size(); ++row) {
    const PhraseRow& phrase = PhraseTable[row];
    for (std::size_t i = 0; i < ContinuationCount(phrase); ++i) {
      ids[row][i] = static_cast<std::size_t>(
          std::find(kContinuationTexts.begin(), kContinuationTexts.end(),
                    phrase.Continuations[i]) -
          kContinuationTexts.begin());
    }
  }
  return ids;
}();

// Up to this many columns between a head and its statement bound the
// continuations are looked for directly in that stretch: cheaper than the
// remembered search, and still a bounded amount of work per head.
constexpr std::int32_t kShortStatement = 80;

// The first column from `from` on where `text` starts before column
// `bound`, or 0: a plain search of just that stretch of the line.
ColumnNumber FindBefore(const std::string& line, std::string_view text,
                        ColumnNumber from, ColumnNumber bound) {
  if (bound <= from) return 0;
  const auto start = static_cast<std::size_t>(from - 1);
  // An occurrence starting at column bound - 1 ends text.size() - 1 later.
  const std::size_t length =
      static_cast<std::size_t>(bound - from) - 1 + text.size();
  const std::size_t found =
      std::string_view(line).substr(start, length).find(text);
  return found == std::string_view::npos
             ? 0
             : static_cast<ColumnNumber>(start + found) + 1;
}

// Joins `continuation` to the head of `phrase`: what both rule sets do
// once a continuation is accepted. It stands at column `mark`, its leading
// blank included, over `count` columns. `search` is the rule set's memory
// of the line, which the blanking keeps up to date.
template <typename Search>
void Accept(ScanState& state, Search& search, const PhraseRow& phrase,
            std::string_view continuation, ColumnNumber mark,
            ColumnNumber count) {
  state.ContinuationMark = mark;
  state.IsKeyword = true;
  state.Effect = phrase.Joined;
  if (continuation != " FN") {
    search.Blank(state.Line, kContinuationTexts, mark, count);
  }
  std::string joined(phrase.Head);
  joined += continuation;
  SetWordToken(state.Token, joined);
}

}  // namespace

// Classic scanning gives the same results as searching the line afresh for
// the statement bound and every continuation for every head. A short
// statement is searched directly; a long one through the line's
// PhraseSearch, so that the work per line stays about linear in its length
// however many heads it holds. Exact scanning looks for whole words through
// the line's WordSearch.
template <RuleSet kRules>
void JoinPhrase(ScanState& state, std::size_t row, ColumnNumber pos,
                ColumnNumber tail) {
  const PhraseRow& phrase = PhraseTable[row];
  state.IsKeyword = false;
  bool short_statement = false;
  if constexpr (kRules == RuleSet::kClassic) {
    // A word at column 1 is the first of its line.
    if (pos == 1) state.Search.Reset();
    // A line of thousands of the same head: once none of its continuations
    // is found anywhere further on, the heads after it look no more.
    if (state.Search.NoneFrom(state.Line, row, tail)) {
      SetWordToken(state.Token, phrase.Head);
      return;
    }
  }
  ColumnNumber bound =
      state.Search.StatementBound(state.Line, state.LineLen, pos);
  if constexpr (kRules == RuleSet::kClassic) {
    short_statement = bound - tail <= kShortStatement;
  }
  std::span<const std::string_view> continuations = ContinuationsOf(phrase);
  bool none_further = !short_statement;
  for (std::size_t i = 0; i < continuations.size(); ++i) {
    std::string_view continuation = continuations[i];
    const std::size_t id = kTextIds[row][i];
    // The column of the continuation's leading blank, or 0.
    ColumnNumber mark = 0;
    if constexpr (kRules == RuleSet::kClassic) {
      mark = short_statement
                 ? FindBefore(state.Line, continuation, tail, bound)
                 : state.Search.Find(state.Line, kContinuationTexts, id, tail);
    } else {
      // The word begins after the space or tab that precedes it, and that
      // one stands at or after `tail`.
      ColumnNumber word =
          state.Words.Find(state.Line, kContinuationTexts, id, tail + 1);
      mark = word == 0 ? 0 : word - 1;
    }
    if (mark != 0) none_further = false;
    if (mark != 0 && mark < bound) {
      if constexpr (kRules == RuleSet::kClassic) {
        Accept(state, state.Search, phrase, continuation, mark,
               static_cast<ColumnNumber>(continuation.size()));
      } else {
        // GO TO is longer than GOTO.
        Accept(state, state.Words, phrase, continuation, mark,
               1 + WordLengthAt(state.Line, continuation, mark + 1));
      }
      return;
    }
  }
  if constexpr (kRules == RuleSet::kClassic) {
    if (none_further) state.Search.NoteNoneFrom(state.Line, row, tail);
  }
  SetWordToken(state.Token, phrase.Head);
}

template void JoinPhrase<RuleSet::kClassic>(ScanState&, std::size_t,
                                            ColumnNumber, ColumnNumber);
template void JoinPhrase<RuleSet::kExact>(ScanState&, std::size_t, ColumnNumber,
                                          ColumnNumber);

}  // namespace srcmap
