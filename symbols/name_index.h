// An ordered index over the names of the symbol table's records: it finds a
// name, or the records of its nearest smaller and greater names, in
// logarithmic time whatever order the names arrive in. It is a height-
// balanced tree over links of its own, kept beside the pool, so the table's
// own tree keeps exactly the shape its insertion order gives it.
#ifndef SRCMAP_SYMBOLS_NAME_INDEX_H_
#define SRCMAP_SYMBOLS_NAME_INDEX_H_

#include <cstdint>
#include <vector>

#include "symbols/symbol_node.h"

namespace srcmap {

class NameIndex {
 public:
  // Where a name stands among the names indexed.
  struct Place {
    int Found = 0;    // the record holding the name, 0 = not indexed
    int Smaller = 0;  // otherwise: the record of the greatest smaller name
    int Greater = 0;  // and that of the least greater name (0 = none)
  };

  // Room for records 1 to `capacity`, allocated at once; empties the index.
  // Throws std::bad_alloc when the memory cannot be had.
  void Reserve(int capacity);

  // `pool` is the table's pool of records, indexed as the table indexes it.
  Place Find(const SymbolNode* pool, const SymbolName& name) const;

  // Adds record `index`, whose name is not yet indexed.
  void Add(const SymbolNode* pool, int index);

  // Levels from the root to the deepest record (0 when empty): at most 21
  // for 32767 records, whatever their order.
  int Height() const { return Height(root_); }

 private:
  int Height(int node) const;
  void Measure(int node);
  int RotateLeft(int node);
  int RotateRight(int node);
  // Restores the balance at `node`; returns the root of its subtree.
  int Rebalance(int node);

  std::vector<std::int16_t> left_;
  std::vector<std::int16_t> right_;
  std::vector<std::int8_t> height_;
  int root_ = 0;
};

}  // namespace srcmap

#endif  // SRCMAP_SYMBOLS_NAME_INDEX_H_
