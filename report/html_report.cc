#include "report/html_report.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/ascii.h"
#include "platform/interrupt.h"
#include "report/html_ids.h"
#include "report/text_encoding.h"

namespace srcmap {

namespace {

// What a link on a kept line leads to.
enum LinkTo : std::uint8_t {
  kToName,        // Target is the name's record: the line of its one
                  // definition, or its entry
  kToEntry,       // Target is the record: its entry (a definition itself,
                  // or a keyword)
  kToLabel,       // Target is the label's record: the first line it starts
  kToNamedName,   // Target indexes the names without a record: as kToName
  kToNamedLabel,  // likewise, as kToLabel
};

// A line with up to this many links has them sorted by insertion.
constexpr std::size_t kFewLinks = 64;

// Lines and entries are grouped in blocks of this many rows, which the
// browser lays out only when they come into view: a document of 32,767 lines
// opens in a fraction of the time.
constexpr int kChunkRows = 100;

// The document is handed to the sink in pieces of about this size, and the
// interrupt key and the sink's state are looked at after each piece: one
// entry of millions of references or one line of millions of bytes is
// written piece by piece, never formatted whole first.
constexpr std::size_t kFlushSize = 1 << 16;

constexpr std::string_view kStyle =
    ":root{color-scheme:light dark}\n"
    "body{margin:0;padding:1em 2em;background:#fff;color:#1b1b1b;"
    "font:14px/1.4 ui-monospace,\"DejaVu Sans Mono\",monospace}\n"
    "h1{font-size:1.25em;margin:0 0 1em}\n"
    "h2{font-size:1.1em;margin:1.5em 0 .5em}\n"
    "nav{margin:0 0 1em}\n"
    "nav div{margin:.2em 0;padding-left:12ch;text-indent:-12ch}\n"
    // A block of rows, until laid out, is taken as 100 lines of 1.4em. It
    // clips what overflows it, so a block of the listing is as wide as its
    // longest line, and the page scrolls sideways to that line's end.
    ".c{content-visibility:auto;contain-intrinsic-size:auto none auto 140em}\n"
    ".listing .c{width:max-content;min-width:100%}\n"
    ".listing .c>div{white-space:pre;padding-right:2ch}\n"
    ".listing .n{display:inline-block;min-width:5ch;text-align:right;"
    "color:#6b6b6b}\n"
    ".listing .f,.listing .include,.legend,.letters span{color:#6b6b6b}\n"
    ".listing .include{font-style:italic}\n"
    // An entry: its name, then its line numbers, folded under column 21.
    ".xref .c>div{white-space:pre-wrap;padding-left:20ch;text-indent:-20ch}\n"
    ".xref .name{display:inline-block;min-width:19ch;text-indent:0}\n"
    ".letters{margin:0 0 .5em}\n"
    "a{color:#0b57d0;text-decoration:none}\n"
    "a:hover{text-decoration:underline}\n"
    // A link that jumps within the listing (to a label's line, or to where
    // a name is defined) is told apart from one to the cross reference.
    ".listing a[href^=\"#L\"]{color:#a14a00}\n"
    // A keyword's link looks like the text around it until pointed at.
    ".listing a[href^=\"#kw-\"]{color:inherit}\n"
    // In an entry, the lines that define or declare its name.
    ".def{font-weight:bold;text-decoration:underline}\n"
    ".decl{text-decoration:underline dotted}\n"
    ".missing{color:#b3261e;font-weight:bold}\n"
    ":target{background:#fde68a}\n"
    "@media (prefers-color-scheme:dark){\n"
    "body{background:#161616;color:#e2e2e2}\n"
    ".listing .n,.listing .f,.listing .include,.legend,.letters span"
    "{color:#9e9e9e}\n"
    "a{color:#8ab4f8}\n"
    ".listing a[href^=\"#L\"]{color:#f5a15c}\n"
    ".missing{color:#f4877d}\n"
    ":target{background:#524300}\n"
    "}\n";

// The bytes that a listing writes as they are: all but the tab, the
// characters HTML escapes and the control codes; in a file read as code
// page 437 the bytes from 128 up are converted too.
constexpr std::array<bool, 256> CopiedBytes(bool utf8) {
  std::array<bool, 256> copied{};
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<unsigned char>(byte);
    copied[b] = !IsControlCode(b) && b != '<' && b != '>' && b != '&' &&
                b != '"' && (utf8 || b < 0x80);
  }
  return copied;
}
constexpr std::array<bool, 256> kCopiedInUtf8 = CopiedBytes(true);
constexpr std::array<bool, 256> kCopiedIn437 = CopiedBytes(false);

// The room FormatNumber formats in: the number ends at kDigitsEnd, and 8
// bytes from its start can always be read (see AddNumber).
constexpr std::size_t kDigitsEnd = 24;
constexpr std::size_t kDigitsRoom = kDigitsEnd + 8;

// `n` in decimal, in `digits`. Line numbers are written two digits at a
// time: the document holds hundreds of thousands of them.
[[gnu::always_inline]] inline std::string_view FormatNumber(
    std::int64_t n, char (&digits)[kDigitsRoom]) {
  if (n < 0) {
    std::memset(digits, 0, sizeof digits);
    auto [end, error] = std::to_chars(digits, digits + kDigitsEnd, n);
    (void)error;
    return std::string_view(digits, static_cast<std::size_t>(end - digits));
  }
  static constexpr char kPairs[] =
      "000102030405060708091011121314151617181920212223242526272829303132333435"
      "36"
      "373839404142434445464748495051525354555657585960616263646566676869707172"
      "73"
      "7475767778798081828384858687888990919293949596979899";
  char* const end = digits + kDigitsEnd;
  std::memset(end, 0, kDigitsRoom - kDigitsEnd);
  char* at = end;
  auto value = static_cast<std::uint64_t>(n);
  while (value >= 100) {
    at -= 2;
    std::memcpy(at, kPairs + 2 * (value % 100), 2);
    value /= 100;
  }
  if (value >= 10) {
    at -= 2;
    std::memcpy(at, kPairs + 2 * value, 2);
  } else {
    *--at = static_cast<char>('0' + value);
  }
  return std::string_view(at, static_cast<std::size_t>(end - at));
}

// Writes at `to` a number formatted by FormatNumber, and returns its end;
// up to 8 digits are one copy of 8 bytes, so `to` needs room for 8 bytes
// whatever the number's length.
[[gnu::always_inline]] inline char* AddNumber(char* to,
                                              std::string_view number) {
  if (number.size() <= 8) {
    std::memcpy(to, number.data(), 8);
  } else {
    std::memcpy(to, number.data(), number.size());
  }
  return to + number.size();
}

// MM-DD-YYYY.
std::string FormatDate(const Date& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day,
                date.year);
  return text;
}

