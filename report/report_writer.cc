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

// "00" to "99", two characters a number.
constexpr char kDigitPairs[] =
    "000102030405060708091011121314151617181920212223242526272829303132333435"
    "363738394041424344454647484950515253545556575859606162636465666768697071"
    "72737475767778798081828384858687888990919293949596979899";

// kFourColumnNumbers, made while compiling.
constexpr std::array<std::uint32_t, 10000> MakeFourColumnNumbers() {
  std::array<std::uint32_t, 10000> numbers{};
  for (std::uint32_t n = 0; n < numbers.size(); ++n) {
    std::uint32_t word = 0;
    std::uint32_t rest = n;
    for (int k = 3; k >= 0; --k) {
      const std::uint32_t c = k < 3 && rest == 0 ? ' ' : '0' + rest % 10;
      word |= c << (8 * k);
      rest /= 10;
    }
    numbers[n] = word;
  }
  return numbers;
}

}  // namespace

constexpr std::array<std::uint32_t, 10000> kFourColumnNumbers =
    MakeFourColumnNumbers();

ReportWriter::ReportWriter(ReportSink& sink, int page_size,
                           std::string base_name, Date date)
    : sink_(sink),
      sink_status_(sink.status()),
      page_size_(page_size),
      base_name_(std::move(base_name)),
      date_(date),
      block_(std::make_unique_for_overwrite<char[]>(kBlockRoom)) {}

Status ReportWriter::OpenReport(const std::string& out_name, bool wide,
                                const FileId& protect) {
  Status status = sink_.Open(out_name, protect);
  if (!status.ok()) return status;
  used_ = 0;
  if (sink_.is_printer()) {
    line_end_[0] = '\r';
    line_end_size_ = 2;
  } else {
    line_end_[0] = '\n';
    line_end_size_ = 1;
  }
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
  char* const end = bytes_.data() + kEnd;
  std::uint64_t short_field;
  const std::size_t size =
      field == NumberField::kLine ? ShortLineField(n, &short_field) : 0;
  if (size != 0) {
    // All eight bytes: those past the field go into the room after kEnd.
    std::memcpy(end - size, &short_field, sizeof short_field);
    first_ = kEnd - size;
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
    std::memcpy(first, kDigitPairs + pair, 2);
  }
  if (magnitude >= 10) {
    first -= 2;
    std::memcpy(first, kDigitPairs + 2 * magnitude, 2);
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

void ReportWriter::PutLarge(std::string_view bytes) {
  Deliver();
  if (bytes.size() > kBlockRoom) {
    sink_.Write(bytes);
    return;
  }
  std::memcpy(block_.get(), bytes.data(), bytes.size());
  used_ = bytes.size();
}

void ReportWriter::DeliverBlock() {
  if (!sink_.takes_any_piece()) return Deliver();
  sink_.Write(std::string_view(block_.get(), kBlockSize));
  used_ -= kBlockSize;
  std::memmove(block_.get(), block_.get() + kBlockSize, used_);
}

void ReportWriter::Deliver() {
  if (used_ == 0) return;
  sink_.Write(std::string_view(block_.get(), used_));
  used_ = 0;
}

void ReportWriter::WriteSpaces(std::int64_t count) {
  if (count > 0 && count <= static_cast<std::int64_t>(kShortSpaces) &&
      page_.Column + count - 1 <= page_.Width &&
      used_ + kShortSpaces <= kBlockRoom) {
    // The usual case, a tab or a field's padding inside the line: one copy
    // of a fixed size, of which the first `count` bytes count.
    std::memcpy(block_.get() + used_, kSpaces, kShortSpaces);
    used_ += static_cast<std::size_t>(count);
    page_.Column += count;
    return;
  }
  const std::string_view spaces(kSpaces, kShortSpaces);
  while (count > 0) {
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<std::int64_t>(count, spaces.size()));
    Write(spaces.substr(0, chunk));
    count -= static_cast<std::int64_t>(chunk);
  }
}

void ReportWriter::NewReportLineOrPage(std::string_view subtitle) {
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
  return !sink_status_.ok() || InterruptRequested();
}

void ReportWriter::PutCode(std::string_view code) { Put(code); }

}  // namespace srcmap
