// libFuzzer target over the whole run: the source reader, the listing, the
// line scan with the symbol table, the cross reference and the line-number
// checks, through the run core the program uses, the report (paginated text
// or HTML) kept in the tests' string sink.
//
// Input layout: four settings bytes, then the source text.
//   byte 0  bit 0 /K, bit 1 /W, bits 2-3 1 = /L, 2 = /C, else neither,
//           bit 4 /I, bit 5 the report behaves as the printer (PRN),
//           bit 6 /X, bit 7 /D (which drops /L, as the command line
//           refuses the two together)
//   byte 1  page size (-5 to 20, 0 meaning 60)
//   byte 2  bits 0-3 tab size (from kTabSizes), bits 4-6 1 = /G, 2 = /E,
//           3 = /Q, 4 = /J (each with what the command line sets with it:
//           /X, neither /C nor /L, and /D with /Q), bit 7 /H (never on the
//           printer, which the command line refuses, nor with an editor
//           output)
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

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run.h"
#include "platform/ascii.h"
#include "report/text_encoding.h"
#include "symbols/symbol_name.h"
#include "testing/string_sink.h"
#include "testing/symbol_names.h"

namespace {

using srcmap::Status;

constexpr char kSourceName[] = "SRC'.BAS";  // as the command line gives it
constexpr char kSourceFile[] = "src'.bas";  // as it lies on disk
constexpr char kScreenFile[] = "screen'.txt";  // what the run shows
constexpr int kTabSizes[] = {4,   1,  2,  8,  3,  5,  7,    16,
                             100, -1, -2, -3, -4, -8, -100, 6};
static_assert(sizeof kTabSizes / sizeof kTabSizes[0] == 16);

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

void RemoveWorkDir() {
  unlink((work_dir + "/" + kSourceFile).c_str());
  unlink((work_dir + "/" + kScreenFile).c_str());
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
  s.ExactScan = (b[0] & 0x40) != 0;
  s.CheckLines = (b[0] & 0x80) != 0;
  if (s.CheckLines) s.ListOnly = false;
  s.HtmlReport = (b[2] & 0x80) != 0;
  if (!s.HtmlReport) {
    const int editor = (b[2] >> 4) & 7;
    s.TagsFile = editor == 1;
    s.EmacsTags = editor == 2;
    s.QuickfixList = editor == 3;
    s.JsonReport = editor == 4;
  }
  if (srcmap::EditorOutput(s)) {
    s.ExactScan = true;
    s.ListOnly = false;
    s.CrefOnly = false;
    if (s.QuickfixList) s.CheckLines = true;
  }
  if (s.HtmlReport || srcmap::EditorOutput(s)) in.printer = false;
  s.PageSize = b[1] % 26 - 5;
  if (s.PageSize == 0) s.PageSize = 60;
  s.TabSize = kTabSizes[b[2] & 0x0F];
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
    const std::vector<srcmap::LineNumber> refs =
        srcmap::testing::EveryLine(symbols.RefList(index));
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
      if (srcmap::IsKeywordKind(node.Kind) != keywords) continue;
      std::string_view name(node.Name.data(), node.Name.size());
      name = srcmap::TrimRight(name);
      if (srcmap::IsLabelKind(node.Kind)) name = srcmap::TrimLeft(name);
      if (name.empty()) continue;
      at = cross_reference.find(name, at);
      Require(at != std::string::npos,
              "cross reference shows every name in order");
      at += name.size();
    }
  }
}