// A name as recorded, without the padding of its 40-character form.
std::string_view ShownName(const SymbolName& name) {
  return TrimSpaces(std::string_view(name.data(), name.size()));
}

// The spaces a tab at `col` (from 0) expands to: up to the next multiple of
// `tab_size`, none when that is not positive.
std::int64_t TabSpaces(std::int64_t col, std::int64_t tab_size) {
  if (tab_size == 0) return 0;
  return tab_size - col % tab_size;
}

// The first byte of `text` from `from` on that is not printable ASCII
// written as it is (a tab or another control code, a byte from 128 up, or a
// character HTML escapes), or the text's size. Eight bytes at a time: each
// test flags the high bit of the bytes it finds, and the lowest byte flagged
// is always one found (a borrow only ever spreads to the bytes above).
[[gnu::always_inline]] inline std::size_t PlainEnd(std::string_view text,
                                                   std::size_t from) {
  const std::size_t size = text.size();
  std::size_t i = from;
#if defined(__SSE2__)
  // Sixteen bytes at a step, where the processor has the instructions: as
  // signed bytes, the control codes and the bytes from 128 up are all below
  // the space.
  auto found_in_16 = [](const char* bytes) {
    const __m128i sixteen =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i found = _mm_or_si128(
        _mm_or_si128(_mm_cmplt_epi8(sixteen, _mm_set1_epi8(0x20)),
                     _mm_cmpeq_epi8(sixteen, _mm_set1_epi8(0x7F))),
        _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(sixteen, _mm_set1_epi8(0x02)),
                                    _mm_set1_epi8(0x3E)),  // < >
                     _mm_cmpeq_epi8(_mm_or_si128(sixteen, _mm_set1_epi8(0x04)),
                                    _mm_set1_epi8(0x26))));  // " &
    return static_cast<unsigned>(_mm_movemask_epi8(found));
  };
  for (; size - i >= 16; i += 16) {
    if (const unsigned found = found_in_16(text.data() + i)) {
      return i + static_cast<std::size_t>(std::countr_zero(found));
    }
  }
  if (i == size) return size;
  if (size >= from + 16) {
    // The last sixteen bytes, of which those before `i` are plain.
    const unsigned found = found_in_16(text.data() + size - 16);
    return found != 0
               ? size - 16 + static_cast<std::size_t>(std::countr_zero(found))
               : size;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    auto found_in = [](const char* bytes) {
      std::uint64_t eight;
      std::memcpy(&eight, bytes, sizeof eight);
      auto zero_bytes = [](std::uint64_t word) {
        return (word - kOnes) & ~word & kHighs;
      };
      return ((eight - 0x20 * kOnes) & ~eight & kHighs) |  // controls
             (eight & kHighs) |                            // from 128 up
             zero_bytes(eight ^ (0x7F * kOnes)) |          // DEL
             zero_bytes((eight | 0x02 * kOnes) ^ (0x3E * kOnes)) |  // < >
             zero_bytes((eight | 0x04 * kOnes) ^ (0x26 * kOnes));   // " &
    };
    auto first = [](std::uint64_t found) {
      return static_cast<std::size_t>(std::countr_zero(found)) / 8;
    };
    for (; size - i >= 8; i += 8) {
      if (const std::uint64_t found = found_in(text.data() + i)) {
        return i + first(found);
      }
    }
    if (i == size) return size;
    if (size >= from + 8) {
      // The last eight bytes, of which those before `i` are plain.
      const std::uint64_t found = found_in(text.data() + size - 8);
      return found != 0 ? size - 8 + first(found) : size;
    }
  }
  for (; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80 || IsControlCode(byte) || byte == '<' || byte == '>' ||
        byte == '&' || byte == '"') {
      break;
    }
  }
  return i;
}

// What a procedure's entry in the index is called by.
std::string_view ProcedureWord(DefinitionKind kind) {
  switch (kind) {
    case DefinitionKind::kSub:
      return "SUB ";
    case DefinitionKind::kFunction:
      return "FUNCTION ";
    case DefinitionKind::kDefFn:
      return "DEF ";
    default:
      return "";
  }
}

// The definitions the index lists: procedures, and labels that are names.
bool IsProcedure(const PlacedOccurrence& found) {
  return found.Role == OccurrenceRole::kDefinition &&
         (found.Defines == DefinitionKind::kSub ||
          found.Defines == DefinitionKind::kFunction ||
          found.Defines == DefinitionKind::kDefFn);
}
bool IsNamedLabel(const PlacedOccurrence& found) {
  return found.Role == OccurrenceRole::kDefinition &&
         found.Defines == DefinitionKind::kLabel &&
         found.Kind == OccurrenceKind::kName;
}

}  // namespace

HtmlReport::HtmlReport(ReportSink& sink, std::string base_name, Date date,
                       HtmlContent content)
    : WholeOutput(sink),
      base_name_(std::move(base_name)),
      date_(date),
      content_(content),
      tab_spaces_(static_cast<std::size_t>(std::max(content_.TabSize, 0))),
      most_per_byte_(std::max<std::size_t>(6, tab_spaces_)) {
  static_assert(kFlushSize == kFlushPiece);
  Grow(2 * kFlushSize);
}

ModelNeeds HtmlReport::Needs() const {
  ModelNeeds needs;
  needs.Definitions = true;
  needs.IncludeMarks = content_.Listing;
  return needs;
}

std::int64_t HtmlReport::NamedIndex(const SymbolName& name) {
  auto [it, added] = named_index_.try_emplace(
      std::string(ShownName(name)), static_cast<std::int64_t>(named_.size()));
  if (added) named_.push_back(it->first);
  return it->second;
}

