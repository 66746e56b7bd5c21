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

  // Where the probe for a name starts, as a table of one size saw it.
  struct Hint {
    std::size_t Slot = 0;
    std::size_t Mask = 0;
  };
  // Starts bringing the first slot of the probe for `name` into the cache;
  // returns it for PrefetchRecord and Find.
  Hint PrefetchSlot(const SymbolName& name) const {
    if (slots_.empty()) return Hint{};
    const std::size_t slot = Home(name);
    __builtin_prefetch(&slots_[slot]);
    return Hint{slot, mask_};
  }
  // Starts bringing the record in the slot of `hint` into the cache.
  void PrefetchRecord(const SymbolNode* pool, const Hint& hint) const {
    if (hint.Mask == mask_ && !slots_.empty()) {
      __builtin_prefetch(&pool[slots_[hint.Slot]]);
    }
  }
  // Find, the probe starting where `hint` says unless the table has grown
  // since.
  int Find(const SymbolNode* pool, const SymbolName& name,
           const Hint& hint) const;

  // Adds record `index` of `pool`, whose name is not held yet. Records are
  // added in the order 1, 2, 3 ... and `pool` holds all of them.
  void Add(const SymbolNode* pool, int index);

 private:
  // The slot where the probe for `name` starts.
  std::size_t Home(const SymbolName& name) const;
  // The record holding `name`, probing from `slot`; 0 when there is none.
  int Probe(const SymbolNode* pool, const SymbolName& name,
            std::size_t slot) const;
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
