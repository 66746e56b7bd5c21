// A name's reference list read as runs: each line it occurs on, once, with
// the number of times it occurs there.
#ifndef SRCMAP_SYMBOLS_REF_RUNS_H_
#define SRCMAP_SYMBOLS_REF_RUNS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>

#include "platform/counts.h"

namespace srcmap {

// One line of a reference list and how often the name occurs on it.
struct RefRun {
  LineNumber Line = 0;
  std::int64_t Count = 0;
};

// The packed form the symbol table keeps a list in: a byte stream of
// entries. A line is the LEB128 number of twice its distance from the line
// before it (from 0 for the first), so its first byte is even; a count is
// the byte 1 and four bytes, little-endian, of how many more times the line
// before it occurs there (counts after one line add up). Lines of a list
// often lie close together, so most take one byte.
namespace packed_refs {

inline constexpr std::uint8_t kCountMark = 1;
inline constexpr std::size_t kCountBytes = 5;
// The most bytes a line entry takes: 64 bits in groups of seven.
inline constexpr std::size_t kMostLineBytes = 10;

// The bytes of the line entry for `distance` (at least 1).
inline std::size_t LineBytes(std::uint64_t distance) {
  if (distance < 64) return 1;  // most lines lie close to the one before
  const int bits = 64 - __builtin_clzll(distance) + 1;  // with the even bit
  return static_cast<std::size_t>((bits + 6) / 7);
}

// Writes the line entry for `distance` at `out`; returns the bytes written.
inline std::size_t PutLine(std::uint8_t* out, std::uint64_t distance) {
  // Twice the distance: below 2 ** 64 for any distance between lines.
  std::uint64_t value = distance << 1;
  if (value < 0x80) {
    out[0] = static_cast<std::uint8_t>(value);
    return 1;
  }
  std::size_t n = 0;
  while (value >= 0x80) {
    out[n++] = static_cast<std::uint8_t>(value | 0x80);
    value >>= 7;
  }
  out[n++] = static_cast<std::uint8_t>(value);
  return n;
}

// Writes a count entry of `more` at `out`.
inline void PutCount(std::uint8_t* out, std::uint32_t more) {
  out[0] = kCountMark;
  std::memcpy(out + 1, &more, sizeof more);  // little-endian hosts only
}

inline std::uint32_t CountAt(const std::uint8_t* entry) {
  std::uint32_t more;
  std::memcpy(&more, entry + 1, sizeof more);
  return more;
}

}  // namespace packed_refs

// A list of runs, in one of two forms. Packed: the symbol table's byte
// stream (see packed_refs). Plain: every line once, in the order met, and
// after a line the name occurs on more than once, minus the number of its
// further occurrences; lines count from 1, so a list of plain lines is a
// list of runs of one.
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
    // The run of `runs` starting at `at`, which follows line `before`
    // (packed).
    Iterator(const RefRuns& runs, std::size_t at, LineNumber before)
        : plain_(runs.plain_),
          packed_(runs.packed_),
          size_(runs.size_),
          at_(at) {
      run_.Line = before;
      Read();
    }

    RefRun operator*() const { return run_; }
    Iterator& operator++() {
      at_ = next_;
      Read();
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    // Reads the run at at_ into run_, and where the next one starts.
    void Read() {
      if (at_ >= size_) return;
      if (plain_ == nullptr) {
        ReadPacked();
        return;
      }
      const LineNumber* lines = plain_;
      const bool repeated = at_ + 1 != size_ && lines[at_ + 1] < 0;
      run_ = RefRun{lines[at_], repeated ? 1 - lines[at_ + 1] : 1};
      next_ = at_ + (repeated ? 2 : 1);
    }
    void ReadPacked() {
      const std::uint8_t* bytes = packed_;
      std::size_t at = at_;
      std::uint64_t value = 0;
      for (int shift = 0;; shift += 7) {
        const std::uint8_t byte = bytes[at++];
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (byte < 0x80) break;
      }
      run_.Line += static_cast<LineNumber>(value >> 1);
      run_.Count = 1;
      while (at < size_ && bytes[at] == packed_refs::kCountMark) {
        run_.Count += packed_refs::CountAt(bytes + at);
        at += packed_refs::kCountBytes;
      }
      next_ = at;
    }

    const LineNumber* plain_ = nullptr;
    const std::uint8_t* packed_ = nullptr;
    std::size_t size_ = 0;
    std::size_t at_ = 0;    // where the current run starts
    std::size_t next_ = 0;  // where the next one starts
    RefRun run_;
  };

  RefRuns() = default;
  // A list in the plain form.
  explicit RefRuns(std::span<const LineNumber> plain)
      : plain_(plain.data()), size_(plain.size()) {
    if (!plain.empty()) {
      last_ = plain.back() < 0 ? plain[plain.size() - 2] : plain.back();
    }
  }
  // A list in the packed form whose last line is `last`.
  RefRuns(std::span<const std::uint8_t> packed, LineNumber last)
      : packed_(packed.data()), size_(packed.size()), last_(last) {}

  Iterator begin() const { return Iterator(*this, 0, 0); }
  Iterator end() const { return Iterator(*this, size_, 0); }
  bool empty() const { return size_ == 0; }
  // The last line of the list; the list must not be empty.
  LineNumber back() const { return last_; }

 private:
  const LineNumber* plain_ = nullptr;
  const std::uint8_t* packed_ = nullptr;
  std::size_t size_ = 0;  // entries (plain) or bytes (packed)
  LineNumber last_ = 0;
};

}  // namespace srcmap

#endif  // SRCMAP_SYMBOLS_REF_RUNS_H_
