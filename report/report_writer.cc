#include "report/report_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/interrupt.h"

namespace srcmap {

namespace {

constexpr int kNarrowWidth = 80;
constexpr int kWideWidth = 96;
// "Page" and its three-column number end the header line this many
// columns before the right edge.
constexpr int kPageLabelMargin = 8;
// Room the date and the "Page ###" text take from the title's centring.
constexpr int kTitleFrame = 18;

constexpr std::string_view kFormFeed = "\f";
constexpr std::string_view kPrinterInit = "\x1bM";
constexpr std::string_view kPrinterReset = "\x1b@";

// MM-DD-YYYY.
std::string FormatDate(const Date& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day,
                date.year);
  return text;
}

}  // namespace

ReportWriter::ReportWriter(ReportSink& sink, int page_size,
                           std::string base_name, Date date)
    : sink_(sink),
      page_size_(page_size),
      base_name_(std::move(base_name)),
      date_(date),
      block_(std::make_unique_for_overwrite<char[]>(kBlockRoom)) {}

Status ReportWriter::OpenReport(const std::string& out_name, bool wide,
                                const FileId& protect) {
  Status status = sink_.Open(out_name, protect);
  if (!status.ok()) return status;
  used_ = 0;
  line_end_ = sink_.is_printer() ? "\r\n" : "\n";
  page_ = PageState();
  page_.Width = wide ? kWideWidth : kNarrowWidth;
  StartNewPage();
  if (wide && sink_.is_printer()) PutCode(kPrinterInit);
  return status;
}

void ReportWriter::Write(std::string_view text) {
  if (text.empty()) return;
  const auto size = static_cast<std::int64_t>(text.size());
  if (page_.Column + size - 1 <= page_.Width) {
    // The usual case: all of it fits on the line.
    Put(text);
    page_.Column += size;
    return;
  }
  // Writes as much of the text as fits before the right edge in one piece,
  // breaking the physical line wherever a character would fall beyond it.
  while (!text.empty()) {
    if (page_.Column > page_.Width) EndLine();
    const std::int64_t room =
        std::max<std::int64_t>(1, page_.Width - page_.Column + 1);
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::int64_t>(room, text.size()));
    Put(text.substr(0, count));
    page_.Column += static_cast<std::int64_t>(count);
    text.remove_prefix(count);
  }
}

// Formatted from the right, two digits a step: this runs for every listed
// line and every reference, where building strings would cost an
// allocation or two each time.
ReportWriter::NumberText::NumberText(std::int64_t n, NumberField field) {
  static constexpr std::string_view kDigitPairs =
      "000102030405060708091011121314151617181920212223242526272829303132333435"
      "363738394041424344454647484950515253545556575859606162636465666768697071"
      "72737475767778798081828384858687888990919293949596979899";
  char* const end = bytes_.data() + kEnd;
  if (field == NumberField::kLine && n >= 0 && n < 100000) {
    // Line numbers mostly: four digits or fewer, or five after "%". The
    // pairs are made in 32 bits, and the zeros before a short number
    // become spaces by clearing one bit of each ('0' is 0x30, ' ' 0x20).
    const auto v = static_cast<std::uint32_t>(n);
    const std::uint32_t low = v % 10000;
    std::uint32_t digits;
    std::memcpy(&digits, kDigitPairs.data() + 2 * (low / 100), 2);
    std::uint32_t pair;
    std::memcpy(&pair, kDigitPairs.data() + 2 * (low % 100), 2);
    digits = (digits & 0xFFFFu) | (pair << 16);
    if (v < 10000) {
      const int blanks = (v < 10) + (v < 100) + (v < 1000);
      digits &= ~(0x10101010u & ((1u << (8 * blanks)) - 1));
      std::memcpy(end - 5, &digits, 4);
      end[-1] = ' ';
      first_ = kEnd - 5;
    } else {
      end[-7] = '%';
      end[-6] = static_cast<char>('0' + v / 10000);
      std::memcpy(end - 5, &digits, 4);
      end[-1] = ' ';
      first_ = kEnd - 7;
    }
    return;
  }
  const std::ptrdiff_t columns = field == NumberField::kLine ? 4 : 3;
  char* const digits_end = field == NumberField::kLine ? end - 1 : end;
  // The padding, four spaces stored at once before the digits go over
  // them, and the space after a line field.
  std::memcpy(digits_end - 4, "     ", 5);
  char* first = digits_end;
  std::uint64_t magnitude = n < 0 ? 0u - static_cast<std::uint64_t>(n)
                                  : static_cast<std::uint64_t>(n);
  while (magnitude >= 100) {
    const std::size_t pair = 2 * (magnitude % 100);
    magnitude /= 100;
    first -= 2;
    std::memcpy(first, kDigitPairs.data() + pair, 2);
  }
  if (magnitude >= 10) {
    first -= 2;
    std::memcpy(first, kDigitPairs.data() + 2 * magnitude, 2);
  } else {
    *--first = static_cast<char>('0' + magnitude);
  }
  if (n < 0) *--first = '-';
  if (digits_end - first > columns) {
    *--first = '%';
  } else {
    first = digits_end - columns;
  }
  first_ = static_cast<std::size_t>(first - bytes_.data());
}

