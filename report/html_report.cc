#include "report/html_report.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <utility>

#include "platform/ascii.h"
#include "report/cross_reference.h"
#include "report/text_encoding.h"

namespace srcmap {

namespace {

// Lines and entries are grouped in blocks of this many rows, which the
// browser lays out only when they come into view: a document of 32,767 lines
// opens in a fraction of the time.
constexpr int kChunkRows = 100;

// The document is handed to the sink in pieces of about this size.
constexpr std::size_t kFlushSize = 1 << 16;

constexpr std::string_view kStyle =
    "body{margin:0;padding:1em 2em;background:#fff;color:#1b1b1b;"
    "font:14px/1.4 ui-monospace,\"DejaVu Sans Mono\",monospace}\n"
    "h1{font-size:1.25em;margin:0 0 1em}\n"
    "h2{font-size:1.1em;margin:1.5em 0 .5em}\n"
    // A block of rows, until laid out, is taken as 100 lines of 1.4em.
    ".c{content-visibility:auto;contain-intrinsic-size:auto 140em}\n"
    ".listing .c>div{white-space:pre}\n"
    ".listing .n{display:inline-block;min-width:5ch;text-align:right;"
    "color:#6b6b6b}\n"
    ".listing .include{color:#6b6b6b;font-style:italic}\n"
    ".xref .c>div{white-space:pre-wrap;padding-left:20ch;text-indent:-20ch}\n"
    ".xref .name{display:inline-block;min-width:19ch}\n"
    "a{color:#0b57d0;text-decoration:none}\n"
    "a:hover{text-decoration:underline}\n"
    ".listing a[href^=\"#L\"]{color:#a14a00;font-weight:bold}\n"
    ".missing{color:#b3261e;font-weight:bold}\n"
    ":target{background:#fde68a}\n";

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

// `n` in decimal, in `digits`.
std::string_view FormatNumber(std::int64_t n, char (&digits)[24]) {
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, n);
  (void)error;
  return std::string_view(digits, static_cast<std::size_t>(end - digits));
}

// MM-DD-YYYY.
std::string FormatDate(const Date& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day,
                date.year);
  return text;
}

// The spaces a tab at `col` (from 0) expands to: up to the next multiple of
// `tab_size`, none when that is not positive.
std::int64_t TabSpaces(std::int64_t col, std::int64_t tab_size) {
  if (tab_size == 0) return 0;
  return tab_size - col % tab_size;
}

}  // namespace

HtmlReport::HtmlReport(ReportSink& sink, std::string base_name, Date date,
                       HtmlContent content)
    : sink_(sink),
      base_name_(std::move(base_name)),
      date_(date),
      content_(content) {
  out_.reserve(2 * kFlushSize);
}

std::string HtmlReport::MissingId(std::string_view label) {
  std::string id(1, 'M');
  id += label;
  return id;
}

std::string HtmlReport::DuplicateId(std::string_view label) {
  std::string id(1, 'D');
  id += label;
  return id;
}

ModelNeeds HtmlReport::Needs() const {
  ModelNeeds needs;
  if (content_.Listing) {
    needs.Lines = true;
    needs.LineTexts = true;
    needs.Occurrences = true;
    needs.Definitions = true;
  }
  return needs;
}

Status HtmlReport::Open(const std::string& out_name, const FileId& protect) {
  Status status = sink_.Open(out_name, protect);
  opened_ = status.ok();
  return status;
}

void HtmlReport::WriteReport(const ReportModel& model) {
  started_ = true;
  const LineChecks* checks = model.line_checks();
  if (checks != nullptr) MarkMissing(*checks);
  WriteHead();
  if (content_.Listing) WriteListing(model);
  if (content_.CrossRef) {
    WriteCrossReference(model);
    if (checks != nullptr) WriteLineChecks(*checks);
    EndSection();
  }
  Put("</body>\n</html>\n");
  Flush(true);
}

Status HtmlReport::Close() {
  Flush(true);
  return sink_.Close();
}

