#include "symbols/name_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace srcmap {
namespace {

// Record `i` of the pool holds a name made from `i`: labels, words and words
// that differ only in their last bytes take turns.
SymbolName NameOf(int i) {
  std::string digits = std::to_string(i);
  SymbolName name;
  switch (i % 3) {
    case 0:
      SetLabelToken(name, digits);
      break;
    case 1:
      SetWordToken(name, "X" + digits);
      break;
    default:
      SetWordToken(name, std::string(40 - digits.size(), 'Q') + digits);
      break;
  }
  return name;
}

// Fills the table to its capacity. Each record must be found as soon as it
// is added, and whenever the count reaches a power of two (the table has
// just grown, or is about to) every record so far must still be found and
// the names of the records still to come must not.
TEST(NameHashTest, FindsEveryRecordAddedAcrossEveryGrowth) {
  for (int capacity : {1, 32, 33, 1000, 32767}) {
    std::vector<SymbolNode> pool(static_cast<std::size_t>(capacity) + 1,
                                 SymbolNode{});
    for (int i = 1; i <= capacity; ++i) {
      pool[static_cast<std::size_t>(i)].Name = NameOf(i);
    }
    NameHash names;
    names.Reserve(capacity);
    EXPECT_EQ(names.Find(pool.data(), NameOf(1)), 0) << capacity;
    for (int count = 1; count <= capacity; ++count) {
      names.Add(pool.data(), count);
      ASSERT_EQ(names.Find(pool.data(), NameOf(count)), count)
          << "capacity " << capacity;
      if ((count & (count - 1)) != 0 && count != capacity) continue;
      for (int i = 1; i <= capacity + 3; ++i) {
        ASSERT_EQ(names.Find(pool.data(), NameOf(i)), i <= count ? i : 0)
            << "capacity " << capacity << ", " << count << " added, name " << i;
      }
    }
  }
}

}  // namespace
}  // namespace srcmap
