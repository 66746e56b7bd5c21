// libFuzzer target over the whole line pipeline: the source reader, the
// listing, the line scan with the symbol table, and the cross reference,
// driven in-process the way the run driver drives them.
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
// outside the directory, devices included: for such inputs /I stays off and
// the scanner is given no source reader, so their $INCLUDE metacommands
// open nothing.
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

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/status.h"
#include "report/cross_reference.h"
#include "report/report_writer.h"
#include "report/source_listing.h"
#include "scan/keywords.h"
#include "scan/line_scan.h"
#include "source/source_reader.h"
#include "symbols/symbol_table.h"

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

struct Options {
  bool KeyWords = false;
  bool Wide = false;
  bool ListOnly = false;
  bool CrefOnly = false;
  bool IncludeOn = false;
  bool Printer = false;
  bool Includes = true;  // the scanner may open include files at all
  int PageSize = 60;
  int TabSize = 4;
  int MaxRefs = 1000;
};

Options DecodeOptions(const std::uint8_t* data, std::size_t size,
                      std::string_view text) {
  std::uint8_t b[4] = {0, 0, 0, 0};
  std::memcpy(b, data, size < 4 ? size : 4);
  Options o;
  o.KeyWords = (b[0] & 0x01) != 0;
  o.Wide = (b[0] & 0x02) != 0;
  o.ListOnly = ((b[0] >> 2) & 3) == 1;
  o.CrefOnly = ((b[0] >> 2) & 3) == 2;
  o.IncludeOn = (b[0] & 0x10) != 0;
  o.Printer = (b[0] & 0x20) != 0;
  o.PageSize = b[1] % 26 - 5;
  if (o.PageSize == 0) o.PageSize = 60;
  o.TabSize = kTabSizes[b[2] % (sizeof kTabSizes / sizeof kTabSizes[0])];
  o.MaxRefs = b[3] >= 240 ? 1000 : 3 + b[3] % 48;
  if (text.find_first_of("/\\") != std::string_view::npos) {
    o.IncludeOn = false;
    o.Includes = false;
  }
  return o;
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
void CheckWidths(std::string_view report, const Options& o, int width,
                 bool closed, std::int32_t pages) {
  if (o.Printer) {
    if (o.Wide) {
      Require(report.substr(0, 2) == "\x1bM",
              "wide printer report starts ESC M");
      report.remove_prefix(2);
    }
    if (closed) {
      std::string_view end = pages > 0 ? "\f\x1b@" : "\x1b@";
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
    if (o.Printer) {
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
    Require(line.size() <= static_cast<std::size_t>(width),
            "report line no wider than the page");
  }
}

// Every byte of every listed line other than tabs and spaces appears in the
// listing, in order.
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
  const std::size_t skip = size < 4 ? size : 4;
  const std::string_view text(reinterpret_cast<const char*>(data) + skip,
                              size - skip);
  const Options o = DecodeOptions(data, size, text);
  WriteFile(kSourceFile, text.data(), text.size());

  srcmap::Console screen(screen_fd);
  srcmap::SymbolTable symbols;
  Require(symbols.Create(o.MaxRefs).ok(), "symbol table made");
  srcmap::SourceReader source(o.IncludeOn, o.CrefOnly, kSourceName, &screen);
  srcmap::ReportWriter report(o.PageSize, kSourceName,
                              srcmap::Date{2024, 2, 29});
  srcmap::LineScanner scanner;
  scanner.Symbols = &symbols;
  scanner.Source = o.Includes ? &source : nullptr;
  scanner.Screen = &screen;
  scanner.KeyWords = o.KeyWords;
  scanner.ListOnly = o.ListOnly;

  Require(source.OpenSource(kSourceName).ok(), "source opens");
  report.OpenMemory(o.Printer, o.Wide);
  report.page().PageNo = 0;
  report.page().LineOnPage = o.PageSize;

  std::vector<std::string> listed;      // every line delivered
  std::vector<std::string> main_lines;  // those of the main file
  std::int32_t line_no = 0;
  bool failed = false;
  std::string line;
  for (;;) {
    bool at_end = false;
    Require(source.ReadNextLine(&line, &at_end).ok(), "lines read");
    if (at_end) break;
    if (source.include_depth() == 0) main_lines.push_back(line);
    listed.push_back(line);
    ++line_no;
    if (!o.CrefOnly) {
      srcmap::ListSourceLine(report, line, line_no, o.TabSize);
    }
    Status status = srcmap::ScanLine(scanner, line, line_no);
    if (!status.ok()) {
      // Inside the work directory only the names "." and ".." (directories)
      // can fail to open; any other name opens or is not found.
      Require(line.find("'.'") != std::string::npos ||
                  line.find("'..'") != std::string::npos,
              "only a directory name fails as an include");
      failed = true;
      break;
    }
  }
  source.CloseSource();

  const std::vector<std::string> expected = ExpectedLines(text);
  if (failed) {
    Require(main_lines.size() <= expected.size(), "no extra source lines");
    for (std::size_t i = 0; i < main_lines.size(); ++i) {
      Require(main_lines[i] == expected[i], "source lines as in the file");
    }
  } else {
    Require(main_lines == expected, "source lines as in the file");
    if (!o.IncludeOn) {
      Require(listed.size() == expected.size(), "no include read without /I");
    }
  }

  const std::size_t listing_end = report.memory().size();
  const bool print_cross_reference = !o.ListOnly && !failed;
  if (print_cross_reference) {
    srcmap::WriteCrossReference(report, symbols, o.KeyWords, kSourceName);
  }
  bool closed = false;
  if (!failed) {
    Require(report.CloseReport().ok(), "report closes");
    closed = true;
  }
  Require(report.status().ok(), "report written");

  const std::string& out = report.memory();
  CheckWidths(out, o, report.page().Width, closed, report.page().PageNo);
  if (o.CrefOnly) {
    Require(listing_end == (o.Printer && o.Wide ? 2u : 0u),
            "no listing with /C");
  } else {
    CheckListing(std::string_view(out).substr(0, listing_end), listed);
  }
  if (o.ListOnly) {
    Require(symbols.NodeCount() == 0, "nothing recorded with /L");
  }
  Require(symbols.NodeCount() <= o.MaxRefs, "table within its capacity");
  CheckSymbols(symbols, line_no, std::string_view(out).substr(listing_end),
               print_cross_reference, o.KeyWords);
  return 0;
}
