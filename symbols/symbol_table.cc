#include "symbols/symbol_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>

namespace srcmap {
namespace {

constexpr int kMaxCapacity = 32767;

// A new list has room for 16 bytes (a dozen lines close together); lists of
// up to 64 bytes are cut from the table's bump arena, longer ones come from
// the heap. A list's size has 40 bits.
constexpr int kFirstRoomLog2 = 4;
constexpr int kSmallRoomLog2 = 6;
constexpr int kMostRoomLog2 = 40;

std::size_t Room(int room_log2) { return std::size_t{1} << room_log2; }

// A record's place in the sort, with a key that orders most pairs without
// reading the names. A key is made for every name at once: packed, each
// takes 12 bytes instead of 16.
#pragma pack(push, 4)
struct SortKey {
  std::uint64_t key;
  std::int32_t index;
};
#pragma pack(pop)
static_assert(sizeof(SortKey) == 12);

// A label of at most 15 digits, right-aligned: its digit count, then its
// digits four bits each from the top, which orders such labels as their
// names order (fewer digits first, then digit by digit).
bool ShortLabelKey(const SymbolName& name, std::uint64_t* key) {
  if (name[0] != ' ') return false;
  // The padding passed eight bytes at a time, then byte by byte.
  constexpr std::uint64_t kEightSpaces = 0x2020202020202020u;
  std::size_t first = 0;
  std::uint64_t word;
  while (first + sizeof word <= name.size() &&
         (std::memcpy(&word, name.data() + first, sizeof word),
          word == kEightSpaces)) {
    first += sizeof word;
  }
  while (first < name.size() && name[first] == ' ') ++first;
  const std::size_t length = name.size() - first;
  if (length == 0 || length > 15) return false;
  std::uint64_t digits = length;
  for (std::size_t at = first; at < name.size(); ++at) {
    const auto digit = static_cast<unsigned char>(name[at] - '0');
    if (digit > 9) return false;
    digits = digits << 4 | digit;
  }
  *key = digits << (4 * (15 - length));
  return true;
}

// `*exact` is set for a label of at most 15 digits, whose key orders it
// among such labels. Otherwise the key is the name's first eight bytes, in
// the order of their bytes.
SortKey KeyOf(const SymbolName& name, std::int32_t index, bool* exact) {
  std::uint64_t key = 0;
  *exact = ShortLabelKey(name, &key);
  if (*exact) return SortKey{key, index};
  std::memcpy(&key, name.data(), sizeof key);
  if constexpr (std::endian::native == std::endian::little) {
    key = __builtin_bswap64(key);
  }
  return SortKey{key, index};
}

}  // namespace

// The vectors are reserved, not filled: a large block comes from the system
// as pages that are mapped only when first written, so the capacity costs
// little until names arrive, and reserving fails here, not mid-run, when
// the room cannot be had. Within the reserve no insertion reallocates.
Status SymbolTable::Create(int capacity, bool grows) {
  if (capacity < 1 || capacity > kMaxCapacity) {
    return Status::Failed("Cannot make a symbol table for " +
                          std::to_string(capacity) + " names (1 to " +
                          std::to_string(kMaxCapacity) + ")");
  }
  try {
    std::vector<SymbolNode> pool;
    pool.reserve(At(capacity) + 1);
    SymbolNode none{};
    none.Name.fill(' ');
    pool.push_back(none);
    auto small_lists = std::make_unique<SmallLists>();
    std::vector<std::int32_t> sorted;
    sorted.reserve(At(capacity));
    names_.Reserve(capacity);
    // Nothing below throws: the old lists go before their arena does.
    ReleaseLists();
    pool_.swap(pool);
    small_lists_.swap(small_lists);
    sorted_.swap(sorted);
  } catch (const std::bad_alloc&) {
    // Nothing was swapped in yet: the table is as it was.
    return Status::Failed("Not enough memory for a symbol table of " +
                          std::to_string(capacity) + " names");
  }
  capacity_ = capacity;
  grows_ = grows;
  node_count_ = 0;
  last_ = 0;
  sorted_valid_ = true;
  return Status::Ok();
}

SymbolTable::InsertResult SymbolTable::AddSymbol(const SymbolName& name,
                                                 std::uint8_t kind,
                                                 LineNumber line,
                                                 std::int32_t* record) {
  if (record != nullptr) *record = 0;
  if (node_count_ >= capacity_ && !grows_) return InsertResult::kTableFull;
  if (node_count_ == std::numeric_limits<std::int32_t>::max()) {
    return InsertResult::kTableFull;
  }
  // The only allocations of a table within its capacity come first, so
  // that a failure leaves the table as it was; the push below stays within
  // the reserve. A growing table past it makes room first.
  if (pool_.size() == pool_.capacity()) pool_.reserve(2 * pool_.size());
  SymbolNode node{};
  node.Refs = AllocateList(kFirstRoomLog2);
  node.RefRoomLog2 = kFirstRoomLog2;
  node.SetRefSize(
      packed_refs::PutLine(node.Refs, static_cast<std::uint64_t>(line)));
  node.LastLine = line;
  node.Name = name;
  node.Kind = kind;
  pool_.push_back(node);
  const std::int32_t index = ++node_count_;
  names_.Add(pool_.data(), index);
  last_ = index;
  sorted_valid_ = false;
  if (record != nullptr) *record = index;
  return InsertResult::kCreated;
}

// Doubles the room of a full list.
void SymbolTable::Grow(SymbolNode& node) {
  const int room_log2 = node.RefRoomLog2 + 1;
  if (room_log2 > kMostRoomLog2) throw std::bad_alloc();
  // Noted before the list moves to the heap: ReleaseList leaves a list of
  // the arena alone should the allocation below fail.
  if (room_log2 == kSmallRoomLog2 + 1) {
    heap_lists_.push_back(static_cast<std::int32_t>(&node - pool_.data()));
  }
  std::uint8_t* const grown = AllocateList(room_log2);
  std::memcpy(grown, node.Refs, static_cast<std::size_t>(node.RefSize()));
  ReleaseList(node.Refs, node.RefRoomLog2);
  node.Refs = grown;
  node.RefRoomLog2 = static_cast<std::uint8_t>(room_log2);
}

std::uint8_t* SymbolTable::AllocateList(int room_log2) {
  const std::size_t bytes = Room(room_log2);
  void* block = room_log2 <= kSmallRoomLog2 ? small_lists_->Allocate(bytes)
                                            : ::operator new(bytes);
  return static_cast<std::uint8_t*>(block);
}

// Blocks of 4 KiB doubling to 1 MiB, so that a small program touches one
// page and a large one makes few blocks. Every list size is a multiple of 8,
// so the lists stay aligned for their counts.
void SymbolTable::SmallLists::NewBlock(std::size_t bytes) {
  const std::size_t size = std::max(block_size_, bytes);
  blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(size));
  next_ = blocks_.back().get();
  end_ = next_ + size;
  block_size_ = std::min<std::size_t>(2 * block_size_, 1 << 20);
}

