// Deterministic generator of BASIC source texts for the benchmark: programs
// of a given line count, and single stress lines of a given byte count.
#ifndef SRCMAP_BENCH_GENERATE_H_
#define SRCMAP_BENCH_GENERATE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace srcmap::bench {

// Programs: "structured" (SUBs with blocks, strings, comments and a few
// thousand names) and "numbered" (every labelled line numbered in steps of
// ten; every jump goes back, so labels are met in ascending order, and the
// labels and names together never outnumber the lines) and "one-name"
// (the name X alone on every line: one entry of as many references as
// there are lines). One-line styles:
// "heads", "nodelim", "nodelim-words", "string", "comment", "labels",
// "numbers", "tabs", "keywords", "statements".
struct GenerateOptions {
  std::string style = "structured";
  int64_t lines = 1000;     // programs: lines in the file
  int64_t bytes = 1 << 20;  // one-line styles: bytes in the line
  uint64_t seed = 1;
};

// Every style name, programs first.
std::vector<std::string_view> StyleNames();
bool IsStyle(std::string_view style);
// True for the programs (sized in lines); the others are sized in bytes.
bool IsSizedByLines(std::string_view style);

// The whole file; every line ends in LF. A program holds exactly `lines`
// lines, a one-line style one line of exactly `bytes` bytes. The same
// options always give the same text; an unknown style gives "".
std::string Generate(const GenerateOptions& options);

}  // namespace srcmap::bench

#endif  // SRCMAP_BENCH_GENERATE_H_
