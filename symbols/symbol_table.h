// The store of names (identifiers, line labels, keywords), each with the
// lines it occurs on: a pool of records that a hash table finds by name,
// put in name order once, when the names are first walked. Room for the
// whole capacity is reserved when the table is made, but memory is touched
// only as names arrive.
#ifndef SRCMAP_SYMBOLS_SYMBOL_TABLE_H_
#define SRCMAP_SYMBOLS_SYMBOL_TABLE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "platform/counts.h"
#include "platform/status.h"
#include "symbols/name_hash.h"
#include "symbols/ref_runs.h"
#include "symbols/symbol_node.h"

namespace srcmap {

class SymbolTable {
 public:
  enum class InsertResult { kAdded, kCreated, kTableFull };

  SymbolTable() = default;
  SymbolTable(const SymbolTable&) = delete;
  SymbolTable& operator=(const SymbolTable&) = delete;
  ~SymbolTable() { ReleaseLists(); }

  // Room for `capacity` names (1 to 32767), reserved at once; empties the
  // table. With `grows`, the capacity is only a first size: the table takes
  // every new name, as long as memory lasts. Failed, and the table left as
  // it was, when the capacity is out of range or the memory cannot be had.
  Status Create(int capacity, bool grows = false);

  // Adds `line` (from 1, never below the name's last line) to the
  // references of `name`, creating its record when it is new. kTableFull
  // when the name is new and the table is full: the occurrence is dropped
  // and the caller reports it. `*record` (when given) is the name's record,
  // 0 when the table was full. `*known` (when given) is a record the caller
  // kept for this name, 0 for none yet: it is tried before the name is
  // hashed, and set to the name's record. `times` occurrences on the line
  // are added at once (a full table drops them all). `hint` (when given) is
  // PrefetchName's answer for the name.
  InsertResult InsertSymbol(const SymbolName& name, std::uint8_t kind,
                            LineNumber line, std::int32_t* record = nullptr,
                            std::int32_t* known = nullptr,
                            std::int64_t times = 1,
                            const NameHash::Hint* hint = nullptr) {
    // The name just recorded comes again often (X = X + 1, or a line of
    // one name repeated): it is compared first, which costs less than its
    // hash.
    std::int32_t found = last_;
    if (found == 0 || !Holds(found, name)) {
      if (known != nullptr && *known != 0 && *known <= node_count_ &&
          Holds(*known, name)) {
        found = *known;
      } else {
        found = hint != nullptr ? names_.Find(pool_.data(), name, *hint)
                                : names_.Find(pool_.data(), name);
        if (found == 0) {
          const InsertResult added = AddSymbol(name, kind, line, &found);
          if (record != nullptr) *record = found;
          if (known != nullptr) *known = found;
          if (found != 0 && times > 1) {
            AddRepeats(pool_[At(found)], static_cast<std::uint64_t>(times - 1));
          }
          return added;
        }
        if (known != nullptr) *known = found;
      }
      last_ = found;
    }
    if (record != nullptr) *record = found;
    AddLine(pool_[At(found)], line, times);
    return InsertResult::kAdded;
  }

  // Start bringing what InsertSymbol(name) reads into the cache, in two
  // steps: PrefetchName, then (a while later) PrefetchRecord with its
  // answer.
  NameHash::Hint PrefetchName(const SymbolName& name) const {
    return names_.PrefetchSlot(name);
  }
  void PrefetchRecord(const NameHash::Hint& hint) const {
    names_.PrefetchRecord(pool_.data(), hint);
  }
  // How many more names the table takes before it is full; the most a
  // count can hold for a table that grows.
  std::int64_t RoomLeft() const {
    return grows_ ? INT64_MAX : std::int64_t{capacity_} - node_count_;
  }

  // The record of `name`, or 0 when it is not in the table.
  std::int32_t Find(const SymbolName& name) const {
    return names_.Find(pool_.data(), name);
  }

  // Calls visit(index) for every record in ascending name order.
  template <typename Visit>
  void TraverseSymbols(Visit&& visit) const {
    for (const std::int32_t index : SortedRecords()) visit(index);
  }

  // Record `index`, 1 to NodeCount(), and the lines of its name, a line the
  // name occurs on several times as one run.
  const SymbolNode& Node(int index) const { return pool_[At(index)]; }
  RefRuns RefList(int index) const {
    const SymbolNode& node = pool_[At(index)];
    return RefRuns(std::span<const std::uint8_t>(
                       node.Refs, static_cast<std::size_t>(node.RefSize())),
                   node.LastLine);
  }
  std::int32_t NodeCount() const { return node_count_; }