void HtmlReport::LineScanned(const ReportModel& model, const ModelLine& line,
                             std::string_view text,
                             std::span<const Occurrence> occurrences) {
  (void)model;
  if (!content_.Listing) return;
  const auto file = static_cast<std::size_t>(std::max(line.File, 0));
  if (file >= file_is_utf8_.size()) {
    file_is_utf8_.resize(file + 1, true);
    file_first_line_.resize(file + 1, 0);
  }
  std::size_t tabs = 0;
  while (tabs < text.size() && text[tabs] == '\t') ++tabs;
  const std::size_t plain = PlainEnd(text, tabs);
  // The line up to its plain stretch's end is ASCII.
  if (file_is_utf8_[file] && plain < text.size() &&
      !IsValidUtf8(text.substr(plain))) {
    file_is_utf8_[file] = false;
  }
  if (file_first_line_[file] == 0) file_first_line_[file] = line.LineNo;

  bool joined = false;
  for (const Occurrence& found : occurrences) {
    KeptLink link{found.Column, found.Length, found.Record, kToName};
    const bool label = found.Kind == OccurrenceKind::kLineLabel;
    const bool keyword = found.Kind == OccurrenceKind::kKeyword ||
                         found.Kind == OccurrenceKind::kPhrase;
    if (found.Record == 0) {
      // No entry to link to: a label or a definition can still be reached.
      if (keyword || found.StartsLine) continue;
      link.Target = NamedIndex(found.Name);
      link.To = label ? kToNamedLabel : kToNamedName;
    } else if (keyword) {
      link.To = kToEntry;
    } else if (label) {
      link.To = found.StartsLine ? kToEntry : kToLabel;
    } else if (found.Role == OccurrenceRole::kDefinition) {
      link.To = kToEntry;
    }
    line_links_.push_back(link);
    if (found.Kind == OccurrenceKind::kPhrase && found.ContinuationLength > 0) {
      // Every word of a joined phrase is a link to its entry.
      line_links_.push_back(KeptLink{found.ContinuationColumn,
                                     found.ContinuationLength, found.Record,
                                     kToEntry});
      joined = true;
    }
  }
  if (joined && line_links_.size() > kFewLinks) {
    std::stable_sort(line_links_.begin(), line_links_.end(),
                     [](const KeptLink& a, const KeptLink& b) {
                       return a.Column < b.Column;
                     });
  } else if (joined) {
    // In column order: the few links of a line, nearly in it already, are
    // sorted in place (a stable sort would take a buffer for each line).
    for (auto next = line_links_.begin(); next != line_links_.end(); ++next) {
      for (auto at = next;
           at != line_links_.begin() && at->Column < std::prev(at)->Column;
           --at) {
        std::iter_swap(at, std::prev(at));
      }
    }
  }
  lines_.Add(KeptLine{line.LineNo, line.File, line.FileLine, text, tabs, plain},
             line_links_);
  line_links_.clear();
}

HtmlReport::Piece HtmlReport::AddLinkBytes(std::string_view start,
                                           std::string_view id) {
  const std::size_t at = link_bytes_.size();
  link_bytes_ += start;
  AppendFragmentLink(&link_bytes_, id);
  link_bytes_ += "\">";
  longest_link_ = std::max(longest_link_, link_bytes_.size() - at);
  return Piece{static_cast<std::uint32_t>(at),
               static_cast<std::uint32_t>(link_bytes_.size() - at)};
}

HtmlReport::Piece HtmlReport::AddLineLink(LineNumber line) {
  char digits[kDigitsRoom];
  const std::string_view number = FormatNumber(line, digits);
  const std::size_t at = link_bytes_.size();
  link_bytes_ += "<a href=\"#L";
  link_bytes_ += number;
  link_bytes_ += "\">";
  longest_link_ = std::max(longest_link_, link_bytes_.size() - at);
  return Piece{static_cast<std::uint32_t>(at),
               static_cast<std::uint32_t>(link_bytes_.size() - at)};
}