void SymbolTable::ReleaseList(std::uint8_t* list, int room_log2) {
  if (room_log2 > kSmallRoomLog2) ::operator delete(list);
}

// Only the lists on the heap are given back one by one; the arena's go
// with it.
void SymbolTable::ReleaseLists() {
  for (const std::int32_t index : heap_lists_) {
    SymbolNode& node = pool_[At(index)];
    ReleaseList(node.Refs, node.RefRoomLog2);
    node.Refs = nullptr;
  }
  heap_lists_.clear();
}

// Sorting once costs less than keeping a tree in order while the names
// arrive. Short labels are sorted by their keys alone (and not at all when
// they came in ascending order, as a numbered program's do), the other
// names by their first eight bytes, the names read only where those are
// equal; the two are then merged.
const std::vector<std::int32_t>& SymbolTable::SortedRecords() const {
  if (sorted_valid_) return sorted_;
  // Each reserved for every name, so that neither is copied as it grows:
  // a large reserve is mapped only where it is written.
  std::vector<SortKey> labels;
  std::vector<SortKey> others;
  labels.reserve(At(node_count_));
  others.reserve(At(node_count_));
  for (int index = 1; index <= node_count_; ++index) {
    bool exact = false;
    const SortKey key = KeyOf(pool_[At(index)].Name, index, &exact);
    (exact ? labels : others).push_back(key);
  }
  const SymbolNode* const pool = pool_.data();
  auto by_key = [](const SortKey& a, const SortKey& b) {
    return a.key < b.key;
  };
  if (!std::is_sorted(labels.begin(), labels.end(), by_key)) {
    std::sort(labels.begin(), labels.end(), by_key);
  }
  std::sort(others.begin(), others.end(),
            [pool](const SortKey& a, const SortKey& b) {
              if (a.key != b.key) return a.key < b.key;
              return CompareNames(pool[a.index].Name, pool[b.index].Name) < 0;
            });
  sorted_.clear();
  auto label = labels.begin();
  auto other = others.begin();
  while (label != labels.end() && other != others.end()) {
    // A short label begins with a space: it comes before any name that
    // begins with a greater byte (every word) without a comparison.
    const SymbolName& other_name = pool[other->index].Name;
    const bool label_first =
        other_name[0] > ' ' ||
        CompareNames(pool[label->index].Name, other_name) < 0;
    sorted_.push_back(label_first ? (label++)->index : (other++)->index);
  }
  for (; label != labels.end(); ++label) sorted_.push_back(label->index);
  for (; other != others.end(); ++other) sorted_.push_back(other->index);
  sorted_valid_ = true;
  return sorted_;
}

}  // namespace srcmap
