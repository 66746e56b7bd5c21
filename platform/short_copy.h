// A copy of a few bytes without a call: most pieces the report writers
// copy are short.
#ifndef SRCMAP_PLATFORM_SHORT_COPY_H_
#define SRCMAP_PLATFORM_SHORT_COPY_H_

#include <cstddef>
#include <cstring>

namespace srcmap {

// Copies `size` bytes, at most 32, from `from` to `to` by two copies of a
// fixed size that overlap, not byte by byte or by a call.
inline void CopyShort(const char* from, std::size_t size, char* to) {
  if (size >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + size - 16, from + size - 16, 16);
  } else if (size >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else if (size > 0) {
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
}

}  // namespace srcmap

#endif  // SRCMAP_PLATFORM_SHORT_COPY_H_