std::string ReadFile(const char* name) {
  std::string path = work_dir + "/" + name;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Require(fd >= 0, "a file in the work directory opens");
  std::string bytes;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    Require(n >= 0, "a file in the work directory is read");
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

// What the screen's last line says about the line-number checks: found is
// false when it is not that line.
struct ShownChecks {
  bool found = false;
  int missing = 0;
  int duplicate = 0;
};

ShownChecks ShownLineChecks(std::string_view screen) {
  ShownChecks shown;
  if (screen.empty() || screen.back() != '\n') return shown;
  screen.remove_suffix(1);
  const std::size_t start = screen.find_last_of('\n');
  const std::string line(
      screen.substr(start == std::string_view::npos ? 0 : start + 1));
  shown.found = std::sscanf(line.c_str(), "Line Number Checks: %d Missing, %d",
                            &shown.missing, &shown.duplicate) == 2 &&
                line == "Line Number Checks: " + std::to_string(shown.missing) +
                            " Missing, " + std::to_string(shown.duplicate) +
                            " Duplicate";
  return shown;
}

// The HTML document as far as the fuzzer reads it.
struct HtmlFacts {
  std::vector<std::string> ids;  // in document order
  std::string xref_text;         // the cross reference's text, tags dropped
};

constexpr std::string_view kElements[] = {
    "html", "head", "meta", "title", "style", "body", "h1",
    "h2",   "nav",  "p",    "div",   "span",  "a"};
constexpr std::string_view kAttributes[] = {
    "lang", "charset", "name", "content", "id", "class", "href"};

template <std::size_t N>
bool OneOf(std::string_view word, const std::string_view (&set)[N]) {
  for (std::string_view known : set) {
    if (word == known) return true;
  }
  return false;
}

bool IsLowerOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Text between tags: no < > or ", and every & opens one of the escapes.
// Appends the text as it reads to `plain`.
void CheckText(std::string_view text, std::string* plain) {
  static constexpr std::string_view kEscapes[][2] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&quot;", "\""}};
  while (!text.empty()) {
    Require(text[0] != '>' && text[0] != '"', "no bare > or \" in text");
    if (text[0] != '&') {
      if (plain != nullptr) plain->push_back(text[0]);
      text.remove_prefix(1);
      continue;
    }
    bool known = false;
    for (const auto& escape : kEscapes) {
      if (text.substr(0, escape[0].size()) == escape[0]) {
        if (plain != nullptr) plain->append(escape[1]);
        text.remove_prefix(escape[0].size());
        known = true;
        break;
      }
    }
    Require(known, "every & in text is an escape");
  }
}

// An attribute value with its escapes read.
std::string Unescaped(std::string_view value) {
  std::string plain;
  CheckText(value, &plain);
  return plain;
}

// A fragment with its %XX sequences read, as the browser finds its id.
std::string PercentDecoded(std::string_view fragment) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    Require(c >= 'a' && c <= 'f', "a % in a link is followed by hex digits");
    return c - 'a' + 10;
  };
  std::string plain;
  for (std::size_t i = 0; i < fragment.size(); ++i) {
    if (fragment[i] != '%') {
      plain.push_back(fragment[i]);
      continue;
    }
    Require(i + 2 < fragment.size(), "a % in a link has two hex digits");
    plain.push_back(
        static_cast<char>(hex(fragment[i + 1]) * 16 + hex(fragment[i + 2])));
    i += 2;
  }
  return plain;
}