 private:
  // InsertSymbol for a name not in the table.
  InsertResult AddSymbol(const SymbolName& name, std::uint8_t kind,
                         LineNumber line, std::int32_t* record);
  // The records in name order, sorted when first asked for after a name
  // was added.
  const std::vector<std::int32_t>& SortedRecords() const;
  // Whether record `index` holds `name`.
  bool Holds(std::int32_t index, const SymbolName& name) const {
    return std::memcmp(pool_[At(index)].Name.data(), name.data(),
                       name.size()) == 0;
  }
  // Adds `line` to the packed list of `node` (see RefRuns). A line equal to
  // the list's last one is counted, not stored again: a name repeated all
  // over one long line then costs no memory per occurrence.
  void AddLine(SymbolNode& node, LineNumber line, std::int64_t times = 1) {
    if (line != node.LastLine) {
      const auto distance = static_cast<std::uint64_t>(line - node.LastLine);
      std::uint8_t* const at = MakeRoom(node, packed_refs::LineBytes(distance));
      node.SetRefSize(node.RefSize() + packed_refs::PutLine(at, distance));
      node.LastLine = line;
      node.RefEndsInCount = false;
      if (--times == 0) return;
    }
    AddRepeats(node, static_cast<std::uint64_t>(times));
  }
  // Adds `more` occurrences on the list's last line to its count entries.
  void AddRepeats(SymbolNode& node, std::uint64_t more) {
    while (more != 0) {
      if (node.RefEndsInCount) {
        std::uint8_t* const count =
            node.Refs + node.RefSize() - packed_refs::kCountBytes;
        const std::uint32_t held = packed_refs::CountAt(count);
        const auto added = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(more, UINT32_MAX - held));
        if (added != 0) {
          packed_refs::PutCount(count, held + added);
          more -= added;
          continue;
        }
      }
      packed_refs::PutCount(MakeRoom(node, packed_refs::kCountBytes), 0);
      node.SetRefSize(node.RefSize() + packed_refs::kCountBytes);
      node.RefEndsInCount = true;
    }
  }
  // Where `bytes` more bytes of the list of `node` go, making room when the
  // list lacks it.
  std::uint8_t* MakeRoom(SymbolNode& node, std::size_t bytes) {
    const std::uint64_t size = node.RefSize();
    if (size + bytes > std::uint64_t{1} << node.RefRoomLog2) Grow(node);
    return node.Refs + size;
  }
  void Grow(SymbolNode& node);
  // A block of 2 ** room_log2 bytes, and the block given back.
  std::uint8_t* AllocateList(int room_log2);
  void ReleaseList(std::uint8_t* list, int room_log2);
  // Gives back the blocks of every list on the heap.
  void ReleaseLists();

  static std::size_t At(int index) { return static_cast<std::size_t>(index); }

  // Record 0 stands for "no record".
  std::vector<SymbolNode> pool_;
  // The small blocks of the reference lists, never given back on their
  // own: most names occur on few lines, and their first block is a bump of
  // a pointer. A list that outgrows that takes its room from the heap.
  // A bump arena: blocks that double in size, never given back one by one.
  class SmallLists {
   public:
    std::uint8_t* Allocate(std::size_t bytes) {
      if (static_cast<std::size_t>(end_ - next_) < bytes) NewBlock(bytes);
      std::uint8_t* const block = next_;
      next_ += bytes;
      return block;
    }

   private:
    void NewBlock(std::size_t bytes);
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
    std::size_t block_size_ = 4096;
    std::uint8_t* next_ = nullptr;
    std::uint8_t* end_ = nullptr;
  };
  std::unique_ptr<SmallLists> small_lists_;
  NameHash names_;
  // The records whose lists have moved to the heap.
  std::vector<std::int32_t> heap_lists_;
  mutable std::vector<std::int32_t> sorted_;
  mutable bool sorted_valid_ = true;
  std::int32_t capacity_ = 0;
  bool grows_ = false;
  std::int32_t node_count_ = 0;
  // The record last recorded to; 0 before the first.
  std::int32_t last_ = 0;
};

}  // namespace srcmap

#endif  // SRCMAP_SYMBOLS_SYMBOL_TABLE_H_
