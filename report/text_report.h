// The classic text report as an output: the paginated listing, written as
// each line is read, then the cross reference and the line checks.
#ifndef SRCMAP_REPORT_TEXT_REPORT_H_
#define SRCMAP_REPORT_TEXT_REPORT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/report_sink.h"
#include "report/report_output.h"
#include "report/report_writer.h"

namespace srcmap {

// What the text report holds, from the run's settings.
struct TextContent : ReportContent {
  int PageSize = 60;  // /P
  bool Wide = false;  // /W
};

class TextReport : public ReportOutput {
 public:
  // Writes through `sink`; `base_name` titles the pages, dated `date`.
  TextReport(ReportSink& sink, std::string base_name, Date date,
             TextContent content);

  // Neither line texts nor occurrences: the listing is written as the lines
  // come, the cross reference from the symbol table.
  ModelNeeds Needs() const override { return ModelNeeds{}; }
  Status Open(const std::string& out_name, const FileId& protect) override;
  void LineRead(const ReportModel& model, const ModelLine& line,
                std::string_view text) override;
  // Lists the line that stands for an included file not read again.
  void MarkRead(const ReportModel& model, const ModelMark& mark) override;
  void WriteReport(const ReportModel& model) override;
  Status Close() override { return report_.CloseReport(); }
  void Abort(const ReportModel&) override { report_.AbortReport(); }
  void Discard() override { report_.DiscardReport(); }
  const Status& status() const override { return report_.status(); }

 private:
  ReportWriter report_;
  std::string base_name_;
  TextContent content_;
  std::int32_t module_ = -1;  // the module of the line listed last
  std::string subtitle_;      // the headers' second line in the listing
};

}  // namespace srcmap

#endif  // SRCMAP_REPORT_TEXT_REPORT_H_
