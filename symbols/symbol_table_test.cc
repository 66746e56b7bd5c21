#include "symbols/symbol_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace srcmap {
namespace {

SymbolName Word(const std::string& text) {
  SymbolName name;
  name.fill(' ');
  std::copy(text.begin(), text.end(), name.begin());
  return name;
}

SymbolName Label(const std::string& digits) {
  SymbolName name;
  name.fill(' ');
  std::copy(digits.begin(), digits.end(),
            name.end() - static_cast<std::ptrdiff_t>(digits.size()));
  return name;
}

std::string Trimmed(const SymbolName& name) {
  std::string text(name.begin(), name.end());
  std::size_t first = text.find_first_not_of(' ');
  std::size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

std::vector<std::string> NamesInOrder(const SymbolTable& table) {
  std::vector<std::string> names;
  table.TraverseSymbols(
      [&](int index) { names.push_back(Trimmed(table.Node(index).Name)); });
  return names;
}

TEST(SymbolTableTest, LabelsInNumericOrderBeforeWords) {
  SymbolTable table;
  ASSERT_TRUE(table.Create(100).ok());
  table.InsertSymbol(Word("X"), kIdentifier, 1);
  table.InsertSymbol(Label("100"), kLineLabel, 2);
  table.InsertSymbol(Word("a"), kIdentifier, 3);
  table.InsertSymbol(Label("10"), kLineLabel, 4);
  table.InsertSymbol(Word("A"), kIdentifier, 5);
  table.InsertSymbol(Label("20"), kLineLabel, 6);
  EXPECT_EQ(NamesInOrder(table),
            (std::vector<std::string>{"10", "20", "100", "A", "X", "a"}));
}

TEST(SymbolTableTest, FullTableDropsNewNamesButKeepsAddingToOldOnes) {
  SymbolTable table;
  ASSERT_TRUE(table.Create(3).ok());
  using R = SymbolTable::InsertResult;
  struct {
    const char* name;
    R result;
  } feed[] = {{"A", R::kCreated},   {"B", R::kCreated}, {"C", R::kCreated},
              {"D", R::kTableFull}, {"A", R::kAdded},   {"D", R::kTableFull}};
  std::int32_t line = 1;
  for (const auto& item : feed) {
    EXPECT_EQ(table.InsertSymbol(Word(item.name), kIdentifier, line++),
              item.result)
        << item.name << " on line " << line - 1;
  }
  EXPECT_EQ(table.NodeCount(), 3);
  EXPECT_EQ(NamesInOrder(table), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(table.RefList(1), (std::vector<std::int32_t>{1, 5}));
}

TEST(SymbolTableTest, ReferencesKeepRepeatsAndTheFirstKind) {
  SymbolTable table;
  ASSERT_TRUE(table.Create(10).ok());
  table.InsertSymbol(Word("X"), kIdentifier, 5);
  table.InsertSymbol(Word("X"), kKeyword, 5);
  table.InsertSymbol(Word("X"), kIdentifier, 40000);
  ASSERT_EQ(table.NodeCount(), 1);
  EXPECT_EQ(table.RefList(1), (std::vector<std::int32_t>{5, 5, 40000}));
  EXPECT_EQ(table.Node(1).Kind, kIdentifier);
}

TEST(SymbolTableTest, EmptyTableVisitsNothing) {
  int visits = 0;
  SymbolTable never_created;
  never_created.TraverseSymbols([&](int) { ++visits; });
  SymbolTable created;
  ASSERT_TRUE(created.Create(5).ok());
  created.TraverseSymbols([&](int) { ++visits; });
  EXPECT_EQ(visits, 0);
}

TEST(SymbolTableTest, CapacityOutsideOneTo32767IsRefused) {
  for (int capacity : {0, -1, 32768}) {
    SymbolTable table;
    Status status = table.Create(capacity);
    EXPECT_EQ(status.code(), Status::Code::kFailed) << capacity;
    EXPECT_FALSE(status.message().empty()) << capacity;
    EXPECT_EQ(table.InsertSymbol(Word("A"), kIdentifier, 1),
              SymbolTable::InsertResult::kTableFull)
        << capacity;
  }
}

// The tree as a plain walk from the root builds it, comparing at every
// record: the table must come out exactly like this, link for link.
class PlainTree {
 public:
  explicit PlainTree(int capacity)
      : capacity_(capacity),
        pool_(static_cast<std::size_t>(capacity) + 1),
        refs_(static_cast<std::size_t>(capacity) + 1) {}

  SymbolTable::InsertResult Insert(const SymbolName& name, std::uint8_t kind,
                                   std::int32_t line) {
    std::int16_t* link = &root_;
    while (*link != 0) {
      SymbolNode& node = pool_[static_cast<std::size_t>(*link)];
      int c = CompareNames(name, node.Name);
      if (c == 0) {
        refs_[static_cast<std::size_t>(*link)].push_back(line);
        return SymbolTable::InsertResult::kAdded;
      }
      link = c < 0 ? &node.Left : &node.Right;
    }
    if (count_ == capacity_) return SymbolTable::InsertResult::kTableFull;
    *link = static_cast<std::int16_t>(++count_);
    pool_[static_cast<std::size_t>(count_)] = SymbolNode{0, 0, kind, name};
    refs_[static_cast<std::size_t>(count_)] = {line};
    return SymbolTable::InsertResult::kCreated;
  }

  int count() const { return count_; }
  const SymbolNode& Node(int index) const {
    return pool_[static_cast<std::size_t>(index)];
  }
  const std::vector<std::int32_t>& RefList(int index) const {
    return refs_[static_cast<std::size_t>(index)];
  }

 private:
  int capacity_;
  int count_ = 0;
  std::int16_t root_ = 0;
  std::vector<SymbolNode> pool_;
  std::vector<std::vector<std::int32_t>> refs_;
};

// `letter` and the digits of `n`, built without operator+ on a literal, which
// GCC 12 warns about wrongly in optimised builds.
std::string Prefixed(char letter, int n) {
  std::string text = std::to_string(n);
  text.insert(text.begin(), letter);
  return text;
}

std::string Describe(const SymbolNode& node) {
  return std::to_string(node.Left) + " " + std::to_string(node.Right) + " " +
         std::to_string(node.Kind) + " [" +
         std::string(node.Name.begin(), node.Name.end()) + "]";
}

// Insertion orders that chain the plain tree, or nearly, and random ones
// with repeats; some overfill the table so that names are dropped.
TEST(SymbolTableTest, InsertionGivesTheTreeOfAPlainWalkFromTheRoot) {
  auto labels = [](int from, int to, int step) {
    std::vector<SymbolName> names;
    for (int i = from; step > 0 ? i <= to : i >= to; i += step) {
      names.push_back(Label(std::to_string(i)));
    }
    return names;
  };
  auto zig_zag = [](int n) {
    std::vector<SymbolName> names;
    for (int low = 1, high = n; low <= high; ++low, --high) {
      names.push_back(Label(std::to_string(low)));
      if (low != high) names.push_back(Label(std::to_string(high)));
    }
    return names;
  };
  auto inward_then_out = [](int n) {
    std::vector<SymbolName> names;
    for (int i = n / 2; i >= 1; --i) names.push_back(Word(Prefixed('N', i)));
    for (int i = n / 2 + 1; i <= n; ++i) {
      names.push_back(Word(Prefixed('N', i)));
    }
    return names;
  };
  std::mt19937 rng(11);
  auto random_names = [&rng](int count, int distinct) {
    // Words and labels in both cases, some sharing all but their last bytes.
    const std::string prefix(36, 'Q');
    std::vector<SymbolName> names;
    for (int i = 0; i < count; ++i) {
      int pick = std::uniform_int_distribution<int>(0, distinct - 1)(rng);
      switch (pick % 4) {
        case 0:
          names.push_back(Label(std::to_string(pick)));
          break;
        case 1:
          names.push_back(Word(Prefixed('v', pick)));
          break;
        case 2:
          names.push_back(Word(Prefixed('V', pick)));
          break;
        default:
          names.push_back(Word(prefix + std::to_string(pick % 1000)));
          break;
      }
    }
    return names;
  };
  auto with_repeats = [](std::vector<SymbolName> names) {
    std::vector<SymbolName> twice;
    for (const SymbolName& name : names) {
      twice.push_back(name);
      twice.push_back(name);
    }
    twice.insert(twice.end(), names.rbegin(), names.rend());
    return twice;
  };
  struct {
    const char* label;
    int capacity;
    std::vector<SymbolName> names;
  } rows[] = {
      {"ascending", 2000, labels(1, 2000, 1)},
      {"descending", 2000, labels(2000, 1, -1)},
      {"zig-zag", 2000, zig_zag(2000)},
      {"inward then outward", 2000, inward_then_out(2000)},
      {"ascending, each repeated", 1000, with_repeats(labels(1, 1000, 1))},
      {"random with repeats", 3000, random_names(20000, 2500)},
      {"random, table full, names dropped", 500, random_names(20000, 2500)},
      {"ascending, table full", 100, labels(1, 300, 1)},
      {"descending, table of one", 1, labels(50, 1, -1)},
  };
  for (const auto& row : rows) {
    SymbolTable table;
    ASSERT_TRUE(table.Create(row.capacity).ok()) << row.label;
    PlainTree plain(row.capacity);
    std::int32_t line = 0;
    for (const SymbolName& name : row.names) {
      std::uint8_t kind = name[0] == ' ' ? kLineLabel : kIdentifier;
      ++line;
      ASSERT_EQ(table.InsertSymbol(name, kind, line),
                plain.Insert(name, kind, line))
          << row.label << ", line " << line;
    }
    ASSERT_EQ(table.NodeCount(), plain.count()) << row.label;
    for (int i = 1; i <= plain.count(); ++i) {
      ASSERT_EQ(Describe(table.Node(i)), Describe(plain.Node(i)))
          << row.label << ", record " << i;
      ASSERT_EQ(table.RefList(i), plain.RefList(i))
          << row.label << ", record " << i;
    }
  }
}

// Names met in ascending or descending order make the tree one chain as long
// as the table; the walk must still visit every record in order. The
// descending chain fills the walk's stack with every record of the table.
TEST(SymbolTableTest, ChainsAsLongAsTheTableAreWalkedInOrder) {
  struct {
    const char* label;
    int capacity;
    bool ascending;
  } rows[] = {
      {"ascending, largest table", 32767, true},
      {"descending, largest table", 32767, false},
  };
  for (const auto& row : rows) {
    SymbolTable table;
    ASSERT_TRUE(table.Create(row.capacity).ok());
    for (int i = 1; i <= row.capacity; ++i) {
      int label = row.ascending ? i : row.capacity + 1 - i;
      ASSERT_EQ(table.InsertSymbol(Label(std::to_string(label)), kLineLabel, i),
                SymbolTable::InsertResult::kCreated)
          << row.label;
    }
    EXPECT_EQ(table.InsertSymbol(Label("0"), kLineLabel, 1),
              SymbolTable::InsertResult::kTableFull)
        << row.label;
    int expected = 1;
    bool in_order = true;
    table.TraverseSymbols([&](int index) {
      in_order = in_order &&
                 Trimmed(table.Node(index).Name) == std::to_string(expected);
      ++expected;
    });
    EXPECT_TRUE(in_order) << row.label;
    EXPECT_EQ(expected, row.capacity + 1) << row.label;
  }
}

}  // namespace
}  // namespace srcmap