void HtmlReport::Prepare(const ReportModel& model) {
  const SymbolTable& symbols = model.symbols();
  record_count_ = symbols.NodeCount() + 1;
  const auto records = static_cast<std::size_t>(record_count_);
  record_links_.assign(3 * records, Piece());
  link_bytes_.clear();
  longest_link_ = 0;
  parts_.clear();
  // Each entry's link, and the first entry under each letter.
  letter_links_.assign(26, std::string());
  others_link_.clear();
  sections_.clear();
  model.VisitEntries(
      [this](const SectionHeading& heading) { sections_.push_back(heading); },
      [&](const CrossReferenceEntry& entry) {
        const SectionKind kind = entry.Kind == EntryKind::kKeyword
                                     ? SectionKind::kKeywords
                                     : SectionKind::kReferences;
        const auto record = static_cast<std::size_t>(entry.Record);
        if (record >= records) return;
        if (entry.Module >= 0) {
          PartFacts& part = parts_[PartKey(entry.Record, entry.Module)];
          part.Open = "<a href=\"";
          AppendFragmentLink(&part.Open, EntryId(kind, entry.Name));
          part.Open += "\">";
          return;
        }
        // The start tag: `<a href="` (9 bytes), the link, then `">`.
        entry_id_.clear();
        AppendEntryId(&entry_id_, kind, entry.Name);
        const Piece open = AddLinkBytes("<a href=\"", entry_id_);
        record_links_[3 * record + kToEntry] = open;
        if (kind != SectionKind::kReferences) return;
        const std::string_view letter = LetterOf(entry.Name);
        std::string& first =
            letter.empty()
                ? others_link_
                : letter_links_[static_cast<std::size_t>(letter[0] - 'A')];
        if (first.empty()) {
          first =
              std::string_view(link_bytes_).substr(open.At + 9, open.Size - 11);
        }
      });
  // A label's link to its Missing Line Numbers entry, for a label that
  // starts no line.
  constexpr std::string_view kMissingStart = "<a class=\"missing\" href=\"";
  const LineChecks* const checks = model.line_checks();
  std::vector<Piece> missing;
  if (checks != nullptr) {
    missing.assign(records, Piece());
    for (const LineCheckEntry& entry : checks->Missing.Entries) {
      const auto record = static_cast<std::size_t>(entry.Record);
      if (record >= records || entry.Module >= 0) continue;
      missing[record] = AddLinkBytes(
          kMissingStart, EntryId(SectionKind::kMissingLines, entry.Label));
    }
  }
  // Where each name is defined: the line of its one definition (names
  // compare as the model's look-up does); a label: the first line it
  // starts. A link to a name leads there, else to its entry; a link to a
  // label there, else to its Missing Line Numbers entry.
  const std::span<const PlacedOccurrence> definitions = model.definitions();
  // The keys of the names defined, hashed, so that the many names defined
  // nowhere cost no search of the definitions.
  auto key_hash = [](const SymbolName& name) {
    return std::hash<std::string>()(
        ReportModel::DefinitionKey(std::string_view(name.data(), name.size())));
  };
  std::vector<std::size_t> defined;
  for (const PlacedOccurrence& definition : definitions) {
    if (definition.Role == OccurrenceRole::kDefinition) {
      defined.push_back(key_hash(definition.Name));
    }
  }
  std::sort(defined.begin(), defined.end());
  for (std::size_t record = 1; record < records; ++record) {
    Piece* const links = &record_links_[3 * record];
    const Piece open = content_.CrossRef ? links[kToEntry] : Piece();
    links[kToEntry] = open;
    links[kToName] = open;
    if (!missing.empty()) links[kToLabel] = missing[record];
    const SymbolNode& node = symbols.Node(static_cast<int>(record));
    if (IsKeywordKind(node.Kind) ||
        !std::binary_search(defined.begin(), defined.end(),
                            key_hash(node.Name))) {
      continue;
    }
    const bool label = IsLabelKind(node.Kind);
    int found = 0;
    LineNumber line = 0;
    for (const std::int32_t at :
         model.DefinitionsOf(static_cast<std::int32_t>(record))) {
      const PlacedOccurrence& definition =
          definitions[static_cast<std::size_t>(at)];
      if (definition.Role != OccurrenceRole::kDefinition) continue;
      if (label != (definition.Kind == OccurrenceKind::kLineLabel)) continue;
      if (found++ == 0) line = definition.LineNo;
    }
    if ((label || found == 1) && line != 0) {
      links[kToName] = links[kToLabel] = AddLineLink(line);
    }
  }
  // A label local to modules: the first line it starts in each module.
  for (auto& [key, part] : parts_) {
    const auto record = static_cast<std::int32_t>(key >> 32);
    const auto module = static_cast<std::int32_t>(key & 0xFFFFFFFFu);
    const bool label = IsLabelKind(symbols.Node(record).Kind);
    int found = 0;
    for (const std::int32_t at : model.DefinitionsOf(record)) {
      const PlacedOccurrence& definition =
          definitions[static_cast<std::size_t>(at)];
      if (definition.Role != OccurrenceRole::kDefinition ||
          definition.Record != record ||
          model.ModuleOfLine(definition.LineNo) != module) {
        continue;
      }
      if (found++ == 0) part.Target = definition.LineNo;
    }
    if (!label && found != 1) part.Target = 0;
  }
  if (checks != nullptr) {
    for (const LineCheckEntry& entry : checks->Missing.Entries) {
      if (entry.Record < 0 || entry.Record >= record_count_ ||
          entry.Module < 0) {
        continue;
      }
      std::string& open = parts_[PartKey(entry.Record, entry.Module)].Missing;
      open = kMissingStart;
      AppendFragmentLink(&open,
                         EntryId(SectionKind::kMissingLines, entry.Label));
      open += "\">";
    }
  }
  // By record, the lines that define or declare it.
  marks_.clear();
  for (const PlacedOccurrence& found : definitions) {
    if (found.Record <= 0 || found.Record >= record_count_) continue;
    marks_.push_back(Mark{found.Record, found.LineNo,
                          found.Role == OccurrenceRole::kDefinition});
  }
  std::stable_sort(
      marks_.begin(), marks_.end(),
      [](const Mark& a, const Mark& b) { return a.Record < b.Record; });
}

void HtmlReport::WriteReport(const ReportModel& model) {
  Prepare(model);
  WriteHead();
  WriteIndex(model);
  if (content_.Listing) WriteListing(model);
  if (content_.CrossRef) {
    WriteCrossReference(model);
    if (const LineChecks* checks = model.line_checks()) {
      WriteLineChecks(*checks);
    }
    if (model.needs().Procedures) WriteProcedureIndex(model);
    EndSection();
  }
  Put("</body>\n</html>\n");
  Flush(true);
}

Status HtmlReport::Close() {
  Flush(true);
  return WholeOutput::Close();
}

void HtmlReport::WriteHead() {
  const std::string title = "BASIC Cross Reference of " + base_name_;
  Put("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\">\n<title>");
  PutEscaped(title);
  Put("</title>\n<style>\n");
  Put(kStyle);
  Put("</style>\n</head>\n<body>\n<h1>");
  Put(FormatDate(date_));
  Put(" ");
  PutEscaped(title);
  Put("</h1>\n");
}

