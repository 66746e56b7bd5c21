// The quickfix list (/Q) as an output of a run: every finding, one line
// each, in reading order.
#ifndef SRCMAP_REPORT_QUICKFIX_OUTPUT_H_
#define SRCMAP_REPORT_QUICKFIX_OUTPUT_H_

#include "platform/report_sink.h"
#include "report/whole_output.h"

namespace srcmap {

class QuickfixOutput : public WholeOutput {
 public:
  explicit QuickfixOutput(ReportSink& sink) : WholeOutput(sink) {}

  ModelNeeds Needs() const override;
  void WriteReport(const ReportModel& model) override;
};

}  // namespace srcmap

#endif  // SRCMAP_REPORT_QUICKFIX_OUTPUT_H_
