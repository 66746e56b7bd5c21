// The report's one output channel: keeps the print column, writes numbers
// in fixed fields, paginates with dated page headers, and sends the printer
// codes when the report goes to PRN. Bytes are gathered in one block and
// reach the sink a block at a time (of whole lines, where the sink needs
// them), and all of them when the report is closed or interrupted.
#ifndef SRCMAP_REPORT_REPORT_WRITER_H_
#define SRCMAP_REPORT_REPORT_WRITER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_id.h"
#include "platform/report_sink.h"
#include "platform/short_copy.h"
#include "platform/status.h"

namespace srcmap {

// Pagination state shared by the listing and the cross reference.
struct PageState {
  int Width = 80;               // page width in columns
  std::int64_t PageNo = 0;      // 0 until the first page header
  std::int32_t LineOnPage = 0;  // latest body line on the page, from 0
  std::string PageTitle;        // built when the first page starts
  std::int64_t Column = 1;      // current print column, from 1
};

enum class NumberField {
  kLine,  // "#### ": four columns, right-aligned, then a space
  kPage,  // "###": three columns, right-aligned
};

// The numbers 0 to 9999 in four columns, right-aligned ("   0" to "9999"),
// each as the four bytes of a 32-bit word in memory order.
extern const std::array<std::uint32_t, 10000> kFourColumnNumbers;

// The line field of `n` when it is 0 to 99999, the numbers of nearly every
// line: "#### ", or "%##### " for five digits. The field is made in the
// first bytes of `*bytes` (in memory order), its size returned; 0 for any
// other number, which NumberText formats.
inline std::size_t ShortLineField(std::int64_t n, std::uint64_t* bytes) {
  if (n < 0 || n >= 100000) return 0;
  constexpr std::uint64_t kSpace = ' ';
  const auto v = static_cast<std::uint32_t>(n);
  if (v < 10000) {
    *bytes = kFourColumnNumbers[v] | kSpace << 32;
    return 5;
  }
  // The low four digits with their zeros: a space (0x20) becomes '0' (0x30)
  // by setting one bit, which every digit has already.
  const std::uint32_t high = v / 10000;
  const std::uint64_t low = kFourColumnNumbers[v - high * 10000] | 0x30303030u;
  *bytes = '%' | std::uint64_t{'0' + high} << 8 | low << 16 | kSpace << 48;
  return 7;
}

class ReportWriter {
 public:
  // Writes through `sink`; `page_size` body lines a page; `base_name` goes
  // into the page title, dated `date`.
  ReportWriter(ReportSink& sink, int page_size, std::string base_name,
               Date date);

  // Opens the report on `out_name` (see ReportSink::Open) with the 96-column
  // page when `wide`, else 80; sends ESC M when wide on the printer. The
  // first body line then starts page 1.
  Status OpenReport(const std::string& out_name, bool wide,
                    const FileId& protect);

  // Printed text at the current column; a character that would fall beyond
  // column Width is first preceded by a line end (not counted as a body line).
  void Write(std::string_view text);
  void WriteNumber(std::int64_t n, NumberField field) {
    WriteField(NumberText(n, field));
  }

  // A number in its field, made once to be written any number of times.
  class NumberText {
   public:
    NumberText(std::int64_t n, NumberField field);
    std::string_view text() const {
      return std::string_view(bytes_.data() + first_, kEnd - first_);
    }

   private:
    friend class ReportWriter;
    // Room for "%", a sign, the 19 digits of any 64-bit number and the
    // space, ending at kEnd; the bytes after it let the field be copied as
    // one block of kCopy bytes.
    static constexpr std::size_t kEnd = 24;
    static constexpr std::size_t kCopy = 24;
    std::array<char, kEnd + kCopy> bytes_;
    std::size_t first_;
  };
  void WriteField(const NumberText& field) {
    const std::size_t size = NumberText::kEnd - field.first_;
    if (page_.Column + static_cast<std::int64_t>(size) - 1 <= page_.Width &&
        used_ + NumberText::kCopy <= kBlockRoom) {
      // It fits: one fixed-size copy (the bytes past the field are
      // overwritten later or never delivered) instead of a call to memcpy.
      std::memcpy(block_.get() + used_, field.bytes_.data() + field.first_,
                  NumberText::kCopy);
      used_ += size;
      page_.Column += static_cast<std::int64_t>(size);
      return;
    }
    Write(field.text());
  }
  // `count` spaces through the width rule (none when not positive).
  void WriteSpaces(std::int64_t count);
  void EndLine() {
    if (used_ + sizeof line_end_ > kBlockRoom) Deliver();
    std::memcpy(block_.get() + used_, line_end_, sizeof line_end_);
    used_ += line_end_size_;
    page_.Column = 1;
    if (used_ >= kBlockSize) DeliverBlock();
  }
  void TabTo(std::int64_t column) {
    const std::int64_t count = column - page_.Column;
    if (count > 0 && count <= static_cast<std::int64_t>(kShortSpaces) &&
        column - 1 <= page_.Width && used_ + kShortSpaces <= kBlockRoom) {
      // The usual case, a field's padding: one copy of a fixed size, of
      // which the first `count` bytes count.
      std::memcpy(block_.get() + used_, kSpaces, kShortSpaces);
      used_ += static_cast<std::size_t>(count);
      page_.Column = column;
      return;
    }
    if (page_.Column > column) EndLine();
    WriteSpaces(column - page_.Column);
  }

