// The report sink that tests and the fuzzer share: it keeps the report's
// bytes in memory instead of sending them to a file or device.
#ifndef SRCMAP_TESTING_STRING_SINK_H_
#define SRCMAP_TESTING_STRING_SINK_H_

#include <string>
#include <string_view>

#include "platform/report_sink.h"

namespace srcmap::testing {

class StringSink : public ReportSink {
 public:
  // With `printer` the sink takes the printer's part: the report gets CR LF
  // line ends and the printer codes.
  explicit StringSink(bool printer = false) : printer_(printer) {}

  // Any name opens; an open sink starts empty.
  Status Open(const std::string& out_name, const FileId&) override {
    out_name_ = out_name;
    bytes_.clear();
    closed_ = false;
    return Status::Ok();
  }
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  bool is_printer() const override { return printer_; }
  const Status& status() const override { return status_; }
  Status Close() override {
    closed_ = true;
    return status_;
  }
  void Abort() override {}
  void Discard() override {
    bytes_.clear();
    discarded_ = true;
  }

  // Everything written since the sink was opened.
  const std::string& bytes() const { return bytes_; }
  // The name the report was opened on.
  const std::string& out_name() const { return out_name_; }
  // True once the report was closed (not after an abort).
  bool closed() const { return closed_; }
  // True once the report was dropped (Discard).
  bool discarded() const { return discarded_; }

 private:
  bool printer_;
  std::string out_name_;
  std::string bytes_;
  bool closed_ = false;
  bool discarded_ = false;
  Status status_;
};

}  // namespace srcmap::testing

#endif  // SRCMAP_TESTING_STRING_SINK_H_
