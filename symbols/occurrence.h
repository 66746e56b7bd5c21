// Where the line scan found the names of one line, for the reports that
// show names where they stand and for the line-number checks.
#ifndef SRCMAP_SYMBOLS_OCCURRENCE_H_
#define SRCMAP_SYMBOLS_OCCURRENCE_H_

#include <cstdint>
#include <vector>

#include "symbols/symbol_name.h"

namespace srcmap {

// One name the scan records (or would record, were /L not given), in the
// order found on the line.
struct Occurrence {
  std::int64_t Column = 0;  // first column of the text as written
  std::int64_t Length = 0;  // its columns; a joined phrase: its first word
  SymbolName Name{};        // as recorded
  std::uint8_t Kind = 0;    // SymbolKind of this occurrence
  int Record = 0;           // its record in the table, 0 when it has none
  bool StartsLine = false;  // the label that starts its line, not a reference
};

using LineOccurrences = std::vector<Occurrence>;

}  // namespace srcmap

#endif  // SRCMAP_SYMBOLS_OCCURRENCE_H_
