// Finds the record holding a name in about one probe: an open-addressing
// hash table of record indices over the symbol table's pool.
#ifndef SRCMAP_SYMBOLS_NAME_HASH_H_
#define SRCMAP_SYMBOLS_NAME_HASH_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "symbols/symbol_node.h"

namespace srcmap {

class NameHash {
 public:
  // Room for records 1 to `capacity`, allocated at once but touched only as
  // records are added: the table starts small and grows inside that room,
  // and beyond it when more records come. Empties the table. Throws
  // std::bad_alloc when the memory cannot be had.
  void Reserve(int capacity);

  // The record of `pool` holding `name`, 0 when there is none.
  int Find(const SymbolNode* pool, const SymbolName& name) const;

  // Starts bringing the first slot of the probe for `name` into the cache;
  // returns it for PrefetchRecord.
  std::size_t PrefetchSlot(const SymbolName& name) const {
    if (slots_.empty()) return 0;
    const std::size_t slot = Home(name);
    __builtin_prefetch(&slots_[slot]);
    return slot;
  }
  // Starts bringing the record in slot `slot` of `pool` into the cache.
  void PrefetchRecord(const SymbolNode* pool, std::size_t slot) const {
    if (slot < slots_.size()) __builtin_prefetch(&pool[slots_[slot]]);
  }

  // Adds record `index` of `pool`, whose name is not held yet. Records are
  // added in the order 1, 2, 3 ... and `pool` holds all of them.
  void Add(const SymbolNode* pool, int index);

 private:
  // The slot where the probe for `name` starts.
  std::size_t Home(const SymbolName& name) const;
  // Puts record `index` into the first empty slot of its probe sequence.
  void Place(const SymbolNode* pool, int index);
  // Doubles the number of slots and places every record again.
  void Grow(const SymbolNode* pool);

  std::vector<std::int32_t> slots_;  // record index, 0 = empty
  std::size_t mask_ = 0;             // slots_.size() - 1, a power of two
  int shift_ = 64;                   // 64 - log2 of slots_.size()
  int count_ = 0;                    // records held
};

}  // namespace srcmap

#endif  // SRCMAP_SYMBOLS_NAME_HASH_H_