void HtmlReport::Abort(const ReportModel& model) {
  if (!opened_) return;
  if (!started_) {
    // Stopped while the program was read: the lines read so far, as the
    // text report keeps its listing so far. There is no cross reference,
    // so names are plain text; label links go to lines kept.
    started_ = true;
    link_entries_ = false;
    WriteHead();
    if (content_.Listing) WriteListing(model);
    Put("</body>\n</html>\n");
  }
  Flush(true);
  sink_.Abort();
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
  const std::span<const ModelLine> lines = model.lines();
  const std::span<const ModelMark> marks = model.include_marks();
  // A file is shown as UTF-8 when every line of it is valid UTF-8, else as
  // code page 437.
  file_is_utf8_.assign(model.files().size(), true);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto file = static_cast<std::size_t>(lines[i].File);
    if (file >= file_is_utf8_.size()) file_is_utf8_.resize(file + 1, true);
    if (file_is_utf8_[file] && !IsValidUtf8(model.LineText(i))) {
      file_is_utf8_[file] = false;
    }
  }
  // By record: the first line each label starts.
  label_line_.assign(static_cast<std::size_t>(model.symbols().NodeCount()) + 1,
                     0);
  for (const PlacedOccurrence& found : model.definitions()) {
    const auto record = static_cast<std::size_t>(found.Record);
    if (found.Kind != OccurrenceKind::kLineLabel || found.Record <= 0 ||
        record >= label_line_.size()) {
      continue;
    }
    LineNumber& first = label_line_[record];
    if (first == 0) first = found.LineNo;
  }
  Put("<div class=\"listing\">\n");
  std::size_t mark = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (; mark < marks.size() && marks[mark].BeforeLine == i; ++mark) {
      StartRow();
      WriteMark(marks[mark]);
    }
    StartRow();
    WriteLine(model, i);
    Flush(false);
  }
  for (; mark < marks.size(); ++mark) {
    StartRow();
    WriteMark(marks[mark]);
  }
  EndRows();
  Put("</div>\n");
}

void HtmlReport::WriteMark(const ModelMark& mark) {
  Put(mark.Begins ? "<div class=\"include\">Begin of "
                  : "<div class=\"include\">End of ");
  std::int64_t col = 0;
  WriteText(mark.Name, 0, mark.Name.size(), IsValidUtf8(mark.Name), &col);
  Put("</div>\n");
}

LineNumber HtmlReport::LabelLine(const ReportModel& model,
                                 const ModelOccurrence& found,
                                 std::string_view written) const {
  const auto record = static_cast<std::size_t>(found.Record);
  if (found.Record != 0 && record < label_line_.size()) {
    return label_line_[record];
  }
  // A name the table holds no record of (with /L, or once it was full),
  // in the form the scan records it.
  SymbolName name;
  SetLabelToken(name, written);
  for (std::int32_t at :
       model.FindDefinitions(std::string_view(name.data(), name.size()))) {
    const PlacedOccurrence& start =
        model.definitions()[static_cast<std::size_t>(at)];
    if (start.Kind == OccurrenceKind::kLineLabel) return start.LineNo;
  }
  return 0;
}

void HtmlReport::WriteLine(const ReportModel& model, std::size_t index) {
  const ModelLine& line = model.lines()[index];
  const std::string_view text = model.LineText(index);
  const bool utf8 = file_is_utf8_[static_cast<std::size_t>(line.File)];
  char digits[24];
  const std::string_view number = FormatNumber(line.LineNo, digits);
  Put("<div id=\"L");
  Put(number);
  Put("\"><span class=\"n\">");
  Put(number);
  Put("</span> ");

  std::int64_t col = 0;  // columns written, for the tab stops
  std::size_t at = 0;    // the next byte of the text to write
  for (const ModelOccurrence& found : model.LineOccurrencesOf(index)) {
    const bool to_label =
        found.Kind == OccurrenceKind::kLineLabel && !found.StartsLine;
    // A name links to its entry; one without an entry is plain text.
    if (!to_label && (!content_.CrossRef || found.Record == 0)) continue;
    const std::size_t begin = static_cast<std::size_t>(found.Column - 1);
    const std::size_t end = begin + static_cast<std::size_t>(found.Length);
    if (begin < at || end > text.size() || found.Length <= 0) continue;
    WriteText(text, at, begin, utf8, &col);
    const LineNumber label_line =
        to_label ? LabelLine(model, found, text.substr(begin, end - begin)) : 0;
    const auto record = static_cast<std::size_t>(found.Record);
    if (!to_label && link_entries_) {
      Put("<a href=\"#S");
      PutNumber(found.Record);
      Put("\">");
    } else if (to_label && label_line != 0) {
      Put("<a href=\"#L");
      PutNumber(label_line);
      Put("\">");
    } else if (to_label && found.Record != 0 &&
               record < label_missing_.size() && label_missing_[record]) {
      Put("<a class=\"missing\" href=\"#");
      const SymbolName& name = model.symbols().Node(found.Record).Name;
      Put(MissingId(TrimSpaces(std::string_view(name.data(), name.size()))));
      Put("\">");
    } else {
      // Names no line, or has no entry in the document: plain text.
      WriteText(text, begin, end, utf8, &col);
      at = end;
      continue;
    }
    WriteText(text, begin, end, utf8, &col);
    Put("</a>");
    at = end;
  }
  WriteText(text, at, text.size(), utf8, &col);
  Put("</div>\n");
}

