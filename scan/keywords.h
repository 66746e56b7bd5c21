// The BASIC vocabulary: the single-word keywords and metacommands, and the
// multi-word keywords that are joined from a head word and a continuation
// found further along the statement.
#ifndef SRCMAP_SCAN_KEYWORDS_H_
#define SRCMAP_SCAN_KEYWORDS_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "scan/scan_state.h"
#include "symbols/symbol_table.h"

namespace srcmap {

// Every keyword, each entry enclosed in "/", in ascending order of first
// character.
extern const std::string_view KeywordList;

// Builds the joined phrase table. Called once by the run driver before the
// first line is scanned; lookups also build it on first use.
void PreparePhraseTable();

// The joined phrase table: per head "/HEAD/" followed by its quoted,
// bracketed continuation list, e.g. /CALL/"[ ABSOLUTE| INTERRUPT|]".
const std::string& PhraseTableText();

// True when `token` (trailing spaces ignored, compared in upper case) is a
// whole entry of the KeywordList; then `token` becomes its upper-case form.
// Otherwise `token` is left as it was.
bool LookupKeyword(SymbolName& token);

// The continuations of the phrase head `head` (upper case, no padding), each
// with its leading space, in the order they are tried; empty when `head`
// heads no phrase.
std::span<const std::string_view> LookupPhrase(std::string_view head);

// Column of the first double quote, apostrophe or ":" at or after `pos`;
// LineLen when there is none. A continuation must start before it. This and
// FindContinuation search the line afresh; CheckPhrase gets the same answers
// from the line's PhraseSearch.
std::int32_t StatementBound(const ScanState& state, std::int32_t pos);

// Column of the first occurrence of `text` in the line at or after column
// `from` (a plain, case-sensitive search), or 0 when there is none.
std::int32_t FindContinuation(const ScanState& state, std::string_view text,
                              std::int32_t from);

// Called for every word, `pos` its first column and `tail` the column just
// past it. When the word heads a phrase, upper-cases Token and, when a
// continuation stands in the same statement, joins it to Token, turns
// IsKeyword on, sets ContinuationMark to its column and blanks it in the
// line (all but " FN", which leaves the function name to be scanned).
void CheckPhrase(ScanState& state, std::int32_t pos, std::int32_t tail);

}  // namespace srcmap

#endif  // SRCMAP_SCAN_KEYWORDS_H_
