#include "symbols/symbol_table.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

namespace srcmap {
namespace {

constexpr int kMaxCapacity = 32767;

// Lines a new reference list has room for: six spare the first three
// regrowths, and their block is still one the arena cuts by a bump.
constexpr std::size_t kFirstRefs = 6;
static_assert(kFirstRefs * sizeof(LineNumber) <= RefArena::kSmallBlock);

}  // namespace

// The vectors are reserved, not filled: a large block comes from the system
// as pages that are mapped only when first written, so the capacity costs
// little until names arrive, and reserving fails here, not mid-run, when
// the room cannot be had. Within the reserve no insertion reallocates.
Status SymbolTable::Create(int capacity) {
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
    auto arena = std::make_unique<RefArena>();
    std::vector<std::pmr::vector<LineNumber>> refs;
    refs.reserve(At(capacity) + 1);
    refs.emplace_back(arena.get());
    names_.Reserve(capacity);
    pool_.swap(pool);
    // The old lists (now in `refs`) go before their arena does.
    arena_.swap(arena);
    refs_.swap(refs);
  } catch (const std::bad_alloc&) {
    // Nothing was swapped in yet: the table is as it was.
    return Status::Failed("Not enough memory for a symbol table of " +
                          std::to_string(capacity) + " names");
  }
  capacity_ = capacity;
  root_ = 0;
  greatest_ = 0;
  greatest_padded_ = 0;
  node_count_ = 0;
  return Status::Ok();
}

SymbolTable::InsertResult SymbolTable::InsertSymbol(const SymbolName& name,
                                                    std::uint8_t kind,
                                                    LineNumber line,
                                                    int* record) {
  int found = names_.Find(pool_.data(), name);
  if (record != nullptr) *record = found;
  if (found != 0) {
    AddLine(refs_[At(found)], line);
    return InsertResult::kAdded;
  }
  if (node_count_ >= capacity_) return InsertResult::kTableFull;
  // The only allocation comes first, so that a failure leaves the table as
  // it was; the pushes below stay within the reserve.
  std::pmr::vector<LineNumber> refs(arena_.get());
  refs.reserve(kFirstRefs);
  refs.push_back(line);
  SymbolNode node{};
  node.Kind = kind;
  node.Height = 1;
  node.Name = name;
  pool_.push_back(node);
  refs_.push_back(std::move(refs));
  int index = ++node_count_;
  Attach(index);
  names_.Add(pool_.data(), index);
  if (record != nullptr) *record = index;
  return InsertResult::kCreated;
}

// A line equal to the list's last one is counted, not stored again: a name
// repeated all over one long line then costs no memory per occurrence.
void SymbolTable::AddLine(std::pmr::vector<LineNumber>& refs, LineNumber line) {
  const LineNumber last = refs.back();
  if (last == line) {
    refs.push_back(-1);
  } else if (last < 0 && refs[refs.size() - 2] == line) {
    refs.back() = last - 1;
  } else {
    refs.push_back(line);
  }
}

// Down from the root to the empty link where the name belongs, then back up
// the path: each record's height is brought up to date and a record whose
// subtrees now differ by two levels is rotated. Once a subtree is as high
// as it was before, nothing above it changes.
void SymbolTable::Attach(int index) {
  const SymbolName& name = pool_[At(index)].Name;
  const bool padded = name[0] == ' ';
  const bool greatest_padded =
      padded && (greatest_padded_ == 0 ||
                 CompareNames(name, pool_[At(greatest_padded_)].Name) > 0);
  if (greatest_padded) greatest_padded_ = index;
  if (root_ == 0) {
    root_ = index;
    greatest_ = index;
    return;
  }
  std::array<int, kMaxHeight> path;
  std::size_t depth = 0;
  bool smaller = false;
  if (CompareNames(name, pool_[At(greatest_)].Name) > 0) {
    // Names often arrive in ascending order: one comparison with the
    // greatest name then shows that the way down is the right-hand edge,
    // with no comparison on the way.
    for (int node = root_; node != 0; node = pool_[At(node)].Right) {
      path[depth++] = node;
    }
    greatest_ = index;
  } else if (greatest_padded) {
    // The labels of a numbered program arrive in ascending order among the
    // words. A name that starts with a space (a label, right-aligned) and is
    // greater than every other such name is smaller than exactly the
    // records whose first byte is greater than a space (bytes compare
    // unsigned, as CompareNames does): the first byte alone shows the way
    // at every level.
    for (int node = root_; node != 0;) {
      path[depth++] = node;
      smaller = static_cast<unsigned char>(pool_[At(node)].Name[0]) > ' ';
      node = smaller ? pool_[At(node)].Left : pool_[At(node)].Right;
    }
  } else {
    for (int node = root_; node != 0;) {
      path[depth++] = node;
      smaller = CompareNames(name, pool_[At(node)].Name) < 0;
      node = smaller ? pool_[At(node)].Left : pool_[At(node)].Right;
    }
  }
  SymbolNode& parent = pool_[At(path[depth - 1])];
  (smaller ? parent.Left : parent.Right) = static_cast<std::int16_t>(index);
  while (depth > 0) {
    int node = path[--depth];
    int old_height = Height(node);
    int top = Rebalance(node);
    if (top != node) {
      if (depth == 0) {
        root_ = top;
      } else {
        SymbolNode& above = pool_[At(path[depth - 1])];
        (above.Left == node ? above.Left : above.Right) =
            static_cast<std::int16_t>(top);
      }
    }
    if (Height(top) == old_height) break;
  }
}

void SymbolTable::Measure(int node) {
  SymbolNode& record = pool_[At(node)];
  record.Height = static_cast<std::int8_t>(
      1 + std::max(Height(record.Left), Height(record.Right)));
}

int SymbolTable::RotateLeft(int node) {
  SymbolNode& down = pool_[At(node)];
  int up = down.Right;
  down.Right = pool_[At(up)].Left;
  pool_[At(up)].Left = static_cast<std::int16_t>(node);
  Measure(node);
  Measure(up);
  return up;
}

int SymbolTable::RotateRight(int node) {
  SymbolNode& down = pool_[At(node)];
  int up = down.Left;
  down.Left = pool_[At(up)].Right;
  pool_[At(up)].Right = static_cast<std::int16_t>(node);
  Measure(node);
  Measure(up);
  return up;
}

int SymbolTable::Rebalance(int node) {
  Measure(node);
  SymbolNode& record = pool_[At(node)];
  int balance = Height(record.Left) - Height(record.Right);
  if (balance > 1) {
    const SymbolNode& left = pool_[At(record.Left)];
    if (Height(left.Left) < Height(left.Right)) {
      record.Left = static_cast<std::int16_t>(RotateLeft(record.Left));
    }
    return RotateRight(node);
  }
  if (balance < -1) {
    const SymbolNode& right = pool_[At(record.Right)];
    if (Height(right.Right) < Height(right.Left)) {
      record.Right = static_cast<std::int16_t>(RotateRight(record.Right));
    }
    return RotateLeft(node);
  }
  return node;
}

}  // namespace srcmap
