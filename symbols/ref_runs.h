// A name's reference list read as runs: each line it occurs on, once, with
// the number of times it occurs there.
#ifndef SRCMAP_SYMBOLS_REF_RUNS_H_
#define SRCMAP_SYMBOLS_REF_RUNS_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

#include "platform/counts.h"

namespace srcmap {

// One line of a reference list and how often the name occurs on it.
struct RefRun {
  LineNumber Line = 0;
  std::int64_t Count = 0;
};

// The stored form of a reference list: every line once, in the order met,
// and after a line the name occurs on more than once, minus the number of
// its further occurrences. Lines count from 1, so a list of plain lines is
// a list of runs of one.
class RefRuns {
 public:
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = RefRun;
    using difference_type = std::ptrdiff_t;
    using pointer = const RefRun*;
    using reference = RefRun;

    Iterator() = default;
    Iterator(const LineNumber* at, const LineNumber* end)
        : at_(at), end_(end) {}

    RefRun operator*() const {
      const bool repeated = at_ + 1 != end_ && at_[1] < 0;
      return RefRun{at_[0], repeated ? 1 - at_[1] : 1};
    }
    Iterator& operator++() {
      at_ += at_ + 1 != end_ && at_[1] < 0 ? 2 : 1;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    const LineNumber* at_ = nullptr;
    const LineNumber* end_ = nullptr;
  };

  RefRuns() = default;
  explicit RefRuns(std::span<const LineNumber> stored) : stored_(stored) {}

  Iterator begin() const {
    return Iterator(stored_.data(), stored_.data() + stored_.size());
  }
  Iterator end() const {
    const LineNumber* end = stored_.data() + stored_.size();
    return Iterator(end, end);
  }
  bool empty() const { return stored_.empty(); }
  // The stored form itself; a run starts at each of its positive entries.
  std::span<const LineNumber> stored() const { return stored_; }
  // The last line of the list; the list must not be empty.
  LineNumber back() const {
    const std::size_t n = stored_.size();
    return stored_[n - 1] < 0 ? stored_[n - 2] : stored_[n - 1];
  }

 private:
  std::span<const LineNumber> stored_;
};

}  // namespace srcmap

#endif  // SRCMAP_SYMBOLS_REF_RUNS_H_
