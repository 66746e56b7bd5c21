// The sorted store of names (identifiers, line labels, keywords), each with
// the lines it occurs on: an unbalanced binary search tree over a pool of
// records allocated once for the table's capacity. A balanced index beside
// it finds where each name goes, so names met in sorted order (which chain
// the tree) cost no more to insert than any others.
#ifndef SRCMAP_SYMBOLS_SYMBOL_TABLE_H_
#define SRCMAP_SYMBOLS_SYMBOL_TABLE_H_

#include <cstdint>
#include <vector>

#include "platform/status.h"
#include "symbols/name_index.h"
#include "symbols/symbol_node.h"

namespace srcmap {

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
  // The empty link of the pool's tree where a name not in the table, lying
  // between the records `smaller` and `greater` (0 = none), is attached:
  // null for the root of an empty tree.
  std::int16_t* LinkBetween(int smaller, int greater);

  // Takes the next record for `name` and stores its index in `link` (the
  // root when null). kTableFull when every record is in use.
  InsertResult NewSymbol(std::int16_t* link, const SymbolName& name,
                         std::uint8_t kind, std::int32_t line);

  std::vector<SymbolNode> pool_;                 // index 0 unused
  std::vector<std::vector<std::int32_t>> refs_;  // beside the pool
  NameIndex index_;  // finds a name's record or place in the pool's tree
  mutable std::vector<std::int16_t> stack_;  // for the walk
  int capacity_ = 0;
  int Root_ = 0;
  int NodeCount_ = 0;
};

// In-order walk with an explicit stack: a chain as long as the table needs
// as many pending entries as the table holds records.
template <typename Visit>
void SymbolTable::TraverseSymbols(Visit&& visit) const {
  int top = 0;
  int index = Root_;
  while (index != 0 || top > 0) {
    while (index != 0) {
      stack_[static_cast<std::size_t>(top++)] =
          static_cast<std::int16_t>(index);
      index = pool_[static_cast<std::size_t>(index)].Left;
    }
    index = stack_[static_cast<std::size_t>(--top)];
    visit(index);
    index = pool_[static_cast<std::size_t>(index)].Right;
  }
}

}  // namespace srcmap

#endif  // SRCMAP_SYMBOLS_SYMBOL_TABLE_H_
