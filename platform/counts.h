// The counts that grow with the input: the number of a source line (what the
// listing and the references show) and a column within one line. Both are
// 64 bits, so that no source is too long to count or too wide to scan.
#ifndef SRCMAP_PLATFORM_COUNTS_H_
#define SRCMAP_PLATFORM_COUNTS_H_

#include <cstdint>

namespace srcmap {

// The running number of a source line, from 1, over the main file and its
// included files together.
using LineNumber = std::int64_t;

// A column of a source line, counted from 1.
using ColumnNumber = std::int64_t;

}  // namespace srcmap

#endif  // SRCMAP_PLATFORM_COUNTS_H_
