// Scans one source line: classifies every token, records names in the
// symbol table and follows $INCLUDE metacommands.
#ifndef SRCMAP_SCAN_LINE_SCAN_H_
#define SRCMAP_SCAN_LINE_SCAN_H_

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/status.h"
#include "scan/scan_state.h"
#include "source/source_reader.h"
#include "symbols/symbol_table.h"

namespace srcmap {

// What the line scan works with for the whole run.
struct LineScanner {
  ScanState State;
  SymbolTable* Symbols = nullptr;
  SourceReader* Source = nullptr;  // for OpenInclude
  Console* Screen = nullptr;       // for "Maximum References Reached"
  bool KeyWords = false;           // /K
  bool ListOnly = false;           // /L: nothing is recorded
};

// Scans `line`, recording names with `line_no`. Fails only when an include
// file cannot be opened for a reason other than not existing.
Status ScanLine(LineScanner& scanner, const std::string& line,
                std::int32_t line_no);

}  // namespace srcmap

#endif  // SRCMAP_SCAN_LINE_SCAN_H_
