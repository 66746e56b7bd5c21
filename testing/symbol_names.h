// Names in their 40-character form, for tests that fill a symbol table.
#ifndef SRCMAP_TESTING_SYMBOL_NAMES_H_
#define SRCMAP_TESTING_SYMBOL_NAMES_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "symbols/ref_runs.h"
#include "symbols/symbol_name.h"
#include "symbols/symbol_node.h"

namespace srcmap::testing {

// A word, left-aligned and padded with spaces.
inline SymbolName Word(std::string_view text) {
  SymbolName name;
  SetWordToken(name, text);
  return name;
}

// A label, right-aligned and padded on the left.
inline SymbolName Label(std::string_view digits) {
  SymbolName name;
  SetLabelToken(name, digits);
  return name;
}

// A label for kLineLabel, a word for any other kind.
inline SymbolName NameOfKind(std::uint8_t kind, std::string_view text) {
  return kind == kLineLabel ? Label(text) : Word(text);
}

// Every occurrence of a reference list, a line as often as its run says.
inline std::vector<LineNumber> EveryLine(RefRuns runs) {
  std::vector<LineNumber> lines;
  for (const RefRun run : runs) lines.insert(lines.end(), run.Count, run.Line);
  return lines;
}

}  // namespace srcmap::testing

#endif  // SRCMAP_TESTING_SYMBOL_NAMES_H_
