/*
 * Keeps record numbers in a height-balanced search tree ordered by CompareNames. Links and heights
 * sit in three vectors indexed by record, while the names are read from the caller's pool. Reserve
 * must come first, since it sizes the vectors; Add then hangs a record as a leaf and rebalances up
 * to the root, and Find only walks down. Record 0 stands for an empty link.
 */
#include "symbols/name_index.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "symbols/symbol_node.h"

namespace srcmap {
namespace {

// A height-balanced tree of 32767 records is at most 22 levels deep
// (1.44 log2 of the count); the path kept while adding has room to spare.
constexpr std::size_t kMaxDepth = 48;

std::size_t At(int index) { return static_cast<std::size_t>(index); }

}  // namespace

void NameIndex::Reserve(int capacity) {
  // Slot 0 serves the empty link. All three vectors are built before the first swap, so a failed
  // allocation leaves the old index whole.
  std::size_t size = At(capacity) + 1;
  std::vector<std::int16_t> left(size, 0);
  std::vector<std::int16_t> right(size, 0);
  std::vector<std::int8_t> height(size, 0);
  left_.swap(left);
  right_.swap(right);
  height_.swap(height);
  root_ = 0;
}

NameIndex::Place NameIndex::Find(const SymbolNode* pool,
                                 const SymbolName& name) const {
  Place place;
  int node = root_;
  while (node != 0) {
    int c = CompareNames(name, pool[node].Name);
    if (c == 0) {
      place.Found = node;
      return place;
    }
    // The last left turn leaves the least greater name, the last right turn the greatest smaller.
    // Once the name is found, these are just bounds met on the way, not necessarily its
    // neighbours.
    if (c < 0) {
      place.Greater = node;
      node = left_[At(node)];
    } else {
      place.Smaller = node;
      node = right_[At(node)];
    }
  }
  return place;
}

void NameIndex::Add(const SymbolNode* pool, int index) {
  left_[At(index)] = 0;
  right_[At(index)] = 0;
  height_[At(index)] = 1;
  if (root_ == 0) {
    root_ = index;
    return;
  }
  // The path from the root down to the new leaf, and the side taken at each
  // step, so that the balance can be restored on the way back up.
  std::array<int, kMaxDepth> path;
  std::array<bool, kMaxDepth> went_right;
  std::size_t depth = 0;
  for (int node = root_; node != 0; ++depth) {
    bool right = CompareNames(pool[index].Name, pool[node].Name) > 0;
    path[depth] = node;
    went_right[depth] = right;
    node = right ? right_[At(node)] : left_[At(node)];
  }
  std::int16_t new_leaf = static_cast<std::int16_t>(index);
  int parent = path[depth - 1];
  (went_right[depth - 1] ? right_ : left_)[At(parent)] = new_leaf;
  // Works upwards because a height depends on those below it; a rotation may change a subtree's
  // top, so the result is linked in again.
  while (depth > 0) {
    --depth;
    auto subtree = static_cast<std::int16_t>(Rebalance(path[depth]));
    if (depth == 0) {
      root_ = subtree;
    } else {
      int above = path[depth - 1];
      (went_right[depth - 1] ? right_ : left_)[At(above)] = subtree;
    }
  }
}

int NameIndex::Height(int node) const {
  return node == 0 ? 0 : height_[At(node)];
}

void NameIndex::Measure(int node) {
  height_[At(node)] = static_cast<std::int8_t>(
      1 + std::max(Height(left_[At(node)]), Height(right_[At(node)])));
}

int NameIndex::RotateLeft(int node) {
  int up = right_[At(node)];
  right_[At(node)] = left_[At(up)];
  left_[At(up)] = static_cast<std::int16_t>(node);
  // The old top now hangs below the new one, so its height must be settled first.
  Measure(node);
  Measure(up);
  return up;
}

int NameIndex::RotateRight(int node) {
  int up = left_[At(node)];
  left_[At(node)] = right_[At(up)];
  right_[At(up)] = static_cast<std::int16_t>(node);
  Measure(node);
  Measure(up);
  return up;
}

int NameIndex::Rebalance(int node) {
  Measure(node);
  int left = left_[At(node)];
  int right = right_[At(node)];
  int balance = Height(left) - Height(right);
  if (balance > 1) {
    if (Height(left_[At(left)]) < Height(right_[At(left)])) {
      left_[At(node)] = static_cast<std::int16_t>(RotateLeft(left));
    }
    return RotateRight(node);
  }
  if (balance < -1) {
    // A child leaning inwards is turned first. With A, C, B added as records 1, 2, 3, record 1 has
    // balance -2 and C leans left: B rises over C, then over A, leaving 3 above 1 and 2.
    if (Height(right_[At(right)]) < Height(left_[At(right)])) {
      right_[At(node)] = static_cast<std::int16_t>(RotateRight(right));
    }
    return RotateLeft(node);
  }
  return node;
}

}  // namespace srcmap
