// The sorted store of names (identifiers, line labels, keywords), each with
// the lines it occurs on: a height-balanced binary search tree over a pool
// of records, with a hash table in front that finds a name's record. Room
// for the whole capacity is reserved when the table is made, but memory is
// touched only as names arrive.
#ifndef SRCMAP_SYMBOLS_SYMBOL_TABLE_H_
#define SRCMAP_SYMBOLS_SYMBOL_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <span>
#include <vector>

#include "platform/counts.h"
#include "platform/status.h"
#include "symbols/name_hash.h"
#include "symbols/ref_runs.h"
#include "symbols/symbol_node.h"

namespace srcmap {

// The room of the reference lists. Most names occur on few lines: the first
// block of a list (and any other block of at most kSmallBlock bytes) is cut
// from the front of a larger one, a bump of a pointer, and is never given
// back on its own: the arena drops them all at once. A list that outgrows
// that takes its room from the heap and gives it back when it grows again,
// so that a name on thousands of lines leaves no trail of abandoned copies
// behind it. (The standard library has the bump and the pool, but not this
// mix of the two.) The arena asks the system for more only as lists fill
// it, so its memory is touched as names arrive.
class RefArena : public std::pmr::memory_resource {
 public:
  static constexpr std::size_t kSmallBlock = 48;

 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    return bytes <= kSmallBlock
               ? small_.allocate(bytes, alignment)
               : std::pmr::new_delete_resource()->allocate(bytes, alignment);
  }
  void do_deallocate(void* block, std::size_t bytes,
                     std::size_t alignment) override {
    if (bytes > kSmallBlock) {
      std::pmr::new_delete_resource()->deallocate(block, bytes, alignment);
    }
  }
  bool do_is_equal(const memory_resource& other) const noexcept override {
    return this == &other;
  }

  std::pmr::monotonic_buffer_resource small_;
};

class SymbolTable {
 public:
  enum class InsertResult { kAdded, kCreated, kTableFull };

  // Room for `capacity` names (1 to 32767), reserved at once; empties the
  // table. Failed, and the table left as it was, when the capacity is out of
  // range or the memory cannot be had.
  Status Create(int capacity);

  // Adds `line` to the references of `name`, creating its record when it is
  // new. kTableFull when the name is new and the table is full: the
  // occurrence is dropped and the caller reports it. `*record` (when given)
  // is the name's record, 0 when the table was full.
  InsertResult InsertSymbol(const SymbolName& name, std::uint8_t kind,
                            LineNumber line, int* record = nullptr);

  // The record of `name`, or 0 when it is not in the table.
  int Find(const SymbolName& name) const {
    return names_.Find(pool_.data(), name);
  }

  // Calls visit(index) for every record in ascending name order, without
  // recursion.
  template <typename Visit>
  void TraverseSymbols(Visit&& visit) const;

  // Record `index`, 1 to NodeCount(), and the lines of its name, a line the
  // name occurs on several times as one run.
  const SymbolNode& Node(int index) const { return pool_[index]; }
  RefRuns RefList(int index) const { return RefRuns(refs_[At(index)]); }
  int NodeCount() const { return node_count_; }
  int capacity() const { return capacity_; }

 private:
  // A tree balanced by height holding 32767 records is at most 21 levels
  // deep (1.44 log2 of the count); paths are kept in arrays of this size.
  static constexpr std::size_t kMaxHeight = 32;

  // Adds `line` to the stored form of a reference list (see RefRuns).
  static void AddLine(std::pmr::vector<LineNumber>& refs, LineNumber line);
  // Hangs the new record `index` in the tree and restores the balance on
  // the path above it.
  void Attach(int index);
  // Recomputes the height of `node` and rotates where its subtrees differ by
  // two levels; returns the record now at the top of the subtree.
  int Rebalance(int node);
  int RotateLeft(int node);
  int RotateRight(int node);
  void Measure(int node);
  int Height(int node) const { return pool_[At(node)].Height; }

  static std::size_t At(int index) { return static_cast<std::size_t>(index); }

  // Record 0 stands for "no record": its links and height stay 0, so that
  // an empty subtree needs no test.
  std::vector<SymbolNode> pool_;
  // Declared before the lists, so that it outlives them.
  std::unique_ptr<RefArena> arena_;
  std::vector<std::pmr::vector<LineNumber>> refs_;  // beside the pool
  NameHash names_;  // finds the record of a name already in the tree
  int capacity_ = 0;
  int root_ = 0;
  int greatest_ = 0;  // the record of the greatest name, 0 when empty
  // The record of the greatest name that starts with a space, or 0.
  int greatest_padded_ = 0;
  int node_count_ = 0;
};

// In-order walk with an explicit stack, at most as deep as the tree.
template <typename Visit>
void SymbolTable::TraverseSymbols(Visit&& visit) const {
  std::array<std::int16_t, kMaxHeight> stack;
  std::size_t top = 0;
  int index = root_;
  while (index != 0 || top > 0) {
    while (index != 0) {
      stack[top++] = static_cast<std::int16_t>(index);
      index = pool_[At(index)].Left;
    }
    index = stack[--top];
    visit(index);
    index = pool_[At(index)].Right;
  }
}

}  // namespace srcmap

#endif  // SRCMAP_SYMBOLS_SYMBOL_TABLE_H_