void ReportWriter::WriteFields(const NumberText& field, std::int64_t count) {
  const std::int64_t size = static_cast<std::int64_t>(field.text().size());
  if (count > 1 && page_.Column + count * size - 1 <= page_.Width &&
      used_ + static_cast<std::size_t>(count * size) + NumberText::kCopy <=
          kBlockRoom) {
    // The same field along one line, each copy of a fixed size (see
    // WriteField).
    const char* const text = field.bytes_.data() + field.first_;
    char* at = block_.get() + used_;
    for (std::int64_t n = 0; n < count; ++n, at += size) {
      std::memcpy(at, text, NumberText::kCopy);
    }
    used_ += static_cast<std::size_t>(count * size);
    page_.Column += count * size;
    return;
  }
  for (std::int64_t n = 0; n < count; ++n) WriteField(field);
}

void ReportWriter::EndLine() {
  Put(line_end_);
  page_.Column = 1;
  if (used_ >= kBlockSize) Deliver();
}

void ReportWriter::PutLarge(std::string_view bytes) {
  Deliver();
  if (bytes.size() > kBlockRoom) {
    sink_.Write(bytes);
    return;
  }
  std::memcpy(block_.get(), bytes.data(), bytes.size());
  used_ = bytes.size();
}

void ReportWriter::Deliver() {
  if (used_ == 0) return;
  sink_.Write(std::string_view(block_.get(), used_));
  used_ = 0;
}

void ReportWriter::TabTo(std::int64_t column) {
  if (page_.Column > column) EndLine();
  WriteSpaces(column - page_.Column);
}

void ReportWriter::WriteSpaces(std::int64_t count) {
  if (count > 0 && page_.Column + count - 1 <= page_.Width &&
      used_ + static_cast<std::size_t>(count) <= kBlockRoom) {
    // The usual case, a tab or a field's padding inside the line.
    std::memset(block_.get() + used_, ' ', static_cast<std::size_t>(count));
    used_ += static_cast<std::size_t>(count);
    page_.Column += count;
    return;
  }
  static constexpr std::string_view kSpaces =
      "                                                                ";
  while (count > 0) {
    const std::size_t chunk = static_cast<std::size_t>(
        std::min<std::int64_t>(count, kSpaces.size()));
    Write(kSpaces.substr(0, chunk));
    count -= static_cast<std::int64_t>(chunk);
  }
}

void ReportWriter::NewReportLine(std::string_view subtitle) {
  if (page_.PageNo == 0) BuildPageTitle();
  page_.LineOnPage += 1;
  if (page_.LineOnPage < page_size_) return;

  page_.LineOnPage = 0;
  page_.PageNo += 1;
  if (sink_.is_printer() && page_.PageNo > 1) PutCode(kFormFeed);
  Write(page_.PageTitle);
  TabTo(page_.Width - kPageLabelMargin);
  Write("Page");
  WriteNumber(page_.PageNo, NumberField::kPage);
  EndLine();
  if (!subtitle.empty()) {
    Write(subtitle);
    EndLine();
  }
  EndLine();
}

void ReportWriter::StartNewPage() { page_.LineOnPage = page_size_; }

void ReportWriter::CountBodyLines(std::int32_t count) {
  page_.LineOnPage += count;
}

bool ReportWriter::Fits(std::int32_t count) const {
  return static_cast<std::int64_t>(page_.LineOnPage) + count < page_size_;
}

void ReportWriter::BuildPageTitle() {
  const std::string title = "BASIC Cross Reference of " + base_name_;
  const std::int64_t pad =
      (page_.Width - static_cast<std::int64_t>(title.size()) - kTitleFrame) /
      2;
  page_.PageTitle = FormatDate(date_);
  if (pad > 0) page_.PageTitle.append(static_cast<std::size_t>(pad), ' ');
  page_.PageTitle += title;
}

Status ReportWriter::CloseReport() {
  if (sink_.is_printer()) {
    if (page_.PageNo > 0) PutCode(kFormFeed);
    PutCode(kPrinterReset);
  }
  Deliver();
  return sink_.Close();
}

void ReportWriter::AbortReport() {
  Deliver();
  sink_.Abort();
}

void ReportWriter::DiscardReport() {
  used_ = 0;
  sink_.Discard();
}

bool ReportWriter::stopped() const {
  return !sink_.status().ok() || InterruptRequested();
}

void ReportWriter::PutCode(std::string_view code) { Put(code); }

}  // namespace srcmap
