// Phrase joining: a word that heads a phrase takes the first of its
// continuations that stands further along the same statement.
#ifndef SRCMAP_SCAN_PHRASE_JOIN_H_
#define SRCMAP_SCAN_PHRASE_JOIN_H_

#include <cstddef>
#include <cstdint>

#include "platform/counts.h"
#include "scan/scan_state.h"

namespace srcmap {

// Called for a word that heads PhraseTable[row], `pos` its first column and
// `tail` the column just past it. Sets Token to the upper-case head and, when
// a continuation stands in the same statement, joins it to Token, turns
// IsKeyword on, sets ContinuationMark to its column and blanks it in the
// line (all but " FN", which leaves the function name to be scanned).
//
// With exact scanning the continuation is found in any case, after any run
// of spaces and tabs, and only as a whole word (FN aside, which the
// function name follows). The joined keyword has one space (PRINT USING);
// ContinuationMark is the column of the space or tab just before the
// continuation, and that column is blanked with it.
template <RuleSet kRules>
void JoinPhrase(ScanState& state, std::size_t row, ColumnNumber pos,
                ColumnNumber tail);

}  // namespace srcmap

#endif  // SRCMAP_SCAN_PHRASE_JOIN_H_