// The document is well formed enough for a browser to read it as meant:
// only the elements and attributes the writer uses, properly nested, no
// link inside a link, no script and no event attribute; ids unique, and
// every href="#x" has its id="x". The letter bar's text is not the cross
// reference's.
HtmlFacts CheckHtml(std::string_view doc) {
  constexpr std::string_view kDoctype = "<!DOCTYPE html>\n";
  constexpr std::string_view kEnd = "</body>\n</html>\n";
  Require(doc.substr(0, kDoctype.size()) == kDoctype, "HTML starts DOCTYPE");
  Require(
      doc.size() >= kEnd.size() && doc.substr(doc.size() - kEnd.size()) == kEnd,
      "HTML ends with </body></html>");
  HtmlFacts facts;
  std::set<std::string> ids;
  std::vector<std::string> hrefs;
  std::vector<std::string_view> open;
  bool in_xref = false;
  std::size_t letters_depth = 0;  // the open letter bar's depth, 0: none
  std::size_t at = kDoctype.size();
  while (at < doc.size()) {
    std::size_t lt = doc.find('<', at);
    if (lt == std::string_view::npos) lt = doc.size();
    CheckText(doc.substr(at, lt - at),
              in_xref && letters_depth == 0 ? &facts.xref_text : nullptr);
    if (lt == doc.size()) break;
    at = lt + 1;
    const bool closing = at < doc.size() && doc[at] == '/';
    if (closing) ++at;
    std::size_t name_end = at;
    while (name_end < doc.size() && IsLowerOrDigit(doc[name_end])) ++name_end;
    const std::string_view name = doc.substr(at, name_end - at);
    Require(OneOf(name, kElements), "only the writer's elements");
    at = name_end;
    if (closing) {
      Require(at < doc.size() && doc[at] == '>', "a closing tag ends at once");
      ++at;
      Require(!open.empty() && open.back() == name, "elements nest properly");
      if (open.size() == letters_depth) letters_depth = 0;
      open.pop_back();
      if (in_xref) facts.xref_text.push_back(' ');
      continue;
    }
    if (name == "h2") in_xref = true;
    bool letters = false;
    for (;;) {
      Require(at < doc.size(), "a tag ends");
      if (doc[at] == '>') {
        ++at;
        break;
      }
      Require(doc[at] == ' ', "attributes are separated by a space");
      ++at;
      std::size_t attr_end = at;
      while (attr_end < doc.size() && IsLowerOrDigit(doc[attr_end])) {
        ++attr_end;
      }
      const std::string_view attr = doc.substr(at, attr_end - at);
      Require(OneOf(attr, kAttributes), "only the writer's attributes");
      Require(doc.substr(attr_end, 2) == "=\"", "attribute values are quoted");
      const std::size_t value_at = attr_end + 2;
      const std::size_t value_end = doc.find('"', value_at);
      Require(value_end != std::string_view::npos, "attribute value ends");
      const std::string value =
          Unescaped(doc.substr(value_at, value_end - value_at));
      if (attr == "id") {
        Require(ids.insert(value).second, "ids are unique");
        facts.ids.push_back(value);
      } else if (attr == "href") {
        Require(value.size() > 1 && value[0] == '#',
                "links go to ids of the document");
        Require(value.find_first_of("\"<>&") == std::string::npos,
                "links need no escapes");
        hrefs.push_back(PercentDecoded(std::string_view(value).substr(1)));
      } else if (attr == "class" && value == "letters") {
        letters = true;
      }
      at = value_end + 1;
    }
    if (name == "a") {
      for (std::string_view outer : open) {
        Require(outer != "a", "no link inside a link");
      }
    }
    if (name == "meta") continue;  // a void element
    open.push_back(name);
    if (letters) letters_depth = open.size();
    if (name == "style") {
      const std::size_t end = doc.find("</style>", at);
      Require(end != std::string_view::npos, "the style ends");
      Require(doc.substr(at, end - at).find('<') == std::string_view::npos,
              "the style holds no tag");
      at = end;
    }
  }
  Require(open.empty(), "every element is closed");
  for (const std::string& href : hrefs) {
    Require(ids.count(href) == 1, "every fragment link has its id");
  }
  return facts;
}

// The line numbers of the entry with id `id`, as the document shows them.
std::vector<srcmap::LineNumber> EntryLines(std::string_view doc,
                                     const std::string& id) {
  const std::string open = "<div id=\"" + id + "\"><span class=\"name\">";
  std::size_t at = doc.find(open);
  Require(at != std::string_view::npos, "an entry is a name and its lines");
  at = doc.find("</span>", at);
  const std::size_t end = doc.find("</div>", at);
  std::vector<srcmap::LineNumber> lines;
  std::int64_t number = -1;
  bool in_tag = false;
  for (std::size_t i = at + 7; i <= end; ++i) {
    const char c = i < end ? doc[i] : ' ';
    if (c == '<') in_tag = true;
    if (!in_tag && c >= '0' && c <= '9') {
      number = (number < 0 ? 0 : number * 10) + (c - '0');
      Require(number <= 32767, "line numbers within the lines read");
    } else if (number >= 0) {
      lines.push_back(static_cast<srcmap::LineNumber>(number));
      number = -1;
    }
    if (c == '>') in_tag = false;
  }
  return lines;
}

