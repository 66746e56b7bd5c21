#include "report/text_report.h"

#include <utility>

#include "report/cross_reference.h"
#include "report/line_checks.h"
#include "report/source_listing.h"

namespace srcmap {

TextReport::TextReport(ReportSink& sink, std::string base_name, Date date,
                       TextContent content)
    : report_(sink, content.PageSize, base_name, date),
      base_name_(std::move(base_name)),
      content_(content) {}

Status TextReport::Open(const std::string& out_name, const FileId& protect) {
  return report_.OpenReport(out_name, content_.Wide, protect);
}

void TextReport::LineRead(const ReportModel&, const ModelLine& line,
                          std::string_view text) {
  if (content_.Listing) {
    ListSourceLine(report_, text, line.LineNo, content_.TabSize);
  }
}

void TextReport::WriteReport(const ReportModel& model) {
  if (!content_.CrossRef) return;
  WriteCrossReference(report_, model.symbols(), content_.KeyWords, base_name_);
  if (model.line_checks() != nullptr) {
    WriteLineChecks(report_, *model.line_checks());
  }
}

}  // namespace srcmap
