/*
 * Feeds one paginated writer in two stages: source lines and skipped includes as they are read,
 * then the closing tables from the finished model. Listing and CrossRef switch the stages
 * independently, and module_ and subtitle_ carry the current module between calls.
 */
#include "report/text_report.h"

#include <utility>

#include "report/cross_reference.h"
#include "report/line_checks.h"
#include "report/procedure_index.h"
#include "report/source_listing.h"

namespace srcmap {

// report_ is declared first and so initialized first: it must read base_name before the move
// empties it.
TextReport::TextReport(ReportSink& sink, std::string base_name, Date date,
                       TextContent content)
    : report_(sink, content.PageSize, base_name, date),
      base_name_(std::move(base_name)),
      content_(content) {}

Status TextReport::Open(const std::string& out_name, const FileId& protect) {
  return report_.OpenReport(out_name, content_.Wide, protect);
}

void TextReport::LineRead(const ReportModel& model, const ModelLine& line,
                          std::string_view text) {
  if (!content_.Listing) return;
  if (content_.Modules) {
    const std::int32_t module = model.ModuleOf(line.File);
    // module_ starts at -1, so the first listed line also sets a subtitle and starts a page.
    if (module != module_) {
      module_ = module;
      subtitle_ = ModuleSubtitle(
          model.modules()[static_cast<std::size_t>(module)].Name);
      report_.StartNewPage();
    }
  }
  ListSourceLine(report_, text, line.LineNo, content_.TabSize, subtitle_);
}

// Uses the subtitle of the last listed line; a mark never changes module_.
void TextReport::MarkRead(const ReportModel&, const ModelMark& mark) {
  if (content_.Listing && mark.Skipped) {
    ListSkippedInclude(report_, mark.Name, subtitle_);
  }
}

void TextReport::WriteReport(const ReportModel& model) {
  // Without CrossRef the line checks and procedure index are dropped too.
  if (!content_.CrossRef) return;
  WriteCrossReference(report_, [&model](const SectionVisitor& section,
                                        const EntryVisitor& entry) {
    model.VisitEntries(section, entry);
  });
  if (model.line_checks() != nullptr) {
    WriteLineChecks(report_, *model.line_checks());
  }
  if (model.needs().Procedures) {
    WriteProcedureIndex(report_, model.procedures(), model.PlaceNames());
  }
}

}  // namespace srcmap
