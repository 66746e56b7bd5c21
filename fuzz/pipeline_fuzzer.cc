// libFuzzer target over the whole run: the source reader, the listing, the
// line scan with the symbol table and the cross reference, through the run
// core the program uses, the report kept in the tests' string sink.
//
// Input layout: four settings bytes, then the source text.
//   byte 0  bit 0 /K, bit 1 /W, bits 2-3 1 = /L, 2 = /C, else neither,
//           bit 4 /I, bit 5 the report behaves as the printer (PRN)
//   byte 1  page size (-5 to 20, 0 meaning 60)
//   byte 2  tab size (from kTabSizes)
//   byte 3  table capacity (3 to 50, or 1000 from 240 up)
//
// The run takes its names from a private directory under $TMPDIR (or /tmp)
// that holds a few small include files. The source file's name holds an
// apostrophe, so no $INCLUDE name (which ends at one) can name it. In an
// input holding "/" or "\", which could name files outside the directory,
// devices included, every $INCLUDE loses its "$" and opens nothing.
// Every violated invariant calls __builtin_trap().
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run.h"
#include "platform/ascii.h"
#include "testing/string_sink.h"

namespace {

using srcmap::Status;

constexpr char kSourceName[] = "SRC'.BAS";  // as the command line gives it
constexpr char kSourceFile[] = "src'.bas";  // as it lies on disk
constexpr int kTabSizes[] = {4,   1,  2,  8,  3,  5,  7,    16,
                             100, -1, -2, -3, -4, -8, -100, 6};

// Include files beside the source, named in lower case on disk: the
// program's upper-cased names must find them all the same.
constexpr const char* kIncludes[][2] = {
    {"defs.bi",
     "' shared definitions\nCONST MAXITEMS = 100\r\n"
     "TYPE Item\tName AS STRING * 20\rDECLARE SUB Show (I AS Item)\n"
     "500 RETURN\n"},
    {"empty.bi", ""},
    {"nest.bi", "' nested\n'$INCLUDE: 'defs.bi'\nGOSUB 500\n"},
    {"noend.bi", "X = 1: GOTO 10"},
};

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "pipeline_fuzzer: invariant violated: %s\n", what);
  __builtin_trap();
}

std::string work_dir;
int screen_fd = -1;

void RemoveWorkDir() {
  unlink((work_dir + "/" + kSourceFile).c_str());
  for (const auto& file : kIncludes) unlink((work_dir + "/" + file[0]).c_str());
  rmdir(work_dir.c_str());
}

void WriteFile(const char* name, std::string_view bytes) {
  std::string path = work_dir + "/" + name;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  Require(fd >= 0, "a file in the work directory is made");
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    Require(n > 0, "a file in the work directory is written");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  close(fd);
}

// A decoded input: the run's settings, the sink's part and the source text.
struct Input {
  srcmap::Settings settings;
  bool printer = false;
  std::string text;
};

Input Decode(const std::uint8_t* data, std::size_t size) {
  std::uint8_t b[4] = {0, 0, 0, 0};
  const std::size_t skip = size < 4 ? size : 4;
  std::memcpy(b, data, skip);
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
    const std::string upper = srcmap::AsciiUpper(in.text);
    for (std::size_t at = upper.find("$INCLUDE"); at != std::string::npos;
         at = upper.find("$INCLUDE", at + 1)) {
      in.text[at] = '%';
    }
  }
  return in;
}

// The lines of the main file as they must be delivered: ends at LF, CR LF
// or a lone CR, the text ending at Ctrl-Z, a last line without terminator
// still a line.
std::vector<std::string> ExpectedLines(std::string_view text) {
  text = text.substr(0, text.find('\x1a'));
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(i, end - i));
    i = end + 1;
    if (end < text.size() && text[end] == '\r' && i < text.size() &&
        text[i] == '\n') {
      ++i;
    }
  }
  return lines;
}

// The report's lines, each checked: at most the page width; on the printer
// CR LF line ends, ESC M first when wide, a form feed before each later
// page and at the end of the last, then ESC @; a file report holds no CR.
// Returns the lines without their codes.
std::vector<std::string_view> CheckedLines(std::string_view report,
                                           const Input& in, bool closed) {
  const std::size_t width = in.settings.Wide ? 96 : 80;
  if (in.printer && in.settings.Wide) {
    Require(report.substr(0, 2) == "\x1bM", "wide printer report starts ESC M");
    report.remove_prefix(2);
  }
  if (in.printer && closed) {
    std::string_view end = report == "\x1b@" ? "\x1b@" : "\f\x1b@";
    Require(report.size() >= end.size() &&
                report.substr(report.size() - end.size()) == end,
            "printer report ends with its codes");
    report.remove_suffix(end.size());
  }
  std::vector<std::string_view> lines;
  while (!report.empty()) {
    std::size_t lf = report.find('\n');
    std::string_view line = report.substr(0, lf);
    report.remove_prefix(lf == std::string_view::npos ? report.size() : lf + 1);
    if (in.printer && lf != std::string_view::npos) {
      Require(!line.empty() && line.back() == '\r',
              "printer lines end in CR LF");
      line.remove_suffix(1);
    }
    if (in.printer && !line.empty() && line.front() == '\f') {
      line.remove_prefix(1);
    }
    Require(line.find('\r') == std::string_view::npos, "no CR within a line");
    Require(line.size() <= width, "report line no wider than the page");
    lines.push_back(line);
  }
  return lines;
}

