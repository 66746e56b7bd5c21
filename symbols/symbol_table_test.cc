#include "symbols/symbol_table.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(CompareNamesTest, OrdersByCharacterCodeOverAllFortyPositions) {
  SymbolName high_byte = Word("A");
  high_byte[0] = static_cast<char>(0xC4);
  SymbolName last_differs = Word("");
  SymbolName last_greater = Word("");
  last_greater[39] = 'x';
  struct {
    const char* label;
    SymbolName a;
    SymbolName b;
    int sign;
  } rows[] = {
      {"equal", Word("Total"), Word("Total"), 0},
      {"upper case before lower case", Word("TOTAL"), Word("Total"), -1},
      {"label before word", Label("99999"), Word("A"), -1},
      {"shorter label first", Label("99"), Label("100"), -1},
      {"leading zero sorts as written", Label("99"), Label("010"), -1},
      {"bytes compare unsigned", Word("z"), high_byte, -1},
      {"differs at position 8", Word("ABCDEFGHA"), Word("ABCDEFGHB"), -1},
      {"differs at position 7", Word("ABCDEFGB"), Word("ABCDEFGA"), 1},
      {"differs at the last position", last_differs, last_greater, -1},
      {"prefix is smaller", Word("AB"), Word("ABC"), -1},
  };
  for (const auto& row : rows) {
    int forward = CompareNames(row.a, row.b);
    int backward = CompareNames(row.b, row.a);
    EXPECT_EQ((forward > 0) - (forward < 0), row.sign) << row.label;
    EXPECT_EQ((backward > 0) - (backward < 0), -row.sign) << row.label;
  }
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
      {"descending", 3000, false},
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
