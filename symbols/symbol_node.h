// The record of the symbol table: one name, its kind and where the table
// keeps its reference list.
#ifndef SRCMAP_SYMBOLS_SYMBOL_NODE_H_
#define SRCMAP_SYMBOLS_SYMBOL_NODE_H_

#include <cstdint>

#include "platform/counts.h"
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

// One cache line: a name found through its hash is confirmed, and its line
// added, within the line the probe has already brought in.
struct alignas(64) SymbolNode {
  SymbolName Name;
  std::uint8_t Kind = 0;  // SymbolKind when first recorded
  // The reference list in its packed form (see RefRuns), owned by the
  // table: RefSize() bytes in room for 2 ** RefRoomLog2.
  std::uint8_t RefRoomLog2 = 0;
  // The list ends in a count entry, which the next occurrence on its last
  // line adds to.
  bool RefEndsInCount = false;
  std::uint8_t RefSizeHigh = 0;  // bits 32 to 39 of the size
  std::uint32_t RefSizeLow = 0;
  LineNumber LastLine = 0;  // the list's last line
  std::uint8_t* Refs = nullptr;

  std::uint64_t RefSize() const {
    return std::uint64_t{RefSizeHigh} << 32 | RefSizeLow;
  }
  void SetRefSize(std::uint64_t size) {
    RefSizeHigh = static_cast<std::uint8_t>(size >> 32);
    RefSizeLow = static_cast<std::uint32_t>(size);
  }
};
static_assert(sizeof(SymbolNode) == 64);

}  // namespace srcmap

#endif  // SRCMAP_SYMBOLS_SYMBOL_NODE_H_
