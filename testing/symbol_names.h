// Names in their 40-character form, for tests that fill a symbol table.
#ifndef SRCMAP_TESTING_SYMBOL_NAMES_H_
#define SRCMAP_TESTING_SYMBOL_NAMES_H_

#include <cstdint>
#include <string_view>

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

}  // namespace srcmap::testing

#endif  // SRCMAP_TESTING_SYMBOL_NAMES_H_