void HtmlReport::WriteIndex(const ReportModel& model) {
  Put("<nav id=\"index\">\n<div>Contents: ");
  bool first = true;
  auto item = [&](std::string_view id, std::string_view text) {
    if (!first) Put(" · ");
    first = false;
    Put("<a href=\"#");
    Put(id);
    Put("\">");
    PutEscaped(text);
    Put("</a>");
  };
  if (content_.Listing) item("listing", "Listing");
  if (content_.CrossRef) {
    for (const SectionHeading& heading : sections_) {
      item(SectionId(heading.Kind), heading.Title);
    }
    if (const LineChecks* checks = model.line_checks()) {
      for (const LineCheckSection* section :
           {&checks->Missing, &checks->Duplicate}) {
        if (!section->Entries.empty()) {
          item(SectionId(section->Kind), section->Title);
        }
      }
    }
    if (model.needs().Procedures && !model.procedures().Entries.empty()) {
      item("procedures", "Procedure Index");
      if (!model.procedures().Findings.empty()) {
        item("procedure-findings", "Procedure Findings");
      }
    }
  }
  Put("</div>\n");
  if (!content_.Listing) {
    Put("</nav>\n");
    return;
  }
  // The included files, each linked to its first line.
  const std::span<const SourceFile> files = model.files();
  bool any = false;
  for (std::size_t file = 0; file < files.size(); ++file) {
    if (files[file].Parent < 0) continue;
    Put(any ? " · " : "<div>Files: ");
    any = true;
    const LineNumber line =
        file < file_first_line_.size() ? file_first_line_[file] : 0;
    if (line != 0) {
      Put("<a href=\"#L");
      PutNumber(line);
      Put("\">");
    }
    PutEscaped(files[file].Name);
    if (line != 0) Put("</a>");
  }
  if (any) Put("</div>\n");
  // The procedures, then the labels that are names, in program order.
  for (const bool procedures : {true, false}) {
    any = false;
    for (const PlacedOccurrence& found : model.definitions()) {
      if (!(procedures ? IsProcedure(found) : IsNamedLabel(found))) continue;
      Put(any ? " · " : procedures ? "<div>Procedures: " : "<div>Labels: ");
      any = true;
      Put("<a href=\"#L");
      PutNumber(found.LineNo);
      Put("\">");
      Put(ProcedureWord(found.Defines));
      PutEscaped(ShownName(found.Name));
      Put("</a>");
    }
    if (any) Put("</div>\n");
  }
  Put("</nav>\n");
}

void HtmlReport::StartRow() {
  if (rows_in_chunk_ == kChunkRows) {
    Put("</div>\n");
    rows_in_chunk_ = 0;
  }
  if (rows_in_chunk_ == 0) Put("<div class=\"c\">\n");
  ++rows_in_chunk_;
}

void HtmlReport::EndRows() {
  if (rows_in_chunk_ > 0) Put("</div>\n");
  rows_in_chunk_ = 0;
}

void HtmlReport::WriteListing(const ReportModel& model) {
  const std::span<const ModelMark> marks = model.include_marks();
  Put("<div id=\"listing\" class=\"listing\">\n");
  std::size_t mark = 0;
  KeptLines::Reader reader(lines_);
  KeptLine line;
  std::int32_t module = -1;
  for (std::size_t i = 0; reader.Next(&line, &line_links_); ++i) {
    for (; mark < marks.size() && marks[mark].BeforeLine == i; ++mark) {
      StartRow();
      WriteMark(marks[mark]);
    }
    if (content_.Modules && model.ModuleOf(line.File) != module) {
      module = model.ModuleOf(line.File);
      StartRow();
      Put("<div class=\"include\">Module ");
      PutEscaped(model.modules()[static_cast<std::size_t>(module)].Name);
      Put("</div>\n");
    }
    StartRow();
    WriteLine(model, line, line_links_);
    if (FlushIfFull()) return;
  }
  if (!reader.ok()) {
    // The lines after the last one read are lost: no page is better than
    // one that lacks them.
    Fail(
        Status::Failed("Cannot read back the listing from its temporary file"));
    stopped_ = true;
    return;
  }
  for (; mark < marks.size(); ++mark) {
    StartRow();
    WriteMark(marks[mark]);
  }
  EndRows();
  Put("</div>\n");
}

char* HtmlReport::PutSpecial(char* out, unsigned char byte,
                             std::int64_t* col) const {
  if (byte == '\t') {
    const std::int64_t n = TabSpaces(*col, content_.TabSize);
    if (n > 0) {
      std::memset(out, ' ', static_cast<std::size_t>(n));
      out += n;
      *col += n;
    }
    return out;
  }
  *col += 1;
  std::string_view shown;
  switch (byte) {
    case '<':
      shown = "&lt;";
      break;
    case '>':
      shown = "&gt;";
      break;
    case '&':
      shown = "&amp;";
      break;
    case '"':
      shown = "&quot;";
      break;
    default:
      shown = Cp437Utf8(byte);  // a control code, or a byte of code page 437
      break;
  }
  return CopyShort(out, shown.data(), shown.size());
}

[[gnu::always_inline]] inline void HtmlReport::WriteText(std::string_view text,
                                                         std::size_t from,
                                                         std::size_t to,
                                                         bool utf8,
                                                         std::int64_t* col) {
  const bool* const copied = utf8 ? kCopiedInUtf8.data() : kCopiedIn437.data();
  const std::size_t size = to - from;
  if (size <= kShortText && most_per_byte_ <= kShortText &&
      size * most_per_byte_ <= out_room_ - out_size_) {
    // A stretch of a line, written in place in one pass: there is room for
    // every byte at its widest.
    Commit(CopyText(out_.get() + out_size_, text.data() + from,
                    text.data() + to, copied, col));
    return;
  }
  WriteLongText(text, from, to, copied, col);
}

[[gnu::always_inline]] inline char* HtmlReport::CopyText(
    char* out, const char* begin, const char* end, const bool* copied,
    std::int64_t* col) const {
  // The column is counted only at the tabs.
  std::int64_t at_begin = *col;  // the column of `begin`, less the tabs'
  for (const char* next = begin;;) {
    // The run copied as it is, counted from its start.
    const auto left = static_cast<std::size_t>(end - next);
    std::size_t run = 0;
    while (run < left && copied[static_cast<unsigned char>(next[run])]) {
      out[run] = next[run];
      ++run;
    }
    out += run;
    next += run;
    if (next == end) break;
    std::int64_t here = at_begin + (next - begin);
    const std::int64_t was = here;
    out = PutSpecial(out, static_cast<unsigned char>(*next++), &here);
    at_begin += here - was - 1;
  }
  *col = at_begin + (end - begin);
  return out;
}

[[gnu::always_inline]] inline void HtmlReport::WritePiece(KeptLine* line,
                                                          std::size_t from,
                                                          std::size_t to,
                                                          bool utf8,
                                                          std::int64_t* col) {
  const std::size_t size = to - from;
  if (size > kShortText || most_per_byte_ > kShortText) {
    // A long stretch goes out piece by piece.
    WriteText(line->Text, from, to, utf8, col);
    if (to > line->Plain) line->Plain = PlainEnd(line->Text, to);
    return;
  }
  Commit(CopyPiece(Reserve(size * most_per_byte_ + 16), line, from, to, utf8,
                   col));
}