// The HTML report: a well-formed document, or none after a failure; with
// the listing, lines L1 to the last line kept in order; with the cross
// reference, one entry for each record and the names in order; with /D, one
// Missing entry per label that the screen counts, holding exactly the
// label's references, and one Duplicate entry per label that starts two or
// more lines, those lines in order and among its references.
void CheckHtmlReport(const std::string& doc, const Input& in, bool failed,
                     srcmap::LineNumber lines_read,
                     const srcmap::SymbolTable& symbols,
                     const ShownChecks& shown) {
  const srcmap::Settings& s = in.settings;
  // Stopped, the document is dropped rather than left cut off.
  if (failed) {
    Require(doc.empty(), "a stopped HTML report leaves no document");
    return;
  }
  const HtmlFacts facts = CheckHtml(doc);
  srcmap::LineNumber listed = 0;
  int entries = 0;
  std::vector<std::string> missing;
  std::vector<std::string> duplicate;
  static constexpr std::string_view kPlaces[] = {
      "index", "listing", "keywords", "references", "missing", "duplicate"};
  for (const std::string& id : facts.ids) {
    const std::string_view text = id;
    auto rest_after = [&text](std::string_view prefix) {
      return text.substr(0, prefix.size()) == prefix &&
             text.size() > prefix.size();
    };
    if (OneOf(text, kPlaces)) continue;
    if (text[0] == 'L' && text.size() > 1 &&
        text.find_first_not_of("0123456789", 1) == std::string_view::npos) {
      Require(id == "L" + std::to_string(++listed), "lines L1, L2, ...");
    } else if (rest_after("ref-") || rest_after("kw-")) {
      ++entries;
    } else if (rest_after("missing-")) {
      missing.emplace_back(text.substr(8));
    } else if (rest_after("duplicate-")) {
      duplicate.emplace_back(text.substr(10));
    } else {
      Require(false, "ids are places, lines and entries");
    }
  }
  if (s.CrefOnly) {
    Require(listed == 0, "no listing with /C");
  } else {
    Require(listed == lines_read, "the listing holds every line read");
  }
  if (s.ListOnly) {
    Require(entries == 0 && missing.empty() && duplicate.empty(),
            "no cross reference with /L");
    return;
  }
  Require(entries == symbols.NodeCount(), "every record has its entry");
  CheckSymbols(symbols, lines_read, facts.xref_text, true, s.KeyWords);
  if (!s.CheckLines) {
    Require(missing.empty() && duplicate.empty(), "no checks without /D");
    return;
  }
  Require(static_cast<int>(missing.size()) == shown.missing &&
              static_cast<int>(duplicate.size()) == shown.duplicate,
          "the screen counts the check entries");
  for (const std::string& label : missing) {
    srcmap::SymbolName name;
    srcmap::SetLabelToken(name, label);
    const int record = symbols.Find(name);
    Require(record != 0, "a missing label has its record");
    Require(label.find_first_not_of('0') != std::string::npos,
            "label 0 is never missing");
    const std::vector<srcmap::LineNumber> refs =
        srcmap::testing::EveryLine(symbols.RefList(record));
    Require(EntryLines(doc, "missing-" + label) ==
                std::vector<srcmap::LineNumber>(refs.begin(), refs.end()),
            "a missing label lists its references");
  }
  for (const std::string& label : duplicate) {
    Require(std::find(missing.begin(), missing.end(), label) == missing.end(),
            "no label both missing and duplicate");
    srcmap::SymbolName name;
    srcmap::SetLabelToken(name, label);
    const int record = symbols.Find(name);
    Require(record != 0, "a duplicate label has its record");
    const std::vector<srcmap::LineNumber> lines =
        EntryLines(doc, "duplicate-" + label);
    Require(lines.size() >= 2, "a duplicate starts two lines or more");
    const std::vector<srcmap::LineNumber> refs =
        srcmap::testing::EveryLine(symbols.RefList(record));
    std::size_t r = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      Require(i == 0 || lines[i - 1] < lines[i], "each line starts once");
      while (r < refs.size() && refs[r] != lines[i]) ++r;
      Require(r < refs.size(), "the lines a label starts are among its own");
      ++r;
    }
  }
}

