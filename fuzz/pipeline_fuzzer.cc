// libFuzzer target over the whole run: the source reader, the listing, the
// line scan with the symbol table, and the cross reference, through the run
// core that the program itself uses, the report kept in a string sink.
//
// Input layout: four settings bytes, then the source text.
//   byte 0  bit 0 /K, bit 1 /W, bits 2-3 1 = /L, 2 = /C, else neither,
//           bit 4 /I, bit 5 the report behaves as the printer (PRN)
//   byte 1  page size (-5 to 20, 0 meaning 60)
//   byte 2  tab size (from kTabSizes)
//   byte 3  table capacity (3 to 50, or 1000 from 240 up)
//
// At start the fuzzer makes a private directory under $TMPDIR (or /tmp),
// moves into it and writes a few small include files there. The source
// file's name holds an apostrophe, so no $INCLUDE name (which ends at an
// apostrophe) can name it. An input holding "/" or "\" could name files
// outside the directory, devices included: in such inputs every $INCLUDE
// loses its "$", so that no metacommand opens anything.
//
// Every violated invariant calls __builtin_trap().
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run.h"
#include "cli/settings.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/status.h"
#include "symbols/symbol_table.h"
#include "testing/string_sink.h"

namespace {

using srcmap::Status;

constexpr char kSourceName[] = "SRC'.BAS";  // as the command line gives it
constexpr char kSourceFile[] = "src'.bas";  // as it lies on disk
constexpr char kEndOfText = 26;             // Ctrl-Z

constexpr int kTabSizes[] = {4,   1,  2,  8,  3,  5,  7,    16,
                             100, -1, -2, -3, -4, -8, -100, 6};

// Include files beside the source, named in lower case on disk: the
// program's upper-cased names must find them all the same.
struct IncludeFile {
  const char* name;
  const char* text;
};
constexpr IncludeFile kIncludes[] = {
    {"defs.bi",
     "' shared definitions\n"
     "CONST MAXITEMS = 100\r\n"
     "TYPE Item\tName AS STRING * 20\r"
     "DECLARE SUB Show (I AS Item)\n"
     "500 RETURN\n"},
    {"empty.bi", ""},
    {"nest.bi", "' nested\n'$INCLUDE: 'defs.bi'\nGOSUB 500\n"},
    {"noend.bi", "X = 1: GOTO 10"},
};

[[noreturn]] void Violated(const char* what) {
  std::fprintf(stderr, "pipeline_fuzzer: invariant violated: %s\n", what);
  __builtin_trap();
}

void Require(bool holds, const char* what) {
  if (!holds) Violated(what);
}

int screen_fd = -1;
std::string work_dir;

void RemoveWorkDir() {
  if (work_dir.empty()) return;
  std::string source = work_dir + "/" + kSourceFile;
  unlink(source.c_str());
  for (const IncludeFile& file : kIncludes) {
    std::string path = work_dir + "/" + file.name;
    unlink(path.c_str());
  }
  rmdir(work_dir.c_str());
}

void WriteFile(const char* name, const void* bytes, std::size_t size) {
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Violated("cannot create a file in the work directory");
  const char* p = static_cast<const char*>(bytes);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n <= 0) Violated("cannot write a file in the work directory");
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  close(fd);
}

std::string Absolute(const std::string& cwd, const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  return cwd + "/" + path;
}

// The fuzzer leaves the current directory before libFuzzer reads its
// arguments, so relative corpus, dictionary and artifact paths are made
// absolute, and crash files go to the original directory by default.
void AbsolutePaths(int* argc, char*** argv, const std::string& cwd) {
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  static constexpr std::string_view kPathFlags[] = {
      "-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-features_dir=",
      "-merge_control_file="};
  bool has_prefix = false;
  for (int i = 0; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    if (i > 0 && !arg.empty() && arg[0] != '-') {
      arg = Absolute(cwd, arg);
    } else {
      for (std::string_view flag : kPathFlags) {
        if (arg.compare(0, flag.size(), flag) != 0) continue;
        if (flag == "-artifact_prefix=") has_prefix = true;
        arg = std::string(flag) + Absolute(cwd, arg.substr(flag.size()));
        break;
      }
    }
    args.push_back(arg);
  }
  if (!has_prefix) args.push_back("-artifact_prefix=" + cwd + "/");
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(args.size());
  *argv = pointers.data();
}

// A decoded input: the run's settings, the sink's part and the source text.
struct Input {
  srcmap::Settings settings;
  bool printer = false;
  std::string text;
};

// Removes the "$" of every $INCLUDE, in any case.
void DisarmIncludes(std::string& text) {
  const std::string upper = srcmap::AsciiUpper(text);
  for (std::size_t at = upper.find("$INCLUDE"); at != std::string::npos;
       at = upper.find("$INCLUDE", at + 1)) {
    text[at] = '%';
  }
}

