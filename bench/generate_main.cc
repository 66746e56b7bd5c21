// srcmap_bench_gen: writes one generated BASIC source text to standard output.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/generate.h"

namespace {

// Returns 2 so that main can leave with "return Usage(...)". Everything goes to standard error,
// because standard output carries the generated text. An empty complaint, as --help passes, skips
// just the first message, so help also ends with status 2.
int Usage(std::string_view complaint) {
  if (!complaint.empty()) {
    std::fprintf(stderr, "srcmap_bench_gen: %.*s\n",
                 static_cast<int>(complaint.size()), complaint.data());
  }
  std::string styles;
  for (std::string_view name : srcmap::bench::StyleNames()) {
    if (!styles.empty()) styles += '|';
    styles += name;
  }
  std::fprintf(
      stderr,
      "usage: srcmap_bench_gen --style STYLE (--lines N | --bytes N) "
      "[--seed S] > file\n"
      "  STYLE: %s\n"
      "  structured and numbered are sized in lines (default 1000),\n"
      "  the one-line styles in bytes (default 1048576); seed default 1.\n",
      styles.c_str());
  return 2;
}

// A whole decimal number no greater than `max`, or false.
bool ParseCount(const char* text, unsigned long long max,
                unsigned long long* value) {
  // strtoull itself would skip leading blanks and accept a sign, turning "-1" into a huge value,
  // so the first character must be a digit. This also refuses an empty string and the null that
  // main passes when an option has no value.
  if (text == nullptr || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  *value = std::strtoull(text, &end, 10);
  // Trailing characters leave `end` short of the terminator, so "12x" is refused. For --lines and
  // --bytes, an overflowing number comes back as ULLONG_MAX and fails the limit.
  return *end == '\0' && *value <= max;
}

}  // namespace

int main(int argc, char** argv) {
  srcmap::bench::GenerateOptions options;
  bool have_style = false;
  bool have_lines = false;
  bool have_bytes = false;
  // Options are read in pairs of name and value; a name in last place gets a null value.
  for (int i = 1; i < argc; i += 2) {
    std::string_view arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    unsigned long long number = 0;
    if (arg == "--help" || arg == "-h") return Usage("");
    if (arg == "--style") {
      if (value == nullptr || !srcmap::bench::IsStyle(value))
        return Usage("unknown style");
      options.style = value;
      have_style = true;
    } else if (arg == "--lines") {
      if (!ParseCount(value, 100000000, &number) || number == 0) {
        return Usage("--lines needs a count from 1 to 100000000");
      }
      options.lines = static_cast<int64_t>(number);
      have_lines = true;
    } else if (arg == "--bytes") {
      if (!ParseCount(value, 1ULL << 32, &number)) {
        return Usage("--bytes needs a count from 0 to 4294967296");
      }
      options.bytes = static_cast<int64_t>(number);
      have_bytes = true;
    } else if (arg == "--seed") {
      if (!ParseCount(value, ~0ULL, &number))
        return Usage("--seed needs a number");
      options.seed = number;
    } else {
      return Usage("unknown argument " + std::string(arg));
    }
  }
  if (!have_style) return Usage("--style is required");
  bool by_lines = srcmap::bench::IsSizedByLines(options.style);
  // Checked after the loop so that the options may come in either order. The flags are needed
  // because the defaults in `options` hide whether a size was typed.
  if ((by_lines && have_bytes) || (!by_lines && have_lines)) {
    return Usage(by_lines ? "this style is sized with --lines"
                          : "this style is sized with --bytes");
  }
  std::string text = srcmap::bench::Generate(options);
  // fwrite may only fill the stdio buffer; a full disk can first show up at the flush.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
      std::fflush(stdout) != 0) {
    std::perror("srcmap_bench_gen: write");
    return 1;
  }
  return 0;
}