// The report model the run built: every line read belongs to a file and
// counts there, in reading order; every kept occurrence lies on its line,
// names its record's name, and has a role that agrees with what it
// defines; every definition is found again by its name; the label starts
// come in record order, each found again by its record, and are exactly the
// kept line labels that start their lines; the entries come in their
// sections' kinds.
void CheckModel(const srcmap::ReportModel& model,
                const srcmap::SymbolTable& symbols, std::size_t lines_read,
                bool key_words) {
  using srcmap::OccurrenceRole;
  const auto files = model.files();
  Require(!files.empty() && files[0].Parent == -1, "the main file is first");
  srcmap::LineNumber counted = 0;
  for (std::size_t f = 0; f < files.size(); ++f) {
    counted += files[f].Lines;
    Require(f == 0 || (files[f].Parent >= 0 &&
                       static_cast<std::size_t>(files[f].Parent) < f),
            "an included file's parent was opened before it");
  }
  Require(counted == static_cast<srcmap::LineNumber>(lines_read),
          "every line read counts in its file");
  const srcmap::ModelNeeds& needs = model.needs();
  if (needs.Lines) {
    const auto lines = model.lines();
    Require(lines.size() == lines_read, "every line read is kept");
    std::vector<srcmap::LineNumber> file_lines(files.size(), 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto file = static_cast<std::size_t>(lines[i].File);
      Require(lines[i].LineNo == static_cast<srcmap::LineNumber>(i) + 1 &&
                  file < files.size() &&
                  lines[i].FileLine == ++file_lines[file],
              "lines run on, each the next of its file");
    }
    for (const srcmap::ModelMark& mark : model.include_marks()) {
      Require(mark.BeforeLine <= lines.size() && mark.File > 0 &&
                  static_cast<std::size_t>(mark.File) < files.size(),
              "an include mark stands among the lines and names a file");
    }
  }
  if (needs.Occurrences) {
    for (std::size_t i = 0; i < model.lines().size(); ++i) {
      // Without the texts (the JSON document keeps none), no column is
      // past the end of a line.
      const auto text_size =
          needs.LineTexts
              ? static_cast<srcmap::ColumnNumber>(model.LineText(i).size())
              : std::numeric_limits<srcmap::ColumnNumber>::max() / 2;
      for (const srcmap::ModelOccurrence& kept : model.LineOccurrencesOf(i)) {
        const srcmap::PlacedOccurrence found = model.Placed(i, kept);
        Require(found.LineNo == model.lines()[i].LineNo &&
                    found.File == model.lines()[i].File &&
                    found.FileLine == model.lines()[i].FileLine &&
                    model.LineIndexOf(static_cast<std::size_t>(
                        &kept - model.occurrences().data())) == i,
                "an occurrence stands on its line");
        Require(found.Column >= 1 && found.Length >= 1 &&
                    found.Column + found.Length - 1 <= text_size,
                "an occurrence lies within its line");
        Require(found.ContinuationLength == 0 ||
                    (found.Kind == srcmap::OccurrenceKind::kPhrase &&
                     found.ContinuationColumn > found.Column &&
                     found.ContinuationColumn + found.ContinuationLength - 1 <=
                         text_size),
                "a phrase's continuation lies after its head on the line");
        Require(
            found.Record == 0 || symbols.Node(found.Record).Name == found.Name,
            "an occurrence names its record's name");
        Require((found.Role == OccurrenceRole::kReference) ==
                    (found.Defines == srcmap::DefinitionKind::kNothing),
                "only a definition or declaration defines something");
        Require(!found.StartsLine ||
                    found.Defines == srcmap::DefinitionKind::kLabel,
                "a line number that starts its line defines it");
      }
    }
  }
  if (needs.Definitions) {
    const auto definitions = model.definitions();
    for (std::size_t i = 0; i < definitions.size(); ++i) {
      const srcmap::SymbolName& name = definitions[i].Name;
      const auto group =
          model.FindDefinitions(std::string_view(name.data(), name.size()));
      Require(std::find(group.begin(), group.end(),
                        static_cast<std::int32_t>(i)) != group.end(),
              "a definition is found by its name");
    }
  }
  if (needs.LabelStarts) {
    const auto starts = model.label_starts();
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const srcmap::LabelStart& start = starts[i];
      Require(start.Record > 0 && start.Record <= symbols.NodeCount() &&
                  srcmap::IsLabelKind(symbols.Node(start.Record).Kind),
              "a label start names a label's record");
      Require(i == 0 || starts[i - 1].Record < start.Record ||
                  (starts[i - 1].Record == start.Record &&
                   starts[i - 1].LineNo < start.LineNo),
              "label starts by record, each label's in reading order");
      const auto same = model.LabelStartsOf(start.Record);
      Require(!same.empty() && same.data() <= &start &&
                  &start < same.data() + same.size(),
              "a label start is found by its record");
      Require(
          start.Definition < 0 ||
              (needs.Definitions &&
               static_cast<std::size_t>(start.Definition) <
                   model.definitions().size() &&
               model.definitions()[static_cast<std::size_t>(start.Definition)]
                       .LineNo == start.LineNo),
          "a label start's definition stands on its line");
    }
    if (needs.Occurrences) {
      std::size_t kept = 0;
      for (const srcmap::ModelOccurrence& found : model.occurrences()) {
        if (found.StartsLine && found.Record > 0) ++kept;
      }
      Require(kept == starts.size(),
              "every kept label that starts its line is a label start");
    }
  }
  srcmap::SectionKind section = srcmap::SectionKind::kKeywords;
  model.VisitEntries(
      [&](const srcmap::SectionHeading& heading) { section = heading.Kind; },
      [&](const srcmap::CrossReferenceEntry& entry) {
        Require((entry.Kind == srcmap::EntryKind::kKeyword) ==
                    (section == srcmap::SectionKind::kKeywords),
                "keywords, and only they, stand in the keyword section");
        Require(key_words || section != srcmap::SectionKind::kKeywords,
                "no keyword section without /K");
      });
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
  return 0;
}

