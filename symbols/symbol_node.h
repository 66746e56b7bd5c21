// The record of the symbol table: one name, its kind and its tree links.
#ifndef SRCMAP_SYMBOLS_SYMBOL_NODE_H_
#define SRCMAP_SYMBOLS_SYMBOL_NODE_H_

#include <cstdint>

#include "symbols/symbol_name.h"

namespace srcmap {

// The high four bits mark a keyword, the low four are the token kind.
enum SymbolKind : std::uint8_t {
  kIdentifier = 0x01,
  kLineLabel = 0x03,
  kKeyword = 0xF1,
};

// The two questions asked of a recorded kind; nothing else reads its bits.
constexpr bool IsKeywordKind(std::uint8_t kind) { return (kind & 0xF0) != 0; }
constexpr bool IsLabelKind(std::uint8_t kind) {
  return (kind & 0x0F) == kLineLabel;
}

// Aligned to 8, so that every record of the pool starts on an 8-byte
// boundary.
struct alignas(8) SymbolNode {
  std::int32_t Left;   // record of the smaller names, 0 = none
  std::int32_t Right;  // record of the greater names, 0 = none
  std::uint8_t Kind;   // SymbolKind when first recorded
  std::int8_t Height;  // levels of the subtree this record heads (1 = leaf)
  SymbolName Name;
};

}  // namespace srcmap

#endif  // SRCMAP_SYMBOLS_SYMBOL_NODE_H_
