#include "symbols/symbol_table.h"

#include <new>
#include <string>

namespace srcmap {
namespace {

constexpr int kMaxCapacity = 32767;

}  // namespace

Status SymbolTable::Create(int capacity) {
  if (capacity < 1 || capacity > kMaxCapacity) {
    return Status::Failed("Cannot make a symbol table for " +
                          std::to_string(capacity) + " names (1 to " +
                          std::to_string(kMaxCapacity) + ")");
  }
  try {
    std::vector<SymbolNode> pool(static_cast<std::size_t>(capacity) + 1,
                                 SymbolNode{});
    std::vector<std::vector<std::int32_t>> refs(
        static_cast<std::size_t>(capacity) + 1);
    std::vector<std::int16_t> stack(static_cast<std::size_t>(capacity) + 1);
    index_.Reserve(capacity);
    pool_.swap(pool);
    refs_.swap(refs);
    stack_.swap(stack);
  } catch (const std::bad_alloc&) {
    return Status::Failed("Not enough memory for a symbol table of " +
                          std::to_string(capacity) + " names");
  }
  capacity_ = capacity;
  Root_ = 0;
  NodeCount_ = 0;
  return Status::Ok();
}

SymbolTable::InsertResult SymbolTable::InsertSymbol(const SymbolName& name,
                                                    std::uint8_t kind,
                                                    std::int32_t line) {
  NameIndex::Place place = index_.Find(pool_.data(), name);
  if (place.Found != 0) {
    refs_[static_cast<std::size_t>(place.Found)].push_back(line);
    return InsertResult::kAdded;
  }
  std::int16_t* link = LinkBetween(place.Smaller, place.Greater);
  InsertResult result = NewSymbol(link, name, kind, line);
  if (result == InsertResult::kCreated) index_.Add(pool_.data(), NodeCount_);
  return result;
}

// A walk from the root for a name not in the tree ends at an empty link of
// its nearest smaller or nearest greater name, the only two places where it
// can hang in order. Of two names next to each other in order, one lies in
// the subtree of the other: either the greater is in the smaller's right
// subtree (the smaller's Right is taken, and the greater, the least name
// there, has no Left) or the smaller is in the greater's left subtree (then
// the smaller, the greatest name there, has no Right). So exactly one of the
// two links is empty, and it is where the walk would have ended.
std::int16_t* SymbolTable::LinkBetween(int smaller, int greater) {
  if (smaller != 0) {
    SymbolNode& node = pool_[static_cast<std::size_t>(smaller)];
    if (node.Right == 0) return &node.Right;
  }
  if (greater != 0) return &pool_[static_cast<std::size_t>(greater)].Left;
  return nullptr;
}

SymbolTable::InsertResult SymbolTable::NewSymbol(std::int16_t* link,
                                                 const SymbolName& name,
                                                 std::uint8_t kind,
                                                 std::int32_t line) {
  if (NodeCount_ >= capacity_) return InsertResult::kTableFull;
  auto index = static_cast<std::int16_t>(NodeCount_ + 1);
  refs_[static_cast<std::size_t>(index)].push_back(line);
  NodeCount_ = index;
  SymbolNode& node = pool_[static_cast<std::size_t>(index)];
  node.Left = 0;
  node.Right = 0;
  node.Kind = kind;
  node.Name = name;
  if (link == nullptr) {
    Root_ = index;
  } else {
    *link = index;
  }
  return InsertResult::kCreated;
}

}  // namespace srcmap
