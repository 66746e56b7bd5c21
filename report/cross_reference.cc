#include "report/cross_reference.h"

#include <cstddef>
#include <cstdint>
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
    if (record_pass != pass_ || report_.stopped()) return;
    if (last_pass_ != pass_) StartSection();

    report_.NewReportLine(section_title_);
    std::string_view name(node.Name.data(), node.Name.size());
    if ((node.Kind & kTokenKindBits) == kLineLabel) name = TrimLeft(name);
    name = TrimRight(name);
    report_.Write(name);
    report_.TabTo(kRefColumn);
    if (static_cast<std::int64_t>(name.size()) >= kRefColumn) {
      report_.CountBodyLines(1);  // the references went to a line of their own
    }

    std::int64_t col = kRefColumn;
    for (LineNumber line : symbols_.RefList(index)) {
      if (report_.width() < col + kRefFieldWidth) {
        if (report_.stopped()) return;
        report_.EndLine();
        report_.NewReportLine(section_title_);
        report_.TabTo(kRefColumn);
        col = kRefColumn;
      }
      report_.WriteNumber(line, NumberField::kLine);
      col += kRefFieldWidth;
    }
    report_.EndLine();
  }

  // The section's title, and its title block when the block and the first
  // entry still fit on the page; otherwise the title shows only in the
  // headers of the pages that follow.
  void StartSection() {
    last_pass_ = pass_;
    if (pass_ == kKeywordPass) {
      section_title_ = "BASIC Keywords";
    } else {
      section_title_ = std::string(TrimRight(base_name_)) + " References";
    }
    if (report_.Fits(kTitleBlockLines + 1)) {
      report_.EndLine();
      report_.Write(section_title_);
      report_.EndLine();
      report_.EndLine();
      report_.CountBodyLines(kTitleBlockLines);
    }
  }

  ReportWriter& report_;
  const SymbolTable& symbols_;
  std::string_view base_name_;
  int pass_ = 0;
  int last_pass_ = 0;  // the pass whose section was last started
  std::string section_title_;
};

}  // namespace

void WriteCrossReference(ReportWriter& report, const SymbolTable& symbols,
                         bool key_words, const std::string& base_name) {
  report.StartNewPage();
  CrossReferenceWriter writer(report, symbols, base_name);
  if (key_words) writer.WritePass(kKeywordPass);
  writer.WritePass(kReferencePass);
}

}  // namespace srcmap