Input Decode(const std::uint8_t* data, std::size_t size) {
  std::uint8_t b[4] = {0, 0, 0, 0};
  std::memcpy(b, data, size < 4 ? size : 4);
  const std::size_t skip = size < 4 ? size : 4;
  Input in;
  in.text.assign(reinterpret_cast<const char*>(data) + skip, size - skip);
  srcmap::Settings& s = in.settings;
  s.SrcName = kSourceName;
  s.OutName = "PRN";
  s.KeyWords = (b[0] & 0x01) != 0;
  s.Wide = (b[0] & 0x02) != 0;
  s.ListOnly = ((b[0] >> 2) & 3) == 1;
  s.CrefOnly = ((b[0] >> 2) & 3) == 2;
  s.IncludeOn = (b[0] & 0x10) != 0;
  in.printer = (b[0] & 0x20) != 0;
  s.PageSize = b[1] % 26 - 5;
  if (s.PageSize == 0) s.PageSize = 60;
  s.TabSize = kTabSizes[b[2] % (sizeof kTabSizes / sizeof kTabSizes[0])];
  s.MaxRefs = b[3] >= 240 ? 1000 : 3 + b[3] % 48;
  if (in.text.find_first_of("/\\") != std::string::npos) {
    DisarmIncludes(in.text);
  }
  return in;
}

// The lines of the main file as they must be delivered: ends at LF, CR LF
// or a lone CR, the text ending at Ctrl-Z, a last line without terminator
// still a line.
std::vector<std::string> ExpectedLines(std::string_view text) {
  std::size_t stop = text.find(kEndOfText);
  if (stop != std::string_view::npos) text = text.substr(0, stop);
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(i));
      break;
    }
    lines.emplace_back(text.substr(i, end - i));
    i = end + 1;
    if (text[end] == '\r' && i < text.size() && text[i] == '\n') ++i;
  }
  return lines;
}

// Every physical report line is at most `width` columns. On the printer
// the lines end in CR LF and the codes ESC M (at the start), form feeds
// (before page headers and at the end) and ESC @ (at the end) take no
// column; a file report holds no CR at all.
void CheckWidths(std::string_view report, const Input& in, bool closed) {
  const bool wide = in.settings.Wide;
  const std::size_t width = wide ? 96 : 80;
  if (in.printer) {
    if (wide) {
      Require(report.substr(0, 2) == "\x1bM",
              "wide printer report starts ESC M");
      report.remove_prefix(2);
    }
    if (closed) {
      // A form feed ends the last page, when there was one.
      std::string_view end = report == "\x1b@" ? "\x1b@" : "\f\x1b@";
      Require(report.size() >= end.size() &&
                  report.substr(report.size() - end.size()) == end,
              "printer report ends with its codes");
      report.remove_suffix(end.size());
    }
  }
  while (!report.empty()) {
    std::size_t lf = report.find('\n');
    std::string_view line = report.substr(0, lf);
    report.remove_prefix(lf == std::string_view::npos ? report.size() : lf + 1);
    if (in.printer) {
      if (lf != std::string_view::npos) {
        Require(!line.empty() && line.back() == '\r',
                "printer lines end in CR LF");
        line.remove_suffix(1);
      }
      if (!line.empty() && line.front() == '\f') line.remove_prefix(1);
    } else {
      Require(line.find('\r') == std::string_view::npos,
              "file report lines end in LF alone");
    }
    Require(line.size() <= width, "report line no wider than the page");
  }
}

// Every byte of every line of the main file other than tabs and spaces
// appears in the listing, in order (included lines may come in between).
void CheckListing(std::string_view listing,
                  const std::vector<std::string>& lines) {
  std::size_t at = 0;
  for (const std::string& line : lines) {
    for (char c : line) {
      if (c == '\t' || c == ' ') continue;
      std::size_t found = listing.find(c, at);
      Require(found != std::string_view::npos,
              "listing holds every byte of the source lines in order");
      at = found + 1;
    }
  }
}

// The lines of the report, the printer's CR, form feeds and ESC M taken off.
std::vector<std::string_view> ReportLines(std::string_view report) {
  std::vector<std::string_view> lines;
  if (report.substr(0, 2) == "\x1bM") report.remove_prefix(2);
  while (!report.empty()) {
    std::size_t lf = report.find('\n');
    std::string_view line = report.substr(0, lf);
    report.remove_prefix(lf == std::string_view::npos ? report.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() == '\f') line.remove_prefix(1);
    lines.push_back(line);
  }
  return lines;
}

// Where the cross reference begins: at the first line that is a section
// title (listing lines begin with a line number field or spaces, page
// headers with the date). The end of the report when there is none.
std::size_t CrossReferenceStart(std::string_view report) {
  const std::string references =
      std::string(kSourceName) + " References";
  std::size_t at = 0;
  while (at < report.size()) {
    std::size_t lf = report.find('\n', at);
    std::size_t end = lf == std::string_view::npos ? report.size() : lf;
    std::string_view line = report.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "BASIC Keywords" || line == references) return at;
    at = end + 1;
  }
  return report.size();
}

