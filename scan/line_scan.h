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
// file cannot be opened for a reason other than not existing (or memory for
// the reference lists runs out).
Status ScanLine(LineScanner& scanner, const std::string& line,
                std::int32_t line_no);

// Decides what the token just scanned means: records it (unless ListOnly),
// sets LineRefContext for the keywords that take line numbers, and stops
// the scan of the line for DATA and inside comments.
void ClassifyToken(LineScanner& scanner, std::int32_t line_no);

// For the keyword $INCLUDE in a comment: opens the file named between the
// next two apostrophes after `tail`. When it opens, `tail` becomes LineLen
// so that the scan of the line ends.
Status CheckInclude(LineScanner& scanner, std::int32_t& tail);

}  // namespace srcmap

#endif  // SRCMAP_SCAN_LINE_SCAN_H_