// A JSON value from `at` in `doc`, by the grammar; moves `at` past it.
// Strings must be UTF-8 with no control code unescaped.
bool JsonValue(std::string_view doc, std::size_t& at, int depth);

bool JsonString(std::string_view doc, std::size_t& at) {
  if (at >= doc.size() || doc[at] != '"') return false;
  const std::size_t begin = ++at;
  while (at < doc.size() && doc[at] != '"') {
    const auto c = static_cast<unsigned char>(doc[at]);
    if (c < 0x20) return false;
    if (c == '\\') {
      ++at;
      if (at >= doc.size()) return false;
      if (doc[at] == 'u') {
        if (at + 4 >= doc.size()) return false;
        for (int i = 1; i <= 4; ++i) {
          if (!std::isxdigit(static_cast<unsigned char>(doc[at + i]))) {
            return false;
          }
        }
        at += 4;
      } else if (std::string_view("\"\\/bfnrt").find(doc[at]) ==
                 std::string_view::npos) {
        return false;
      }
    }
    ++at;
  }
  if (at >= doc.size()) return false;
  const bool utf8 = srcmap::IsValidUtf8(doc.substr(begin, at - begin));
  ++at;
  return utf8;
}

void JsonSpace(std::string_view doc, std::size_t& at) {
  while (at < doc.size() &&
         std::string_view(" \n\r\t").find(doc[at]) != std::string_view::npos) {
    ++at;
  }
}

