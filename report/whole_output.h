// The part that the editor outputs share: an output written whole once the
// program has been read, or not at all. A run that does not end (the
// interrupt key, a fatal error) leaves none, and a file it would replace
// keeps its content: a tags file or document that lacks part of the
// program would send an editor or a script astray without a word.
#ifndef SRCMAP_REPORT_WHOLE_OUTPUT_H_
#define SRCMAP_REPORT_WHOLE_OUTPUT_H_

#include <string>
#include <utility>

#include "platform/report_sink.h"
#include "report/report_output.h"

namespace srcmap {

class WholeOutput : public ReportOutput {
 public:
  // Writes through `sink`; with `exact_name` a file is opened under exactly
  // the name given (see ReportSink::OpenExactName).
  explicit WholeOutput(ReportSink& sink, bool exact_name = false)
      : sink_(sink), exact_name_(exact_name) {}

  Status Open(const std::string& out_name, const FileId& protect) override {
    return exact_name_ ? sink_.OpenExactName(out_name, protect)
                       : sink_.Open(out_name, protect);
  }
  Status Close() override {
    if (!failure_.ok()) return failure_;
    return sink_.Close();
  }
  void Abort(const ReportModel&) override { sink_.Discard(); }
  void Discard() override { sink_.Discard(); }
  const Status& status() const override {
    return failure_.ok() ? sink_.status() : failure_;
  }

 protected:
  ReportSink& sink() { return sink_; }
  // Fails the output for a reason of its own (not a write): the run ends
  // with `failure`, and the output is dropped.
  void Fail(Status failure) {
    if (failure_.ok()) failure_ = std::move(failure);
  }

 private:
  ReportSink& sink_;
  Status failure_;
  bool exact_name_;
};

}  // namespace srcmap

#endif  // SRCMAP_REPORT_WHOLE_OUTPUT_H_
