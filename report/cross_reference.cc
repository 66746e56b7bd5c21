#include "report/cross_reference.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/ascii.h"

namespace srcmap {

namespace {

// Names are followed by their references from this column.
constexpr std::int64_t kRefColumn = 20;
// Each reference takes a "#### " field.
constexpr std::int64_t kRefFieldWidth = 5;
// Lines of the title block that opens a section on a page already begun.
constexpr std::int32_t kTitleBlockLines = 3;

enum Pass { kKeywordPass = 1, kReferencePass = 2 };

constexpr std::uint8_t kKeywordBits = 0xF0;
constexpr std::uint8_t kTokenKindBits = 0x0F;

// One run of the cross reference: prints the entries of one pass at a
// time, starting each section with its title.
class CrossReferenceWriter {
 public:
  CrossReferenceWriter(ReportWriter& report, const SymbolTable& symbols,
                       std::string_view base_name)
      : report_(report), symbols_(symbols), base_name_(base_name) {}

  void WritePass(int pass) {
    pass_ = pass;
    symbols_.TraverseSymbols([this](int index) { PrintSymbolEntry(index); });
  }

 private:
  void PrintSymbolEntry(int index) {
    const SymbolNode& node = symbols_.Node(index);
    const int record_pass =
        (node.Kind & kKeywordBits) != 0 ? kKeywordPass : kReferencePass;
    if (record_pass != pass_) return;
    if (last_pass_ != pass_) StartSection();

    std::string_view name(node.Name.data(), node.Name.size());
    if ((node.Kind & kTokenKindBits) == kLineLabel) name = TrimLeft(name);
    section_->WriteEntry(TrimRight(name), symbols_.RefList(index));
  }

  void StartSection() {
    last_pass_ = pass_;
    section_.emplace(report_,
                     pass_ == kKeywordPass
                         ? std::string("BASIC Keywords")
                         : std::string(TrimRight(base_name_)) + " References");
    section_->Start();
  }

  ReportWriter& report_;
  const SymbolTable& symbols_;
  std::string_view base_name_;
  int pass_ = 0;
  int last_pass_ = 0;  // the pass whose section was last started
  std::optional<ReportSection> section_;
};

}  // namespace

void WriteCrossReference(ReportWriter& report, const SymbolTable& symbols,
                         bool key_words, const std::string& base_name) {
  report.StartNewPage();
  CrossReferenceWriter writer(report, symbols, base_name);
  if (key_words) writer.WritePass(kKeywordPass);
  writer.WritePass(kReferencePass);
}

void ReportSection::Start() {
  if (report_.Fits(kTitleBlockLines + 1)) {
    report_.EndLine();
    report_.Write(title_);
    report_.EndLine();
    report_.EndLine();
    report_.CountBodyLines(kTitleBlockLines);
  }
}

void ReportSection::WriteEntry(std::string_view name,
                               std::span<const std::int32_t> lines) {
  report_.NewReportLine(title_);
  report_.Write(name);
  report_.TabTo(kRefColumn);
  if (static_cast<std::int64_t>(name.size()) >= kRefColumn) {
    report_.CountBodyLines(1);  // the references went to a line of their own
  }

  std::int64_t col = kRefColumn;
  for (std::int32_t line : lines) {
    if (report_.width() < col + kRefFieldWidth) {
      report_.EndLine();
      report_.NewReportLine(title_);
      report_.TabTo(kRefColumn);
      col = kRefColumn;
    }
    report_.WriteNumber(line, NumberField::kLine);
    col += kRefFieldWidth;
  }
  report_.EndLine();
}

}  // namespace srcmap