// Every byte of every line of the main file other than tabs and spaces
// appears in the listing, in order (included lines may come in between).
void CheckListing(const std::string& listing,
                  const std::vector<std::string>& lines) {
  std::size_t at = 0;
  for (const std::string& line : lines) {
    for (char c : line) {
      if (c == '\t' || c == ' ') continue;
      at = listing.find(c, at);
      Require(at != std::string::npos,
              "listing holds every byte of the source lines in order");
      ++at;
    }
  }
}

// The symbol table: references within the lines read and in order, names
// strictly ascending, every record visited once; the cross reference shows
// every name in that order, keywords first (with /K).
void CheckSymbols(const srcmap::SymbolTable& symbols,
                  srcmap::LineNumber lines_read,
                  const std::string& cross_reference, bool printed,
                  bool key_words) {
  std::vector<int> order;
  symbols.TraverseSymbols([&](int index) {
    Require(index >= 1 && index <= symbols.NodeCount(), "record index in use");
    const srcmap::SymbolNode& node = symbols.Node(index);
    Require(
        order.empty() || srcmap::CompareNames(symbols.Node(order.back()).Name,
                                              node.Name) < 0,
        "names strictly ascending");
    const std::span<const srcmap::LineNumber> refs = symbols.RefList(index);
    Require(!refs.empty(), "every name has a reference");
    srcmap::LineNumber last = 1;
    for (srcmap::LineNumber line : refs) {
      Require(line >= last && line <= lines_read,
              "references in order within the lines read");
      last = line;
    }
    order.push_back(index);
  });
  Require(static_cast<int>(order.size()) == symbols.NodeCount(),
          "walk visits every record");
  if (!printed) return;
  std::size_t at = 0;
  for (bool keywords : {true, false}) {
    if (keywords && !key_words) continue;
    for (int index : order) {
      const srcmap::SymbolNode& node = symbols.Node(index);
      if (((node.Kind & 0xF0) != 0) != keywords) continue;
      std::string_view name(node.Name.data(), node.Name.size());
      name = srcmap::TrimRight(name);
      if ((node.Kind & 0x0F) == srcmap::kLineLabel)
        name = srcmap::TrimLeft(name);
      if (name.empty()) continue;
      at = cross_reference.find(name, at);
      Require(at != std::string::npos,
              "cross reference shows every name in order");
      at += name.size();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                    "/srcmap-fuzz-XXXXXX";
  Require(mkdtemp(dir.data()) != nullptr, "the work directory is made");
  work_dir = dir;
  std::atexit(RemoveWorkDir);
  for (const auto& file : kIncludes) WriteFile(file[0], file[1]);
  screen_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  Require(screen_fd >= 0, "/dev/null opens");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const Input in = Decode(data, size);
  const srcmap::Settings& s = in.settings;
  WriteFile(kSourceFile, in.text);

  srcmap::Console screen(screen_fd);
  srcmap::testing::StringSink sink(in.printer);
  srcmap::Run run(
      s, srcmap::RunContext{screen, sink, srcmap::Date{2024, 2, 29}, work_dir});
  const Status status = run.ProduceReport();
  const bool failed = !status.ok();
  if (failed) {
    // In the work directory only "." and ".." (directories) fail to open as
    // includes; any other name opens or is not found.
    Require(status.code() == Status::Code::kFailed &&
                (in.text.find("'.'") != std::string::npos ||
                 in.text.find("'..'") != std::string::npos),
            "only a directory name fails as an include");
    run.AbortReport();
  }
  Require(failed != sink.closed(), "the report closes unless the run failed");
  Require(sink.status().ok(), "report written");

  const std::vector<std::string> expected = ExpectedLines(in.text);
  const auto lines_read = static_cast<std::size_t>(run.line_no());
  Require(failed ? lines_read >= 1 : lines_read >= expected.size(),
          "no source line lost");
  Require(failed || s.IncludeOn || lines_read == expected.size(),
          "no include read without /I");

  // The cross reference starts at its first section title: listing lines
  // begin with a number field or spaces, page headers with the date. The
  // lines are views into the report, so the split is taken on its bytes,
  // where a source byte after a printer code is still in place.
  const std::string& out = sink.bytes();
  const std::vector<std::string_view> lines =
      CheckedLines(out, in, sink.closed());
  const std::string references = std::string(kSourceName) + " References";
  std::size_t split = out.size();
  bool numbered = false;
  for (std::string_view line : lines) {
    if (line == "BASIC Keywords" || line == references) {
      split = static_cast<std::size_t>(line.data() - out.data());
      break;
    }
    if (line.substr(0, 5) == "   1 ") numbered = true;
  }
  const std::string listing = out.substr(0, split);
  const std::string cross_reference = out.substr(split);
  Require(numbered == (!s.CrefOnly && lines_read > 0),
          "the listing starts at line 1, and there is none with /C");
  if (!failed && !s.CrefOnly) CheckListing(listing, expected);

  const srcmap::SymbolTable& symbols = run.symbols();
  if (s.ListOnly) {
    Require(symbols.NodeCount() == 0, "nothing recorded with /L");
    Require(cross_reference.empty(), "no cross reference with /L");
  }
  Require(symbols.NodeCount() <= s.MaxRefs, "table within its capacity");
  CheckSymbols(symbols, run.line_no(), cross_reference, !s.ListOnly && !failed,
               s.KeyWords);
  return 0;
}