// The symbol table: references within the lines read and in order, names
// strictly ascending, every record visited once; the cross reference shows
// every name in that order.
void CheckSymbols(const srcmap::SymbolTable& symbols, std::int32_t lines_read,
                  std::string_view cross_reference, bool printed,
                  bool key_words) {
  int visited = 0;
  int previous = 0;
  std::size_t at = 0;
  std::vector<int> order;
  symbols.TraverseSymbols([&](int index) {
    Require(index >= 1 && index <= symbols.NodeCount(), "record index in use");
    ++visited;
    const srcmap::SymbolNode& node = symbols.Node(index);
    if (previous != 0) {
      Require(srcmap::CompareNames(symbols.Node(previous).Name, node.Name) < 0,
              "names strictly ascending");
    }
    previous = index;
    const std::vector<std::int32_t>& refs = symbols.RefList(index);
    Require(!refs.empty(), "every name has a reference");
    std::int32_t last = 0;
    for (std::int32_t line : refs) {
      Require(line >= 1 && line <= lines_read, "reference within lines read");
      Require(line >= last, "references non-decreasing");
      last = line;
    }
    order.push_back(index);
  });
  Require(visited == symbols.NodeCount(), "walk visits every record");
  if (!printed) return;
  // Keywords first (with /K), then the rest, each in walk order.
  for (int pass = 1; pass <= 2; ++pass) {
    if (pass == 1 && !key_words) continue;
    for (int index : order) {
      const srcmap::SymbolNode& node = symbols.Node(index);
      bool keyword = (node.Kind & 0xF0) != 0;
      if (keyword != (pass == 1)) continue;
      std::string_view name(node.Name.data(), node.Name.size());
      std::size_t first = name.find_first_not_of(' ');
      std::size_t last = name.find_last_not_of(' ');
      if (first == std::string_view::npos) continue;
      if ((node.Kind & 0x0F) != srcmap::kLineLabel) first = 0;
      name = name.substr(first, last + 1 - first);
      std::size_t found = cross_reference.find(name, at);
      Require(found != std::string_view::npos,
              "cross reference shows every name in order");
      at = found + name.size();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) Violated("no current directory");
  AbsolutePaths(argc, argv, cwd);

  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                    "/srcmap-fuzz-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) {
    Violated("cannot make the work directory");
  }
  work_dir = dir;
  std::atexit(RemoveWorkDir);
  if (chdir(dir.c_str()) != 0) Violated("cannot enter the work directory");
  for (const IncludeFile& file : kIncludes) {
    WriteFile(file.name, file.text, std::strlen(file.text));
  }
  screen_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (screen_fd < 0) Violated("cannot open /dev/null");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const Input in = Decode(data, size);
  const srcmap::Settings& s = in.settings;
  WriteFile(kSourceFile, in.text.data(), in.text.size());

  srcmap::Console screen(screen_fd);
  srcmap::testing::StringSink sink(in.printer);
  srcmap::Run run(s, srcmap::RunContext{screen, sink, srcmap::Date{2024, 2, 29}});
  const Status status = run.ProduceReport();
  const bool failed = !status.ok();
  if (failed) {
    // Inside the work directory only the names "." and ".." (directories)
    // can fail to open; any other name opens or is not found.
    Require(status.code() == Status::Code::kFailed, "a failure, no more");
    Require(in.text.find("'.'") != std::string::npos ||
                in.text.find("'..'") != std::string::npos,
            "only a directory name fails as an include");
    run.AbortReport();
  } else {
    Require(sink.closed(), "report closes");
  }
  Require(sink.status().ok(), "report written");

  const std::vector<std::string> expected = ExpectedLines(in.text);
  if (!failed && !s.IncludeOn) {
    Require(run.line_no() == static_cast<std::int32_t>(expected.size()),
            "every source line read, no include read without /I");
  }
  Require(run.line_no() >= (failed ? 1 : static_cast<std::int32_t>(
                                             expected.size())),
          "no source line lost");

  const std::string& out = sink.bytes();
  CheckWidths(out, in, sink.closed());
  const std::size_t listing_end = CrossReferenceStart(out);
  bool numbered = false;
  for (std::string_view line : ReportLines(out)) {
    if (line.substr(0, 5) == "   1 ") numbered = true;
  }
  if (s.CrefOnly) {
    Require(!numbered, "no listing with /C");
  } else {
    if (run.line_no() > 0) Require(numbered, "the listing starts at line 1");
    if (!failed) {
      CheckListing(std::string_view(out).substr(0, listing_end), expected);
    }
  }
  const srcmap::SymbolTable& symbols = run.symbols();
  if (s.ListOnly) {
    Require(symbols.NodeCount() == 0, "nothing recorded with /L");
    Require(listing_end == out.size(), "no cross reference with /L");
  }
  Require(symbols.NodeCount() <= s.MaxRefs, "table within its capacity");
  CheckSymbols(symbols, run.line_no(),
               std::string_view(out).substr(listing_end),
               !s.ListOnly && !failed, s.KeyWords);
  return 0;
}
