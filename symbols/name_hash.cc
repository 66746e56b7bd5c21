#include "symbols/name_hash.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace srcmap {
namespace {

// Slots to start with: a small program touches no more than this.
constexpr std::size_t kFirstSlots = 64;

std::size_t At(int index) { return static_cast<std::size_t>(index); }

}  // namespace

// The standard library has no open-addressing table: std::unordered_map
// would allocate a node per name and copy every name into it, where this
// one keeps 32-bit record indices in one array and compares against the
// names already in the pool.
void NameHash::Reserve(int capacity) {
  // At most half the slots are in use, so that a probe ends soon.
  std::size_t most = std::max(std::bit_ceil(2 * At(capacity)), kFirstSlots);
  std::vector<std::int32_t> slots;
  slots.reserve(most);
  slots.assign(kFirstSlots, 0);
  slots_.swap(slots);
  mask_ = kFirstSlots - 1;
  shift_ = 64 - std::bit_width(mask_);
  count_ = 0;
}

// std::hash over a string_view is an out-of-line hash of any number of
// bytes; a name is always five 8-byte words. Each word is multiplied by a
// constant of its own, the five products independent of each other, so
// that the hash is ready a multiplication's time after the name is: the
// look-up waits on it for every word scanned. The top bits of each product
// depend on every bit of its word, so the top bits of their sum pick the
// slot.
std::size_t NameHash::Home(const SymbolName& name) const {
  static_assert(kNameLength == 40);
  static constexpr std::uint64_t kFactors[5] = {
      0x9E3779B97F4A7C15u, 0xC2B2AE3D27D4EB4Fu, 0x165667B19E3779F9u,
      0xD6E8FEB86659FD93u, 0xFF51AFD7ED558CCDu};
  std::uint64_t hash = 0;
  for (std::size_t at = 0; at < 5; ++at) {
    std::uint64_t word;
    std::memcpy(&word, name.data() + 8 * at, sizeof word);
    hash += word * kFactors[at];
  }
  return static_cast<std::size_t>(hash >> shift_);
}

int NameHash::Find(const SymbolNode* pool, const SymbolName& name) const {
  if (slots_.empty()) return 0;
  return Probe(pool, name, Home(name));
}

int NameHash::Find(const SymbolNode* pool, const SymbolName& name,
                   const Hint& hint) const {
  if (slots_.empty()) return 0;
  return Probe(pool, name, hint.Mask == mask_ ? hint.Slot : Home(name));
}

int NameHash::Probe(const SymbolNode* pool, const SymbolName& name,
                    std::size_t slot) const {
  for (;; slot = (slot + 1) & mask_) {
    int index = slots_[slot];
    // Only equality matters here: a comparison of the 40 bytes that the
    // compiler does inline, where the order takes a call.
    if (index == 0 ||
        std::memcmp(pool[index].Name.data(), name.data(), name.size()) == 0) {
      return index;
    }
  }
}

void NameHash::Add(const SymbolNode* pool, int index) {
  if (2 * At(count_ + 1) > slots_.size()) Grow(pool);
  Place(pool, index);
  ++count_;
}

void NameHash::Place(const SymbolNode* pool, int index) {
  std::size_t slot = Home(pool[index].Name);
  while (slots_[slot] != 0) slot = (slot + 1) & mask_;
  slots_[slot] = static_cast<std::int32_t>(index);
}

// Within the room reserved the slots stay where they are, so the records
// are placed again from the pool rather than moved from an old array.
void NameHash::Grow(const SymbolNode* pool) {
  const std::size_t size = 2 * slots_.size();
  slots_.assign(size, 0);
  mask_ = size - 1;
  shift_ = 64 - std::bit_width(mask_);
  for (int index = 1; index <= count_; ++index) Place(pool, index);
}

}  // namespace srcmap
