// The report as one self-contained HTML document: an index, the listing
// with every recorded name linked to where it is defined or to its
// cross-reference entry and every line-number reference linked to its
// line, then the cross reference with every line number linked back to the
// listing. No pages, no script, no outside files.
#ifndef SRCMAP_REPORT_HTML_REPORT_H_
#define SRCMAP_REPORT_HTML_REPORT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/counts.h"
#include "platform/report_sink.h"
#include "platform/short_copy.h"
#include "platform/status.h"
#include "report/cross_reference.h"
#include "report/kept_lines.h"
#include "report/line_checks.h"
#include "report/report_model.h"
#include "report/report_output.h"
#include "report/whole_output.h"
#include "symbols/occurrence.h"
#include "symbols/symbol_table.h"

namespace srcmap {

// What the document holds, from the run's settings.
struct HtmlContent : ReportContent {};

class HtmlReport : public WholeOutput {
 public:
  // Writes through `sink`; `base_name` titles the document, dated `date`.
  HtmlReport(ReportSink& sink, std::string base_name, Date date,
             HtmlContent content);

  // The definitions (for the links to them and the marks in the entries)
  // and, with the listing, the include marks. The lines themselves are
  // kept here, packed (see LineScanned).
  ModelNeeds Needs() const override;
  // Keeps the line for the listing, with where the scan found its names.
  void LineScanned(const ReportModel& model, const ModelLine& line,
                   std::string_view text,
                   std::span<const Occurrence> occurrences) override;
  // Writes the whole document: the index, the listing, then the cross
  // reference; with the model's line checks (/D) the check sections follow
  // the references, and a reference to a label with a Missing Line Numbers
  // entry is marked and linked to that entry. Lines are written only now,
  // because a name may be defined, and a label start, on a later line.
  void WriteReport(const ReportModel& model) override;
  // Hands on the rest of the document and closes. Stopped (see
  // WholeOutput), the document is dropped, since a cut-off one would hold
  // links to what it never wrote.
  Status Close() override;