bool JsonValue(std::string_view doc, std::size_t& at, int depth) {
  if (depth > 16) return false;
  JsonSpace(doc, at);
  if (at >= doc.size()) return false;
  const char c = doc[at];
  if (c == '"') return JsonString(doc, at);
  if (c == '{' || c == '[') {
    const char close = c == '{' ? '}' : ']';
    ++at;
    JsonSpace(doc, at);
    if (at < doc.size() && doc[at] == close) return ++at, true;
    for (;;) {
      if (c == '{') {
        JsonSpace(doc, at);
        if (!JsonString(doc, at)) return false;
        JsonSpace(doc, at);
        if (at >= doc.size() || doc[at++] != ':') return false;
      }
      if (!JsonValue(doc, at, depth + 1)) return false;
      JsonSpace(doc, at);
      if (at >= doc.size()) return false;
      if (doc[at] == close) return ++at, true;
      if (doc[at++] != ',') return false;
    }
  }
  if (doc.substr(at, 4) == "true") return at += 4, true;
  if (doc.substr(at, 5) == "false") return at += 5, true;
  const std::size_t begin = at;
  if (at < doc.size() && doc[at] == '-') ++at;
  while (at < doc.size() && std::isdigit(static_cast<unsigned char>(doc[at]))) {
    ++at;
  }
  return at > begin && doc[at - 1] != '-';
}