[[gnu::always_inline]] inline char* HtmlReport::CopyPiece(
    char* out, KeptLine* line, std::size_t from, std::size_t to, bool utf8,
    std::int64_t* col) const {
  const std::string_view text = line->Text;
  if (from < line->Tabs) {
    // Leading tabs, from column 0: each is a whole tab stop of spaces.
    const std::size_t tabs = std::min(to, line->Tabs) - from;
    const std::size_t spaces = tabs * tab_spaces_;
    out = CopySpaces(out, spaces);
    *col += static_cast<std::int64_t>(spaces);
    from += tabs;
  }
  // The plain stretches are copied whole, and each byte after one written
  // as it is shown.
  while (to > line->Plain) {
    const std::size_t special = line->Plain;
    const auto byte = static_cast<unsigned char>(text[special]);
    if (utf8 && byte >= 0x80) {
      // UTF-8 text: the rest of the stretch byte by byte.
      out = CopyText(out, text.data() + from, text.data() + to,
                     kCopiedInUtf8.data(), col);
      line->Plain = PlainEnd(text, to);
      return out;
    }
    out = CopyShort(out, text.data() + from, special - from);
    *col += static_cast<std::int64_t>(special - from);
    out = PutSpecial(out, byte, col);
    from = special + 1;
    line->Plain = PlainEnd(text, from);
  }
  *col += static_cast<std::int64_t>(to - from);
  return CopyShort(out, text.data() + from, to - from);
}

void HtmlReport::WriteLongText(std::string_view text, std::size_t from,
                               std::size_t to, const bool* copied,
                               std::int64_t* col) {
  std::size_t i = from;
  while (i < to) {
    // A long line goes out piece by piece.
    if (FlushIfFull()) return;
    const std::size_t limit = std::min(to, i + kFlushSize);
    // The run of bytes written as they are, copied as they are looked at.
    const char* const begin = text.data() + i;
    const char* const end = text.data() + limit;
    const char* next = begin;
    char* out = Reserve(limit - i);
    while (next < end && copied[static_cast<unsigned char>(*next)]) {
      *out++ = *next++;
    }
    if (next > begin) {
      Commit(out);
      const auto run = static_cast<std::size_t>(next - begin);
      *col += static_cast<std::int64_t>(run);
      i += run;
      if (i == limit) continue;
    }
    Commit(PutSpecial(Reserve(most_per_byte_),
                      static_cast<unsigned char>(text[i++]), col));
  }
}

void HtmlReport::WriteMark(const ModelMark& mark) {
  Put(mark.Skipped  ? "<div class=\"include\">Not read again: "
      : mark.Begins ? "<div class=\"include\">Begin of "
                    : "<div class=\"include\">End of ");
  std::int64_t col = 0;
  WriteText(mark.Name, 0, mark.Name.size(), IsValidUtf8(mark.Name), &col);
  if (mark.Skipped) Put(" ($INCLUDEONCE, already read)");
  Put("</div>\n");
}

bool HtmlReport::OpenLink(const ReportModel& model, const KeptLink& link,
                          std::int32_t module) {
  if (link.To == kToNamedName || link.To == kToNamedLabel) {
    return OpenNamedLink(model, link);
  }
  if (!parts_.empty()) {
    // A label local to its module: its part of the module the line is in.
    const auto part =
        parts_.find(PartKey(static_cast<std::int32_t>(link.Target), module));
    if (part != parts_.end()) return OpenPartLink(link, part->second);
  }
  const auto target = static_cast<std::uint64_t>(link.Target);
  if (target >= static_cast<std::uint64_t>(record_count_)) return false;
  const Piece open = record_links_[3 * target + link.To];
  if (open.Size == 0) return false;  // names no line, or has no entry
  Put(std::string_view(link_bytes_.data() + open.At, open.Size));
  return true;
}

bool HtmlReport::OpenPartLink(const KeptLink& link, const PartFacts& local) {
  if ((link.To == kToName || link.To == kToLabel) && local.Target != 0) {
    PutLineLink(local.Target);
    return true;
  }
  if (link.To == kToLabel && !local.Missing.empty()) {
    Put(local.Missing);
    return true;
  }
  if (!content_.CrossRef || link.To == kToLabel || local.Open.empty()) {
    return false;
  }
  Put(local.Open);
  return true;
}

bool HtmlReport::OpenNamedLink(const ReportModel& model, const KeptLink& link) {
  // A name without a record: its definition, found by name.
  const auto target = static_cast<std::size_t>(link.Target);
  int found = 0;
  LineNumber line = 0;
  for (const std::int32_t at : model.FindDefinitions(named_[target])) {
    const PlacedOccurrence& definition =
        model.definitions()[static_cast<std::size_t>(at)];
    const bool label = definition.Kind == OccurrenceKind::kLineLabel;
    if (definition.Role != OccurrenceRole::kDefinition ||
        label != (link.To == kToNamedLabel)) {
      continue;
    }
    if (found++ == 0) line = definition.LineNo;
  }
  if (link.To == kToNamedName && found != 1) line = 0;
  if (line == 0) return false;
  PutLineLink(line);
  return true;
}

void HtmlReport::PutLineLink(LineNumber line) {
  char digits[kDigitsRoom];
  const std::string_view number = FormatNumber(line, digits);
  char* at = Reserve(kMostPerReference);
  std::memcpy(at, "<a href=\"#L", 11);
  at = AddNumber(at + 11, number);
  std::memcpy(at, "\">", 2);
  Commit(at + 2);
}

