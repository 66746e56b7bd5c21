/*
 * Runs the index at 32767 records, filled in four different orders, and checks its depth and its
 * answers. The records hold even labels, so that each odd label falls in a gap whose two
 * neighbours are known. While filling, the test notes which record received which label, and Find
 * is later compared with those notes.
 */
#include "symbols/name_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "symbols/symbol_node.h"

namespace srcmap {
namespace {

// Right alignment makes byte order numeric here: 99 sorts before 100 because a space is less than
// the digit 1.
SymbolName Label(int number) {
  std::string digits = std::to_string(number);
  SymbolName name;
  name.fill(' ');
  std::copy(digits.begin(), digits.end(),
            name.end() - static_cast<std::ptrdiff_t>(digits.size()));
  return name;
}

// The index over records holding the even labels 2, 4, ... 2n, added in
// the order given; the odd ones are the names it does not hold.
TEST(NameIndexTest, FindsNamesAndNeighboursAndStaysShallow) {
  constexpr int kCount = 32767;
  std::vector<int> ascending(kCount);
  for (int i = 0; i < kCount; ++i)
    ascending[static_cast<std::size_t>(i)] = i + 1;
  std::vector<int> descending(ascending.rbegin(), ascending.rend());
  std::vector<int> zig_zag;
  // Takes the ends alternately: 1, 32767, 2, 32766 and so on. The count is odd, so both ends meet
  // at 16384, which must be added just once.
  for (int low = 1, high = kCount; low <= high; ++low, --high) {
    zig_zag.push_back(low);
    if (low != high) zig_zag.push_back(high);
  }
  std::vector<int> shuffled = ascending;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
  struct {
    const char* label;
    std::vector<int> order;  // of the halved labels
  } rows[] = {
      {"ascending", ascending},
      {"descending", descending},
      {"zig-zag", zig_zag},
      {"shuffled", shuffled},
  };
  for (const auto& row : rows) {
    std::vector<SymbolNode> pool(kCount + 1, SymbolNode{});
    std::vector<int> record_of(kCount + 2, 0);  // by halved label
    NameIndex index;
    index.Reserve(kCount);
    EXPECT_EQ(index.Height(), 0) << row.label;
    int records = 0;
    for (int half : row.order) {
      ++records;
      // The name goes into the pool before Add, which reads it there to choose its path.
      pool[static_cast<std::size_t>(records)].Name = Label(2 * half);
      record_of[static_cast<std::size_t>(half)] = records;
      index.Add(pool.data(), records);
    }
    EXPECT_LE(index.Height(), 21) << row.label;
    bool all_right = true;
    // Stops at the first wrong answer, so a broken index gives one failure per order instead of
    // thousands.
    for (int number = 1; number <= 2 * kCount + 1 && all_right; ++number) {
      NameIndex::Place place = index.Find(pool.data(), Label(number));
      if (number % 2 == 0) {
        all_right =
            place.Found == record_of[static_cast<std::size_t>(number / 2)];
      } else {
        // Label 7 gives 3 and 4, the records of labels 6 and 8. Label 1 gives 0 below, whose entry
        // stays 0 for no neighbour; label 65535 gives 32768 above, past the last record, so 0 is
        // expected.
        int below = number / 2;      // halved label of the smaller neighbour
        int above = number / 2 + 1;  // and of the greater one
        all_right =
            place.Found == 0 &&
            place.Smaller == record_of[static_cast<std::size_t>(below)] &&
            place.Greater == (above <= kCount
                                  ? record_of[static_cast<std::size_t>(above)]
                                  : 0);
      }
      EXPECT_TRUE(all_right) << row.label << ", label " << number;
    }
  }
}

}  // namespace
}  // namespace srcmap
