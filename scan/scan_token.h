// The token scanner: from a given column of the current line it finds the
// next word, possible line-number label or "&" literal, skipping string
// literals and noticing where a comment begins.
#ifndef SRCMAP_SCAN_SCAN_TOKEN_H_
#define SRCMAP_SCAN_SCAN_TOKEN_H_

#include <cstdint>
#include <string_view>

#include "platform/counts.h"
#include "scan/scan_state.h"
#include "symbols/symbol_name.h"
#include "symbols/symbol_table.h"

namespace srcmap {

// Finds the next token at or after column `pos`. On return `pos` is the
// column where the token begins and `tail` is where it ends:
//   word or label           the column just past its last character
//   number refused as label  pos + 1 (it was not taken: no label context)
//   digits refused           the column of the character that ended them
//   "&" literal             the first column past it
//   end of line             pos (and the result is false)
// The caller resumes at tail + 1: the character at `tail` is never examined.
//
// Exact scanning (RuleSet::kExact) reads the tokens as a BASIC interpreter
// does. The results are as above, except:
//   - after every token the scan resumes at `tail`, the character that
//     ended it, so nothing is skipped;
//   - words are made of letters, digits, "_" and !#$%& (no hyphen); one may
//     begin with "_" when a letter or "_" follows, and is then a keyword;
//     a word that begins with GOTO, GOSUB, THEN, ELSE, RESTORE, RETURN or
//     RUN followed by a digit ends before the digit;
//   - the number that begins the line (after spaces and tabs only) is its
//     label, and a number met while LineRefContext is on is a reference,
//     whatever follows either (not one right after "(", spaces aside); any
//     other number is passed over whole, fraction, exponent and type
//     suffix included;
//   - "&" literals are read by their base: &H hex, &O or & octal, &B binary;
//   - in a line that begins with a line number, a word in capitals that
//     reads wholly as a keyword and then keywords, short names and
//     numbers is scanned one piece at a time (FORI is FOR, then I);
//   - GO followed by TO or SUB is the keyword GOTO or GOSUB, `tail` past
//     the second word; OF after a GOTO or GOSUB of the same statement is a
//     keyword that takes line numbers;
//   - "$" and a letter at the start of a statement begin a metacommand:
//     a keyword in upper case ($END IF as two words), after which SkipRest
//     is set.
template <RuleSet kRules = RuleSet::kClassic>
bool ScanToken(ScanState& state, ColumnNumber& pos, ColumnNumber& tail);

// The three scanners ScanToken dispatches to; `pos` is the token's first
// column, `tail` is set as above.
template <RuleSet kRules = RuleSet::kClassic>
void ScanWord(ScanState& state, ColumnNumber& pos, ColumnNumber& tail);
template <RuleSet kRules = RuleSet::kClassic>
void ScanNumber(ScanState& state, ColumnNumber& pos, ColumnNumber& tail);
template <RuleSet kRules = RuleSet::kClassic>
void ScanAmpLiteral(ScanState& state, ColumnNumber& pos, ColumnNumber& tail);

// The column where the scan goes on after the items of a DATA statement
// that begin at column `from`: the next ":" outside a string literal, or
// LineLen + 1 when there is none (an apostrophe among the items is part of
// them).
ColumnNumber SkipDataItems(const ScanState& state, ColumnNumber from);

}  // namespace srcmap

#endif  // SRCMAP_SCAN_SCAN_TOKEN_H_