void HtmlReport::WriteLine(const ReportModel& model, const KeptLine& line,
                           std::span<const KeptLink> links) {
  const std::string_view text = line.Text;
  const auto file = static_cast<std::size_t>(std::max(line.File, 0));
  const bool utf8 = file < file_is_utf8_.size() && file_is_utf8_[file];
  const std::int32_t module = parts_.empty() ? -1 : model.ModuleOf(line.File);
  char digits[kDigitsRoom];
  const std::string_view number = FormatNumber(line.LineNo, digits);
  char* at_head = Reserve(kMostPerReference);
  auto add = [&at_head](std::string_view piece) {
    std::memcpy(at_head, piece.data(), piece.size());
    at_head += piece.size();
  };
  add("<div id=\"L");
  at_head = AddNumber(at_head, number);
  add("\"><span class=\"n\">");
  at_head = AddNumber(at_head, number);
  add("</span> ");
  Commit(at_head);
  const std::span<const SourceFile> files = model.files();
  if (file < files.size() && files[file].Parent >= 0) {
    // A line of an included file: where it stands in that file.
    Put("<span class=\"f\">");
    PutEscaped(files[file].Name);
    Put(":");
    PutNumber(line.FileLine);
    Put("</span> ");
  }

  std::int64_t col = 0;  // columns written, for the tab stops
  std::size_t at = 0;    // the next byte of the text to write
  KeptLine kept = line;  // its plain stretch moved on as it is written
  // The room for the whole line at its widest: each byte, each link's tags
  // and the end of the line.
  const std::size_t most =
      text.size() * most_per_byte_ + links.size() * (longest_link_ + 4) + 32;
  if (most_per_byte_ <= kShortText && text.size() <= kShortText &&
      most <= kFlushPiece && parts_.empty()) {
    // A line of a few pieces (nearly all are) is written in place in one
    // pass, with no look at the room left for each piece.
    char* out = Reserve(most);
    for (const KeptLink& link : links) {
      const std::size_t begin = static_cast<std::size_t>(link.Column - 1);
      const std::size_t end = begin + static_cast<std::size_t>(link.Length);
      if (begin < at || end > text.size() || link.Length <= 0) continue;
      out = CopyPiece(out, &kept, at, begin, utf8, &col);
      bool linked = false;
      const auto target = static_cast<std::uint64_t>(link.Target);
      if (link.To > kToLabel) {
        Commit(out);
        linked = OpenLink(model, link, module);
        out = Reserve(most);
      } else if (target < static_cast<std::uint64_t>(record_count_)) {
        const Piece open = record_links_[3 * target + link.To];
        out = CopyShort(out, link_bytes_.data() + open.At, open.Size);
        linked = open.Size != 0;
      }
      out = CopyPiece(out, &kept, begin, end, utf8, &col);
      if (linked) {
        std::memcpy(out, "</a>", 4);
        out += 4;
      }
      at = end;
    }
    out = CopyPiece(out, &kept, at, text.size(), utf8, &col);
    std::memcpy(out, "</div>\n", 7);
    Commit(out + 7);
    return;
  }
  for (const KeptLink& link : links) {
    const std::size_t begin = static_cast<std::size_t>(link.Column - 1);
    const std::size_t end = begin + static_cast<std::size_t>(link.Length);
    if (begin < at || end > text.size() || link.Length <= 0) continue;
    // A long line goes out piece by piece.
    if (FlushIfFull()) return;
    WritePiece(&kept, at, begin, utf8, &col);
    const bool linked = OpenLink(model, link, module);
    WritePiece(&kept, begin, end, utf8, &col);
    if (linked) Put("</a>");
    at = end;
  }
  WritePiece(&kept, at, text.size(), utf8, &col);
  Put("</div>\n");
}

void HtmlReport::StartSection(std::string_view id, std::string_view title,
                              bool letters) {
  EndSection();
  Put("<h2 id=\"");
  Put(id);
  Put("\">");
  PutEscaped(title);
  Put("</h2>\n");
  if (letters) WriteLetterBar();
  Put("<div class=\"xref\">\n");
  in_section_ = true;
}

void HtmlReport::WriteLetterBar() {
  Put("<div class=\"letters\">");
  for (std::size_t letter = 0; letter < letter_links_.size(); ++letter) {
    const char shown[] = {static_cast<char>('A' + letter), '\0'};
    if (letter_links_[letter].empty()) {
      Put("<span>");
      Put(shown);
      Put("</span> ");
    } else {
      Put("<a href=\"");
      Put(letter_links_[letter]);
      Put("\">");
      Put(shown);
      Put("</a> ");
    }
  }
  if (others_link_.empty()) {
    Put("<span>others</span>");
  } else {
    Put("<a href=\"");
    Put(others_link_);
    Put("\">others</a>");
  }
  Put("</div>\n");
}

void HtmlReport::EndSection() {
  EndRows();
  if (in_section_) Put("</div>\n");
  in_section_ = false;
}

void HtmlReport::WriteEntry(std::string_view id, std::string_view name,
                            RefRuns lines, std::span<const Mark> marks) {
  StartRow();
  Put("<div id=\"");
  PutEscaped(id);
  Put("\"><span class=\"name\">");
  PutEscaped(name);
  Put("</span>");
  std::size_t mark = 0;
  for (const RefRun run : lines) {
    const LineNumber line = run.Line;
    char digits[kDigitsRoom];
    const std::string_view number = FormatNumber(line, digits);
    // A line met several times shows as often; a mark goes to as many of
    // its first occurrences as the line has marks.
    for (std::int64_t n = 0; n < run.Count; ++n) {
      while (mark < marks.size() && marks[mark].LineNo < line) ++mark;
      bool marked = false;
      bool definition = false;
      if (mark < marks.size() && marks[mark].LineNo == line) {
        marked = true;
        definition = marks[mark].Definition;
        ++mark;
      }
      // A reference's pieces are written in place, each a copy of a known
      // size: the entries of a large program hold hundreds of thousands of
      // them, and an append per piece costs a call each.
      char* at = Reserve(kMostPerReference);
      auto add = [&at](std::string_view piece) {
        std::memcpy(at, piece.data(), piece.size());
        at += piece.size();
      };
      auto add_mark = [&] {
        if (marked) {
          add(definition ? std::string_view(" class=\"def\"")
                         : std::string_view(" class=\"decl\""));
        }
      };
      if (content_.Listing) {
        if (marked) {
          add(" <a");
          add_mark();
          add(" href=\"#L");
        } else {
          add(" <a href=\"#L");
        }
        at = AddNumber(at, number);
        add("\">");
        at = AddNumber(at, number);
        add("</a>");
      } else if (marked) {
        add(" <span");
        add_mark();
        add(">");
        at = AddNumber(at, number);
        add("</span>");
      } else {
        add(" ");
        at = AddNumber(at, number);
      }
      Commit(at);
      if (FlushIfFull()) return;
    }
  }
  Put("</div>\n");
}

