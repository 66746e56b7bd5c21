// The quickfix list (/Q) as an output of a run: every finding, one line
// each, in reading order.
#ifndef SRCMAP_REPORT_QUICKFIX_OUTPUT_H_
#define SRCMAP_REPORT_QUICKFIX_OUTPUT_H_

#include <string>

#include "platform/report_sink.h"
#include "report/report_output.h"

namespace srcmap {

class QuickfixOutput : public ReportOutput {
 public:
  explicit QuickfixOutput(ReportSink& sink) : sink_(sink) {}

  ModelNeeds Needs() const override;
  Status Open(const std::string& out_name, const FileId& protect) override {
    return sink_.Open(out_name, protect);
  }
  void WriteReport(const ReportModel& model) override;
  Status Close() override { return sink_.Close(); }
  // The findings come only when the whole program is read: a run that did
  // not end has none to give, and leaves no list that looks complete.
  void Abort(const ReportModel& model) override;
  void Discard() override { sink_.Discard(); }
  const Status& status() const override { return sink_.status(); }

 private:
  ReportSink& sink_;
};

}  // namespace srcmap

#endif  // SRCMAP_REPORT_QUICKFIX_OUTPUT_H_