// The output of /G, /E, /Q or /J: nothing after a failed run; otherwise
// well formed, with a tag or finding for what the model and the screen
// say there is.
void CheckEditorOutput(const std::string& out, const srcmap::Settings& s,
                       bool failed, const srcmap::ReportModel& model,
                       const ShownChecks& shown) {
  if (failed) {
    Require(out.empty(), "a failed run writes no editor output");
    return;
  }
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = out.find('\n', at);
    Require(end != std::string::npos, "every line of the output ends");
    lines.push_back(std::string_view(out).substr(at, end - at));
    at = end + 1;
  }
  if (s.TagsFile) {
    Require(lines.size() >= 5, "the pseudo-tags");
    for (std::size_t i = 0; i < 5; ++i) {
      Require(lines[i].substr(0, 6) == "!_TAG_", "a pseudo-tag");
    }
    Require(std::is_sorted(lines.begin() + 5, lines.end()),
            "the tags sorted by bytes");
    for (std::size_t i = 5; i < lines.size(); ++i) {
      const std::string_view line = lines[i];
      const std::size_t name_end = line.find('\t');
      const std::size_t file_end = line.find('\t', name_end + 1);
      const std::size_t address_end = line.find(";\"\tkind:", file_end + 1);
      Require(name_end > 0 && name_end != std::string_view::npos &&
                  file_end != std::string_view::npos &&
                  address_end != std::string_view::npos &&
                  address_end > file_end + 1,
              "a tag: name, file, line number, kind");
      for (std::size_t k = file_end + 1; k < address_end; ++k) {
        Require(std::isdigit(static_cast<unsigned char>(line[k])) != 0,
                "a tag's address is its line number");
      }
      Require(std::string_view("lftcv").find(line[address_end + 8]) !=
                  std::string_view::npos,
              "a tag's kind");
    }
  } else if (s.EmacsTags) {
    std::size_t at = 0;
    std::size_t sections = 0;
    while (at < out.size()) {
      Require(out.compare(at, 2, "\x0c\n") == 0, "a TAGS section starts");
      const std::size_t head_end = out.find('\n', at + 2);
      const std::size_t comma = out.rfind(',', head_end);
      Require(head_end != std::string::npos && comma != std::string::npos &&
                  comma > at + 2,
              "a TAGS section names its file and size");
      const std::size_t size = std::stoul(out.substr(comma + 1));
      at = head_end + 1;
      Require(at + size <= out.size(), "a TAGS section holds its size");
      const std::string_view body = std::string_view(out).substr(at, size);
      Require(body.empty() || body.back() == '\n', "TAGS entries end");
      for (std::size_t e = 0; e < body.size();) {
        const std::size_t end = body.find('\n', e);
        const std::string_view entry = body.substr(e, end - e);
        const std::size_t del = entry.find('\x7f');
        const std::size_t soh = entry.find('\x01');
        Require(del != std::string_view::npos && soh > del &&
                    soh != std::string_view::npos &&
                    entry.find(',', soh) != std::string_view::npos,
                "a TAGS entry: text, name, line and offset");
        e = end + 1;
      }
      at += size;
      ++sections;
    }
    // A file read more than once (included twice, or by every module) has
    // one section.
    std::set<std::string> paths;
    for (const srcmap::SourceFile& file : model.files()) {
      paths.insert(file.Path);
    }
    Require(sections == paths.size(), "a TAGS section a file");
  } else if (s.QuickfixList) {
    for (std::string_view line : lines) {
      Require(line.find(": warning: ") != std::string_view::npos,
              "a quickfix line");
    }
    Require(lines.size() >= static_cast<std::size_t>(shown.missing) +
                                static_cast<std::size_t>(shown.duplicate),
            "a finding for each check entry at least");
  } else if (s.JsonReport) {
    std::size_t at = 0;
    Require(JsonValue(out, at, 0), "the JSON document parses");
    Require(out.substr(at) == "\n", "one JSON document, then a line end");
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const Input in = Decode(data, size);
  const srcmap::Settings& s = in.settings;
  WriteFile(kSourceFile, in.text);
  WriteFile(kScreenFile, "");
  const std::string screen_path = work_dir + "/" + kScreenFile;
  const int screen_fd =
      open(screen_path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  Require(screen_fd >= 0, "the screen file opens");

  srcmap::testing::StringSink sink(in.printer);
  srcmap::Console screen(screen_fd);
  srcmap::Run run(
      s, srcmap::RunContext{screen, sink, srcmap::Date{2024, 2, 29}, work_dir,
                            srcmap::ModelNeeds{.Lines = true,
                                         .LineTexts = true,
                                         .Occurrences = true,
                                         .Definitions = true,
                                         .IncludeMarks = true,
                                         .LabelStarts = true}});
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
  Require(screen.Flush().ok(), "the screen is written");
  close(screen_fd);
  const std::size_t lines_read = static_cast<std::size_t>(run.line_no());
  const srcmap::SymbolTable& symbols = run.symbols();
  CheckModel(run.model(), symbols, lines_read, s.KeyWords);
  const ShownChecks shown = ShownLineChecks(ReadFile(kScreenFile));
  Require(failed != sink.closed(), "the report closes unless the run failed");
  Require(sink.status().ok(), "report written");
  Require(
      shown.found == (!failed && (shown.missing > 0 || shown.duplicate > 0)),
      "the checks line counts something, after a run that ended well");
  Require(!shown.found || s.CheckLines, "no checks line without /D");

  const std::vector<std::string> expected = ExpectedLines(in.text);
  Require(failed ? lines_read >= 1 : lines_read >= expected.size(),
          "no source line lost");
  Require(failed || s.IncludeOn || lines_read == expected.size(),
          "no include read without /I");
  if (s.ListOnly) Require(symbols.NodeCount() == 0, "nothing recorded with /L");
  // With /X the table grows past its first size.
  Require(s.ExactScan || symbols.NodeCount() <= s.MaxRefs,
          "table within its capacity");
  const auto line_count = static_cast<srcmap::LineNumber>(lines_read);

  const std::string& out = sink.bytes();
  if (srcmap::EditorOutput(s)) {
    CheckEditorOutput(out, s, failed, run.model(), shown);
    return 0;
  }
  if (s.HtmlReport) {
    CheckSymbols(symbols, line_count, "", false, s.KeyWords);
    CheckHtmlReport(out, in, failed, line_count, symbols, shown);
    return 0;
  }

  // The cross reference starts at its first section title: listing lines
  // begin with a number field or spaces, page headers with the date. The
  // lines are views into the report, so the split is taken on its bytes,
  // where a source byte after a printer code is still in place.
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

  if (s.ListOnly) {
    Require(cross_reference.empty(), "no cross reference with /L");
  }
  CheckSymbols(symbols, line_count, cross_reference, !s.ListOnly && !failed,
               s.KeyWords);

  // A check section's title stands on a line of its own only when the
  // screen counts its entries: in its title block, or in the headers of
  // the pages that follow when the block did not fit (a section that ends
  // on that page shows no title).
  bool missing_title = false;
  bool duplicate_title = false;
  for (std::string_view line : lines) {
    missing_title = missing_title || line == "Missing Line Numbers";
    duplicate_title = duplicate_title || line == "Duplicate Line Numbers";
  }
  Require((!missing_title || shown.missing > 0) &&
              (!duplicate_title || shown.duplicate > 0),
          "a check section's title only with entries the screen counts");
  return 0;
}