  // Writing in place, for text made straight into the report's bytes:
  // Reserve gives room for kLineRoom bytes at the returned position, and
  // Commit takes those up to `end` as written, `column` being the print
  // column after them. The bytes follow the width rule as Write does (see
  // line_end()).
  static constexpr std::size_t kLineRoom = 192;
  char* Reserve() {
    if (used_ + kLineRoom > kBlockRoom) Deliver();
    return block_.get() + used_;
  }
  void Commit(char* end, std::int64_t column) {
    used_ = static_cast<std::size_t>(end - block_.get());
    page_.Column = column;
  }
  std::int64_t column() const { return page_.Column; }
  // The bytes that end a physical line, LF or CR LF.
  std::string_view line_end() const {
    return std::string_view(line_end_, line_end_size_);
  }

  // Called before every body line: starts a new page when this one is full.
  void NewReportLine(std::string_view subtitle) {
    if (page_.PageNo != 0 && page_.LineOnPage + 1 < page_size_) {
      ++page_.LineOnPage;
      return;
    }
    NewReportLineOrPage(subtitle);
  }
  // The next body line starts a new page.
  void StartNewPage();
  // Counts `count` lines written without NewReportLine as body lines.
  void CountBodyLines(std::int32_t count);
  // True when `count` more body lines still fit on the current page.
  bool Fits(std::int32_t count) const;

  // Final form feed (when a page was written) and ESC @ on the printer,
  // then close. Text written after the last EndLine is delivered first.
  Status CloseReport();
  // After an interrupt: what was written is kept (delivered, the line being
  // written included), no codes are added.
  void AbortReport();
  // After a fatal error: what was written is dropped where it can be.
  void DiscardReport();

  int width() const { return page_.Width; }
  // The first write error met, if any.
  const Status& status() const { return sink_status_; }
  // True once a write failed or the interrupt key was pressed: the listing
  // and the cross reference then stop where they are.
  bool stopped() const;
  // The existing file the report replaces (see ReportSink::replaced_file).
  FileId replaced_file() const { return sink_.replaced_file(); }

 private:
  void BuildPageTitle();
  // NewReportLine when the line may start a page.
  void NewReportLineOrPage(std::string_view subtitle);
  // Spaces copied kShortSpaces at a time.
  static constexpr std::size_t kShortSpaces = 32;
  static constexpr char kSpaces[kShortSpaces + 1] =
      "                                ";
  // Printer codes: written as they are, taking no column.
  void PutCode(std::string_view code);
  // Adds `bytes` to the block. Inline: every piece of the report passes
  // through here.
  void Put(std::string_view bytes) {
    if (used_ + bytes.size() > kBlockRoom) return PutLarge(bytes);
    std::memcpy(block_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  // Put for bytes that do not fit behind those gathered so far.
  void PutLarge(std::string_view bytes);
  // Hands the bytes gathered so far to the sink.
  void Deliver();
  // Hands on a full block: the first kBlockSize bytes where the sink takes
  // any piece (so that a file is written in whole blocks from its start),
  // else all of them, which end at a line end.
  void DeliverBlock();

  ReportSink& sink_;
  const Status& sink_status_;  // sink_.status(), kept
  PageState page_;
  int page_size_;
  std::string base_name_;
  Date date_;
  // The bytes not yet delivered. The block goes to the sink at the first
  // line end past kBlockSize (see DeliverBlock); the room after that holds
  // any physical line (the widest page and its line end) begun before it,
  // so that a line can be handed on in one piece.
  static constexpr std::size_t kBlockSize = 64 * 1024;
  static constexpr std::size_t kBlockRoom = kBlockSize + 256;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
  // LF, or CR LF on the printer: the first line_end_size_ bytes.
  char line_end_[2] = {'\n', '\n'};
  std::size_t line_end_size_ = 1;
};

}  // namespace srcmap

#endif  // SRCMAP_REPORT_REPORT_WRITER_H_
