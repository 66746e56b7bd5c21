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
bool ScanToken(ScanState& state, ColumnNumber& pos, ColumnNumber& tail);

// The three scanners ScanToken dispatches to; `pos` is the token's first
// column, `tail` is set as above.
void ScanWord(ScanState& state, ColumnNumber& pos, ColumnNumber& tail);
void ScanNumber(ScanState& state, ColumnNumber& pos, ColumnNumber& tail);
void ScanAmpLiteral(ScanState& state, ColumnNumber& pos, ColumnNumber& tail);

// Upper-cases the letters a-z only.
inline char UpperCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace srcmap

#endif  // SRCMAP_SCAN_SCAN_TOKEN_H_