 private:
  // A stretch of link_bytes_: the start tag of a link.
  struct Piece {
    std::uint32_t At = 0;
    std::uint32_t Size = 0;  // 0: no link
  };
  // The part of a record's entry local to one module (a label met in
  // several modules of a whole program), keyed by PartKey.
  struct PartFacts {
    std::string Open;
    LineNumber Target = 0;
    std::string Missing;
  };
  static std::uint64_t PartKey(std::int32_t record, std::int32_t module) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(record))
            << 32) |
           static_cast<std::uint32_t>(module);
  }
  // A definition or declaration of a record on a line, for the marks in
  // its entry.
  struct Mark {
    std::int32_t Record;
    LineNumber LineNo;
    bool Definition;  // else a declaration
  };

  // Kept-line links to names without a record (/L, a full table): the
  // name, and whether it is a line label.
  std::int64_t NamedIndex(const SymbolName& name);
  void Prepare(const ReportModel& model);
  void WriteHead();
  void WriteIndex(const ReportModel& model);
  void WriteListing(const ReportModel& model);
  // Before each line, mark or entry: opens a new block of rows when needed.
  void StartRow();
  // Closes the open block of rows, if any.
  void EndRows();
  void WriteLine(const ReportModel& model, const KeptLine& line,
                 std::span<const KeptLink> links);
  void WriteMark(const ModelMark& mark);
  // Opens the link a kept link on a line of `module` leads to; false when
  // it leads nowhere and is plain text.
  bool OpenLink(const ReportModel& model, const KeptLink& link,
                std::int32_t module);
  // OpenLink for a label local to a module, and for a name without a
  // record.
  bool OpenPartLink(const KeptLink& link, const PartFacts& local);
  bool OpenNamedLink(const ReportModel& model, const KeptLink& link);
  // The start tag of a link to line `line` of the listing.
  void PutLineLink(LineNumber line);
  // Appends to link_bytes_ the start tag `start`, the link to `id` and
  // `">`; or the start tag of a link to line `line`.
  Piece AddLinkBytes(std::string_view start, std::string_view id);
  Piece AddLineLink(LineNumber line);
  // A whole program: the procedure index and its findings.
  void WriteProcedureIndex(const ReportModel& model);
  void WriteCrossReference(const ReportModel& model);
  void WriteLetterBar();
  void WriteLineChecks(const LineChecks& checks);
  // Starts a section with the id `id` under `title`, ending the one
  // before; `letters` puts the letter bar first.
  void StartSection(std::string_view id, std::string_view title,
                    bool letters = false);
  // Ends the open section, if any.
  void EndSection();
  // One entry of a section, with the element id `id`, each line as often as
  // its run says; the lines of `marks` (in line order) are marked as
  // definitions or declarations.
  void WriteEntry(std::string_view id, std::string_view name, RefRuns lines,
                  std::span<const Mark> marks);
  // The line's text from byte `from` up to `to`, tabs expanded from `*col`.
  void WriteText(std::string_view text, std::size_t from, std::size_t to,
                 bool utf8, std::int64_t* col);
  // WriteText for the bytes `from` to `to` of a kept line, its leading tabs
  // and plain stretches copied without a look at each byte; `line->Plain`
  // is moved on to the plain stretch's end after `to`.
  void WritePiece(KeptLine* line, std::size_t from, std::size_t to, bool utf8,
                  std::int64_t* col);
  // WritePiece for a stretch of at most kShortText bytes, at `out`, where
  // there is room for each byte at its widest and 16 more; returns the end.
  char* CopyPiece(char* out, KeptLine* line, std::size_t from, std::size_t to,
                  bool utf8, std::int64_t* col) const;
  // The text from `begin` to `end` at `out`, where there is room for each
  // byte at its widest: the bytes `copied` as they are, the others as
  // PutSpecial writes them; `*col` is the column of `begin`, moved to that
  // of `end`. Returns the end.
  char* CopyText(char* out, const char* begin, const char* end,
                 const bool* copied, std::int64_t* col) const;
  // WriteText for a stretch too long to be written in one pass.
  void WriteLongText(std::string_view text, std::size_t from, std::size_t to,
                     const bool* copied, std::int64_t* col);
  // Writes at `out` a byte of text that is not copied as it is (a tab from
  // `*col`, a character HTML escapes, a control code or a byte of code page
  // 437), at most most_per_byte_ bytes; advances `*col` past it.
  char* PutSpecial(char* out, unsigned char byte, std::int64_t* col) const;
  // The stretches of text up to this size are written in one pass, in place.
  static constexpr std::size_t kShortText = 1 << 12;
  // Copies `size` bytes to `to` and returns their end. Most pieces are
  // short: they are copied without a call to memcpy.
  [[gnu::always_inline]] static char* CopyShort(char* to, const char* from,
                                                std::size_t size) {
    if (size > kShortCopy) {
      std::memcpy(to, from, size);
    } else {
      ::srcmap::CopyShort(from, size, to);
    }
    return to + size;
  }
  // Appends to what is formatted. Inline and plain: it is called for every
  // piece of every line and entry.
  [[gnu::always_inline]] void Put(std::string_view bytes) {
    const std::size_t size = bytes.size();
    if (size > out_room_ - out_size_) Grow(size);
    CopyShort(out_.get() + out_size_, bytes.data(), size);
    out_size_ += size;
  }
  // The most one reference of an entry is written as, with room for a
  // copy of 8 bytes past its end.
  static constexpr std::size_t kMostPerReference = 128;
  // Pieces up to this size are copied inline by Put.
  static constexpr std::size_t kShortCopy = 32;
  // Room for `more` bytes after what is formatted, to be written in place
  // and then counted by Commit.
  char* Reserve(std::size_t more) {
    if (more > out_room_ - out_size_) Grow(more);
    return out_.get() + out_size_;
  }
  void Commit(const char* end) {
    out_size_ = static_cast<std::size_t>(end - out_.get());
  }
  // Writes `count` spaces at `to`, where there is room for 16 at least, and
  // returns their end: mostly a few, written as one short copy.
  static char* CopySpaces(char* to, std::size_t count) {
    static constexpr char kSpaces[] = "                ";
    if (count <= 16) {
      std::memcpy(to, kSpaces, 16);
    } else {
      std::memset(to, ' ', count);
    }
    return to + count;
  }
  // Makes room for `more` bytes after what is formatted.
  void Grow(std::size_t more);
  void PutNumber(std::int64_t n);
  void PutEscaped(std::string_view text);
  // Hands what is formatted to the sink once it has grown to a piece (or
  // `always`); true when the document is to stop: the key was pressed or
  // a write failed. Once stopped, nothing more is handed on.
  bool Flush(bool always);
  // Flush(false), without the call while the piece is still small.
  bool FlushIfFull() {
    return (stopped_ || out_size_ >= kFlushPiece) && Flush(false);
  }
  // The size of the pieces handed to the sink.
  static constexpr std::size_t kFlushPiece = 1 << 16;

  std::string base_name_;
  Date date_;
  HtmlContent content_;
  std::size_t tab_spaces_;     // the spaces of a tab at a tab stop
  std::size_t most_per_byte_;  // the most a byte of text is written as
  // What is formatted, written to the sink in large pieces.
  std::unique_ptr<char[]> out_;
  std::size_t out_size_ = 0;
  std::size_t out_room_ = 0;
  bool stopped_ = false;     // the key was pressed or a write failed
  int rows_in_chunk_ = 0;    // rows in the open block, 0 when none is open
  bool in_section_ = false;  // a section of entries is open

  KeptLines lines_;
  std::vector<KeptLink> line_links_;         // the links of the line being kept
  std::vector<bool> file_is_utf8_;           // by file: its lines read as UTF-8
  std::vector<LineNumber> file_first_line_;  // by file: 0 when none
  std::vector<std::string> named_;           // names of links without a record
  std::unordered_map<std::string, std::int64_t> named_index_;

  // What a link to a record opens with, found before anything is written:
  // by record and kind of link (kToName, kToEntry, kToLabel), the start tag
  // in link_bytes_ (a link to the line where the name is defined or the
  // label starts, to its entry or to its Missing Line Numbers entry). The
  // tags lie in one buffer, so that the listing's links read a small table.
  std::vector<Piece> record_links_;
  std::string link_bytes_;
  std::size_t longest_link_ = 0;   // the longest start tag in link_bytes_
  std::string entry_id_;           // the id of the entry at hand, its room kept
  std::int32_t record_count_ = 0;  // records known, 0 unused
  std::unordered_map<std::uint64_t, PartFacts> parts_;
  std::vector<SectionHeading> sections_;  // of the cross reference
  std::vector<Mark> marks_;               // by record, then line
  // The letter bar: the link of the first entry under each letter, A to Z,
  // and of the first under none ("others"); empty when there is none.
  std::vector<std::string> letter_links_;
  std::string others_link_;
};

}  // namespace srcmap

#endif  // SRCMAP_REPORT_HTML_REPORT_H_
