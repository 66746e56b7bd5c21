// Deterministic generator of BASIC source texts for the benchmark: realistic
// programs of a given line count, and single pathological lines of a given
// byte count.
#ifndef SRCMAP_BENCH_GENERATE_H_
#define SRCMAP_BENCH_GENERATE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace srcmap::bench {

enum class Style {
  kStructured,    // SUB/FUNCTION program with TYPEs, blocks, DATA, comments
  kNumbered,      // every line numbered 10, 20, 30 ... with jumps between them
  kHeads,         // one line "END END END ..." (a phrase head at every word)
  kNoDelim,       // one line that is a single run of letters and digits
  kNoDelimWords,  // one line "A+A+A+..." (a one-letter word every 2 bytes)
};

// The names used on the command line: "structured", "numbered", "heads",
// "nodelim", "nodelim-words".
std::string_view StyleName(Style style);
bool ParseStyle(std::string_view name, Style* style);

// True for the styles whose size is a line count (structured, numbered);
// the others are sized in bytes.
bool IsSizedByLines(Style style);

struct GenerateOptions {
  Style style = Style::kStructured;
  int64_t lines = 1000;      // structured and numbered: lines in the file
  int64_t bytes = 1 << 20;   // one-line styles: bytes in the line
  uint64_t seed = 1;
};

// The whole file. Structured and numbered texts hold exactly `lines` lines;
// the one-line styles hold one line of exactly `bytes` bytes. Every line
// ends in LF. The same options always give the same text.
std::string Generate(const GenerateOptions& options);

}  // namespace srcmap::bench

#endif  // SRCMAP_BENCH_GENERATE_H_
