// The sorted store of names (identifiers, line labels, keywords), each with
// the lines it occurs on: an unbalanced binary search tree over a pool of
// records allocated once for the table's capacity.
#ifndef SRCMAP_SYMBOLS_SYMBOL_TABLE_H_
#define SRCMAP_SYMBOLS_SYMBOL_TABLE_H_

#include <array>
#include <cstdint>
#include <vector>

#include "platform/status.h"

namespace srcmap {

inline constexpr int kNameLength = 40;
// A name in its 40-character form: words left-aligned and padded with
// spaces on the right, labels right-aligned and padded on the left.
using SymbolName = std::array<char, kNameLength>;

// The high four bits mark a keyword, the low four are the token kind.
enum SymbolKind : std::uint8_t {
  kIdentifier = 0x01,
  kLineLabel = 0x03,
  kKeyword = 0xF1,
};

struct SymbolNode {
  std::int16_t Left;   // record of the smaller names, 0 = none
  std::int16_t Right;  // record of the greater names, 0 = none
  std::uint8_t Kind;   // SymbolKind when first recorded
  SymbolName Name;
};

// Character-code order over the whole 40-character form.
int CompareNames(const SymbolName& a, const SymbolName& b);

class SymbolTable {
 public:
  enum class InsertResult { kAdded, kCreated, kTableFull };

  // Room for `capacity` names (1 to 32767), allocated at once. Failed when
  // the memory cannot be had.
  Status Create(int capacity);

  // Adds `line` to the references of `name`, creating its record when it is
  // new. kTableFull when the name is new and the table is full: the
  // occurrence is dropped and the caller reports it.
  InsertResult InsertSymbol(const SymbolName& name, std::uint8_t kind,
                            std::int32_t line);

  // Calls visit(index) for every record in ascending name order, without
  // recursion.
  template <typename Visit>
  void TraverseSymbols(Visit&& visit) const;

  const SymbolNode& Node(int index) const { return pool_[index]; }
  const std::vector<std::int32_t>& RefList(int index) const {
    return refs_[index];
  }
  int NodeCount() const { return NodeCount_; }
  int capacity() const { return capacity_; }

 private:
  std::vector<SymbolNode> pool_;               // index 0 unused
  std::vector<std::vector<std::int32_t>> refs_;  // beside the pool
  mutable std::vector<std::int16_t> stack_;   // for the walk
  int capacity_ = 0;
  int Root_ = 0;
  int NodeCount_ = 0;
};

}  // namespace srcmap

#endif  // SRCMAP_SYMBOLS_SYMBOL_TABLE_H_
