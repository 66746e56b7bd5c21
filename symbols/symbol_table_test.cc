#include "symbols/symbol_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "testing/symbol_names.h"

namespace srcmap {
namespace {

using srcmap::testing::Label;
using srcmap::testing::Word;

std::string Trimmed(const SymbolName& name) {
  std::string text(name.begin(), name.end());
  std::size_t first = text.find_first_not_of(' ');
  std::size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// The lines of record `index`, copied so that they compare as a whole.
std::vector<LineNumber> Lines(const SymbolTable& table, int index) {
  return srcmap::testing::EveryLine(table.RefList(index));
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

TEST(SymbolTableTest, NamesAddedAfterAWalkTakeTheirPlaceInTheNext) {
  SymbolTable table;
  ASSERT_TRUE(table.Create(100).ok());
  table.InsertSymbol(Word("M"), kIdentifier, 1);
  table.InsertSymbol(Label("50"), kLineLabel, 1);
  EXPECT_EQ(NamesInOrder(table), (std::vector<std::string>{"50", "M"}));
  table.InsertSymbol(Word("A"), kIdentifier, 2);
  table.InsertSymbol(Label("7"), kLineLabel, 2);
  table.InsertSymbol(Word("M"), kIdentifier, 3);
  EXPECT_EQ(NamesInOrder(table),
            (std::vector<std::string>{"7", "50", "A", "M"}));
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
  LineNumber line = 1;
  for (const auto& item : feed) {
    EXPECT_EQ(table.InsertSymbol(Word(item.name), kIdentifier, line++),
              item.result)
        << item.name << " on line " << line - 1;
  }
  EXPECT_EQ(table.NodeCount(), 3);
  EXPECT_EQ(NamesInOrder(table), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(Lines(table, 1), (std::vector<LineNumber>{1, 5}));
}

TEST(SymbolTableTest, ReferencesKeepRepeatsAndTheFirstKind) {
  SymbolTable table;
  ASSERT_TRUE(table.Create(10).ok());
  table.InsertSymbol(Word("X"), kIdentifier, 5);
  table.InsertSymbol(Word("X"), kKeyword, 5);
  table.InsertSymbol(Word("X"), kIdentifier, LineNumber{1} << 33);
  ASSERT_EQ(table.NodeCount(), 1);
  EXPECT_EQ(Lines(table, 1),
            (std::vector<LineNumber>{5, 5, LineNumber{1} << 33}));
  EXPECT_EQ(table.Node(1).Kind, kIdentifier);
}

// A line met again right after itself becomes a count of its run, however
// long the run, and whatever line comes before or after it.
TEST(SymbolTableTest, RepeatedLinesAreRunsWithTheirCounts) {
  const struct {
    const char* label;
    std::vector<LineNumber> lines;
    std::vector<std::pair<LineNumber, std::int64_t>> runs;
  } cases[] = {
      {"one line", {3}, {{3, 1}}},
      {"no repeats", {1, 2, 9}, {{1, 1}, {2, 1}, {9, 1}}},
      {"a pair", {4, 4}, {{4, 2}}},
      {"runs between single lines",
       {1, 2, 2, 2, 3, 4, 4, 7},
       {{1, 1}, {2, 3}, {3, 1}, {4, 2}, {7, 1}}},
      {"a long run", std::vector<LineNumber>(100000, 12), {{12, 100000}}},
      {"past 32 bits",
       {LineNumber{1} << 33, LineNumber{1} << 33},
       {{LineNumber{1} << 33, 2}}},
      // Distances of one to ten bytes in the packed list, and lists that
      // outgrow their first blocks.
      {"distances of every size",
       {1, 64, 65, 8256, 8256, LineNumber{1} << 40, (LineNumber{1} << 62) + 1,
        INT64_MAX},
       {{1, 1},
        {64, 1},
        {65, 1},
        {8256, 2},
        {LineNumber{1} << 40, 1},
        {(LineNumber{1} << 62) + 1, 1},
        {INT64_MAX, 1}}},
      {"runs past the first blocks",
       {1, 1, 2, 3, 3, 3,  4,  5,  5,  6,  7,  7,
        8, 9, 9, 9, 9, 10, 11, 11, 12, 13, 13, 14},
       {{1, 2},
        {2, 1},
        {3, 3},
        {4, 1},
        {5, 2},
        {6, 1},
        {7, 2},
        {8, 1},
        {9, 4},
        {10, 1},
        {11, 2},
        {12, 1},
        {13, 2},
        {14, 1}}},
  };
  for (const auto& c : cases) {
    SymbolTable table;
    ASSERT_TRUE(table.Create(10).ok()) << c.label;
    for (LineNumber line : c.lines) {
      table.InsertSymbol(Word("X"), kIdentifier, line);
    }
    std::vector<std::pair<LineNumber, std::int64_t>> runs;
    for (const RefRun run : table.RefList(1)) {
      runs.emplace_back(run.Line, run.Count);
    }
    EXPECT_EQ(runs, c.runs) << c.label;
    EXPECT_EQ(table.RefList(1).back(), c.lines.back()) << c.label;
  }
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

// `letter` and the digits of `n`, built without operator+ on a literal, which
// GCC 12 warns about wrongly in optimised builds.
std::string Prefixed(char letter, int n) {
  std::string text = std::to_string(n);
  text.insert(text.begin(), letter);
  return text;
}

std::vector<SymbolName> Labels(int from, int to, int step) {
  std::vector<SymbolName> names;
  for (int i = from; step > 0 ? i <= to : i >= to; i += step) {
    names.push_back(Label(std::to_string(i)));
  }
  return names;
}

std::vector<SymbolName> ZigZag(int n) {
  std::vector<SymbolName> names;
  for (int low = 1, high = n; low <= high; ++low, --high) {
    names.push_back(Label(std::to_string(low)));
    if (low != high) names.push_back(Label(std::to_string(high)));
  }
  return names;
}

std::vector<SymbolName> InwardThenOut(int n) {
  std::vector<SymbolName> names;
  for (int i = n / 2; i >= 1; --i) names.push_back(Word(Prefixed('N', i)));
  for (int i = n / 2 + 1; i <= n; ++i) names.push_back(Word(Prefixed('N', i)));
  return names;
}

// A numbered program's order: labels ascending, each followed by a word in
// no particular order, most of them starting with a byte above 127.
std::vector<SymbolName> LabelsAmongWords(int n) {
  std::vector<SymbolName> names;
  for (int i = 1; i <= n; ++i) {
    names.push_back(Label(std::to_string(10 * i)));
    const int word = (i * 7919) % n;
    names.push_back(
        Word(Prefixed(word % 3 == 0 ? 'V' : static_cast<char>(0xC4), word)));
  }
  return names;
}

// Words and labels in both cases, some sharing all but their last bytes, some
// with bytes above 127; `distinct` names drawn `count` times.
std::vector<SymbolName> RandomNames(int count, int distinct, unsigned seed) {
  std::mt19937 rng(seed);
  const std::string prefix(36, 'Q');
  std::vector<SymbolName> names;
  for (int i = 0; i < count; ++i) {
    int pick = std::uniform_int_distribution<int>(0, distinct - 1)(rng);
    switch (pick % 5) {
      case 0:
        names.push_back(Label(std::to_string(pick)));
        break;
      case 1:
        names.push_back(Word(Prefixed('v', pick)));
        break;
      case 2:
        names.push_back(Word(Prefixed('V', pick)));
        break;
      case 3:
        names.push_back(Word(Prefixed(static_cast<char>(0xC4), pick)));
        break;
      default:
        names.push_back(Word(prefix + std::to_string(pick % 1000)));
        break;
    }
  }
  return names;
}

std::vector<SymbolName> WithRepeats(const std::vector<SymbolName>& names) {
  std::vector<SymbolName> twice;
  for (const SymbolName& name : names) {
    twice.push_back(name);
    twice.push_back(name);
  }
  twice.insert(twice.end(), names.rbegin(), names.rend());
  return twice;
}

struct NameLess {
  bool operator()(const SymbolName& a, const SymbolName& b) const {
    return CompareNames(a, b) < 0;
  }
};

// What the table must hold: each name's first kind and its lines.
struct Expected {
  std::uint8_t kind;
  std::vector<LineNumber> lines;
};
using Model = std::map<SymbolName, Expected, NameLess>;

// Labels of 1 to 40 digits, some with leading zeros, some the same digits
// at another length, in an order of their own; and words that start with a
// digit, a space or a byte above 127, or hold a space (as a phrase does).
std::vector<SymbolName> LabelsOfEveryLength() {
  std::vector<SymbolName> names;
  for (int length = 40; length >= 1; --length) {
    for (const char* digits : {"9", "1", "0", "5"}) {
      std::string text(static_cast<std::size_t>(length), digits[0]);
      names.push_back(Label(text));
      text[0] = '0';
      names.push_back(Label(text));
      text.back() = '7';
      names.push_back(Label(text));
    }
  }
  for (const char* word :
       {"END IF", "END", "ENDIF", "0X", "\xC4X", "\x7F", " X", "9"}) {
    names.push_back(Word(word));
  }
  return names;
}

// Inserts `names` in order into a table of `capacity` (growing past it with
// `grows`), then checks the sorted walk and that every name is found again.
void CheckInsertions(const char* label, int capacity, bool grows,
                     const std::vector<SymbolName>& names) {
  using R = SymbolTable::InsertResult;
  SymbolTable table;
  ASSERT_TRUE(table.Create(capacity, grows).ok()) << label;
  Model model;
  LineNumber line = 0;
  for (const SymbolName& name : names) {
    std::uint8_t kind = name[0] == ' ' ? kLineLabel : kIdentifier;
    ++line;
    auto known = model.find(name);
    R expected = known != model.end() ? R::kAdded
                 : grows || static_cast<int>(model.size()) < capacity
                     ? R::kCreated
                     : R::kTableFull;
    if (known != model.end()) known->second.lines.push_back(line);
    if (expected == R::kCreated) model[name] = Expected{kind, {line}};
    ASSERT_EQ(table.InsertSymbol(name, kind, line), expected)
        << label << ", line " << line;
  }
  ASSERT_EQ(table.NodeCount(), static_cast<int>(model.size())) << label;
  if (!grows && table.NodeCount() == capacity) {
    EXPECT_EQ(table.InsertSymbol(Word("NEVER-MET"), kIdentifier, line + 1),
              R::kTableFull)
        << label;
  }

  auto expected = model.begin();
  bool as_expected = true;
  int visits = 0;
  table.TraverseSymbols([&](int index) {
    ++visits;
    if (!as_expected || expected == model.end()) return;
    const SymbolNode& node = table.Node(index);
    as_expected = node.Name == expected->first &&
                  node.Kind == expected->second.kind &&
                  Lines(table, index) == expected->second.lines;
    ++expected;
  });
  EXPECT_TRUE(as_expected) << label << ", entry " << visits;
  EXPECT_EQ(visits, table.NodeCount()) << label;

  // Met once more, every name goes to its own record.
  for (int i = 1; i <= table.NodeCount(); ++i) {
    SymbolName name = table.Node(i).Name;
    ASSERT_EQ(table.InsertSymbol(name, kIdentifier, 99999), R::kAdded)
        << label << ", record " << i;
    ASSERT_EQ(table.RefList(i).back(), 99999) << label << ", record " << i;
  }
}

// Every insertion order gives the same sorted walk and finds every name
// again; some rows overfill the table so that names are dropped.
TEST(SymbolTableTest, EveryInsertionOrderGivesTheSortedWalkAndFindsEachName) {
  struct {
    const char* label;
    int capacity;
    std::vector<SymbolName> names;
  } rows[] = {
      {"ascending, largest table", 32767, Labels(1, 32767, 1)},
      {"descending, largest table", 32767, Labels(32767, 1, -1)},
      {"zig-zag", 2000, ZigZag(2000)},
      {"inward then outward", 2000, InwardThenOut(2000)},
      {"labels ascending among words", 32767, LabelsAmongWords(10000)},
      {"ascending, each repeated", 1000, WithRepeats(Labels(1, 1000, 1))},
      {"random with repeats", 3000, RandomNames(20000, 2500, 11)},
      {"random, largest table overfilled", 32767,
       RandomNames(100000, 40000, 12)},
      {"random, table full, names dropped", 500, RandomNames(20000, 2500, 13)},
      {"ascending, table full", 100, Labels(1, 300, 1)},
      {"descending, table of one", 1, Labels(50, 1, -1)},
      {"labels of every length among odd words", 1000, LabelsOfEveryLength()},
  };
  for (const auto& row : rows) {
    CheckInsertions(row.label, row.capacity, false, row.names);
  }
}

// A growing table takes every name, far past 32767 of them: records and
// the walk hold indices of that size.
TEST(SymbolTableTest, AGrowingTableTakesEveryName) {
  struct {
    const char* label;
    int capacity;
    std::vector<SymbolName> names;
  } rows[] = {
      {"from one, ascending labels", 1, Labels(1, 70000, 1)},
      {"from 100, random names with repeats", 100,
       RandomNames(150000, 60000, 14)},
      {"from the largest fixed size, descending", 32767, Labels(50000, 1, -1)},
  };
  for (const auto& row : rows) {
    CheckInsertions(row.label, row.capacity, true, row.names);
  }
}

}  // namespace
}  // namespace srcmap