void HtmlReport::WriteCrossReference(const ReportModel& model) {
  if (!marks_.empty()) {
    Put("<p class=\"legend\">In an entry, <span class=\"def\">bold "
        "underlined</span> line numbers are where the name is defined (a "
        "label, SUB, FUNCTION, DEF FN, TYPE or CONST), <span class=\"decl\">"
        "underlined</span> ones where it is declared (DECLARE, DIM, REDIM, "
        "COMMON, SHARED or STATIC).</p>\n");
  }
  model.VisitEntries(
      [this](const SectionHeading& heading) {
        StartSection(SectionId(heading.Kind), heading.Title,
                     heading.Kind == SectionKind::kReferences);
      },
      [this](const CrossReferenceEntry& entry) {
        if (stopped_) return;
        if (entry.Record < 0 || entry.Record >= record_count_) return;
        entry_id_.clear();
        AppendEntryId(&entry_id_,
                      entry.Kind == EntryKind::kKeyword
                          ? SectionKind::kKeywords
                          : SectionKind::kReferences,
                      entry.Name);
        // The marks of this record: its part of marks_.
        const auto begin = std::lower_bound(
            marks_.begin(), marks_.end(), entry.Record,
            [](const Mark& m, std::int32_t r) { return m.Record < r; });
        auto end = begin;
        while (end != marks_.end() && end->Record == entry.Record) ++end;
        WriteEntry(entry_id_, entry.Name, entry.RefList,
                   std::span<const Mark>(begin, end));
      });
}

void HtmlReport::WriteLineChecks(const LineChecks& checks) {
  for (const LineCheckSection* found : {&checks.Missing, &checks.Duplicate}) {
    if (found->Entries.empty()) continue;
    StartSection(SectionId(found->Kind), found->Title);
    for (const LineCheckEntry& entry : found->Entries) {
      if (stopped_) return;
      WriteEntry(EntryId(found->Kind, entry.Label), entry.Label, entry.Lines,
                 {});
    }
  }
}

void HtmlReport::WriteProcedureIndex(const ReportModel& model) {
  const ProcedureIndex& index = model.procedures();
  if (index.Entries.empty()) return;
  const ProcedureNames names = model.PlaceNames();
  // A place links to its line of the listing.
  auto put_place = [&](const ProcedurePlace& place) {
    if (content_.Listing) {
      Put("<a href=\"#L");
      PutNumber(place.LineNo);
      Put("\">");
    }
    PutEscaped(PlaceText(place, names));
    if (content_.Listing) Put("</a>");
  };
  auto put_row = [&](std::string_view title,
                     const std::vector<ProcedurePlace>& places) {
    if (places.empty()) return;
    Put("; ");
    Put(title);
    const char* separator = " ";
    for (const ProcedurePlace& place : places) {
      Put(separator);
      put_place(place);
      separator = ", ";
    }
  };
  StartSection("procedures", "Procedure Index");
  for (std::size_t i = 0; i < index.Entries.size(); ++i) {
    const ProcedureEntry& entry = index.Entries[i];
    StartRow();
    Put("<div id=\"P");
    PutNumber(static_cast<std::int64_t>(i) + 1);
    Put("\"><span class=\"name\">");
    // The name links to its entry of the cross reference.
    SymbolName name;
    SetWordToken(name, entry.Name);
    const std::int32_t record = model.symbols().Find(name);
    const Piece open =
        record > 0 && record < record_count_
            ? record_links_[3 * static_cast<std::size_t>(record) + kToEntry]
            : Piece();
    if (open.Size != 0) {
      Put(std::string_view(link_bytes_.data() + open.At, open.Size));
    }
    PutEscaped(entry.Name);
    if (open.Size != 0) Put("</a>");
    Put("</span>");
    if (!entry.Definitions.empty() || !entry.Declarations.empty()) {
      Put(" ");
      Put(ProcedureKindName(entry.Kind));
    }
    put_row("defined", entry.Definitions);
    put_row("declared", entry.Declarations);
    if (!entry.CallingModules.empty()) {
      Put("; called from");
      const char* separator = " ";
      for (std::int32_t module : entry.CallingModules) {
        Put(separator);
        PutEscaped(names.Modules[static_cast<std::size_t>(module)]);
        separator = ", ";
      }
    }
    Put("</div>\n");
    if (FlushIfFull()) return;
  }
  if (index.Findings.empty()) return;
  StartSection("procedure-findings", "Procedure Findings");
  for (const ProcedureFinding& finding : index.Findings) {
    StartRow();
    Put("<div><span class=\"name\">");
    put_place(finding.Place);
    Put("</span> ");
    PutEscaped(FindingText(index, finding, names.Modules));
    Put("</div>\n");
  }
}

void HtmlReport::PutNumber(std::int64_t n) {
  char digits[kDigitsRoom];
  Put(FormatNumber(n, digits));
}

void HtmlReport::PutEscaped(std::string_view text) {
  if (text.size() <= kShortText && PlainEnd(text, 0) == text.size()) {
    Put(text);  // plain ASCII, as most names are
    return;
  }
  std::int64_t col = 0;
  WriteText(text, 0, text.size(), IsValidUtf8(text), &col);
}

void HtmlReport::Grow(std::size_t more) {
  const std::size_t room = std::max(2 * out_room_, out_size_ + more);
  auto grown = std::make_unique_for_overwrite<char[]>(room);
  if (out_size_ > 0) std::memcpy(grown.get(), out_.get(), out_size_);
  out_ = std::move(grown);
  out_room_ = room;
}

bool HtmlReport::Flush(bool always) {
  if (stopped_) {
    out_size_ = 0;
    return true;
  }
  if (!always && out_size_ < kFlushSize) return false;
  if (out_size_ > 0) sink().Write(std::string_view(out_.get(), out_size_));
  out_size_ = 0;
  stopped_ = !sink().status().ok() || InterruptRequested();
  return stopped_;
}

}  // namespace srcmap