void HtmlReport::WriteText(std::string_view text, std::size_t from,
                           std::size_t to, bool utf8, std::int64_t* col) {
  const bool* const copied = utf8 ? kCopiedInUtf8.data() : kCopiedIn437.data();
  std::size_t i = from;
  while (i < to) {
    // The run of bytes written as they are, in one piece.
    std::size_t run = i;
    while (run < to && copied[static_cast<unsigned char>(text[run])]) ++run;
    if (run > i) {
      out_.append(text.data() + i, run - i);
      *col += static_cast<std::int64_t>(run - i);
      i = run;
      if (i == to) break;
    }
    const auto byte = static_cast<unsigned char>(text[i++]);
    if (byte == '\t') {
      const std::int64_t n = TabSpaces(*col, content_.TabSize);
      if (n > 0) {
        out_.append(static_cast<std::size_t>(n), ' ');
        *col += n;
      }
      continue;
    }
    *col += 1;
    switch (byte) {
      case '<':
        Put("&lt;");
        break;
      case '>':
        Put("&gt;");
        break;
      case '&':
        Put("&amp;");
        break;
      case '"':
        Put("&quot;");
        break;
      default:
        Put(Cp437Utf8(byte));  // a control code, or a byte of code page 437
        break;
    }
  }
}

void HtmlReport::MarkMissing(const LineChecks& checks) {
  label_missing_.clear();
  for (const LineCheckEntry& entry : checks.Missing.Entries) {
    const auto record = static_cast<std::size_t>(entry.Record);
    if (label_missing_.size() <= record) label_missing_.resize(record + 1);
    label_missing_[record] = true;
  }
}

void HtmlReport::StartSection(std::string_view title) {
  EndSection();
  Put("<h2>");
  PutEscaped(title);
  Put("</h2>\n<div class=\"xref\">\n");
  in_section_ = true;
}

void HtmlReport::EndSection() {
  EndRows();
  if (in_section_) Put("</div>\n");
  in_section_ = false;
}

void HtmlReport::WriteEntry(std::string_view id, std::string_view name,
                            RefRuns lines) {
  StartRow();
  Put("<div id=\"");
  Put(id);
  Put("\"><span class=\"name\">");
  PutEscaped(name);
  Put("</span>");
  for (const RefRun run : lines) {
    char digits[24];
    const std::string_view number = FormatNumber(run.Line, digits);
    // A reference's pieces are gathered here and appended once: the
    // entries of a large program hold hundreds of thousands of them, and an
    // append per piece costs a call each.
    char link[80];
    char* at = link;
    auto add = [&at](std::string_view piece) {
      for (char c : piece) *at++ = c;
    };
    if (content_.Listing) {
      add(" <a href=\"#L");
      add(number);
      add("\">");
      add(number);
      add("</a>");
    } else {
      add(" ");
      add(number);
    }
    const std::string_view piece(link, static_cast<std::size_t>(at - link));
    for (std::int64_t n = 0; n < run.Count; ++n) Put(piece);
  }
  Put("</div>\n");
  Flush(false);
}

void HtmlReport::WriteCrossReference(const ReportModel& model) {
  model.VisitEntries(
      [this](const SectionHeading& heading) { StartSection(heading.Title); },
      [this](const CrossReferenceEntry& entry) {
        char digits[24];
        std::string id(1, 'S');
        id += FormatNumber(entry.Record, digits);
        WriteEntry(id, entry.Name, entry.RefList);
      });
}

void HtmlReport::WriteLineChecks(const LineChecks& checks) {
  for (const LineCheckSection* found : {&checks.Missing, &checks.Duplicate}) {
    if (found->Entries.empty()) continue;
    StartSection(found->Title);
    for (const LineCheckEntry& entry : found->Entries) {
      WriteEntry(found == &checks.Missing ? MissingId(entry.Label)
                                          : DuplicateId(entry.Label),
                 entry.Label, entry.Lines);
    }
  }
}

void HtmlReport::PutNumber(std::int64_t n) {
  char digits[24];
  Put(FormatNumber(n, digits));
}

void HtmlReport::PutEscaped(std::string_view text) {
  std::int64_t col = 0;
  WriteText(text, 0, text.size(), IsValidUtf8(text), &col);
}

void HtmlReport::Flush(bool always) {
  if (out_.empty() || (!always && out_.size() < kFlushSize)) return;
  sink_.Write(out_);
  out_.clear();
}

}  // namespace srcmap
