// Where the report bytes go: a file, the screen (CON), nowhere (NUL) or the
// system print spooler (PRN), which gets raw bytes through `lp -s -o raw`.
#ifndef SRCMAP_PLATFORM_OUTPUT_CHANNEL_H_
#define SRCMAP_PLATFORM_OUTPUT_CHANNEL_H_

#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/report_sink.h"
#include "platform/status.h"
#include "platform/text_file.h"

namespace srcmap {

class OutputChannel : public ReportSink {
 public:
  // Report output sent to CON goes through `console`.
  explicit OutputChannel(Console& console);
  OutputChannel(const OutputChannel&) = delete;
  OutputChannel& operator=(const OutputChannel&) = delete;
  ~OutputChannel() override;

  // Opens `out_name`: exactly "PRN", "CON" or "NUL" name the devices, any
  // other name a file (resolved as ResolveOutputName does, an existing file
  // replaced). Refuses, before anything is written, a file that is `protect`
  // (the source being read).
  Status Open(const std::string& out_name, const FileId& protect) override;

  void Write(std::string_view bytes) override;

  // Flushes and closes; for the printer, waits for the spooler and fails
  // when it did. Reports the first write error met, naming the output.
  Status Close() override;
  // After an interrupt: delivers what was written so far and closes; for the
  // printer, waits for the spooler. A further interrupt stops the waiting.
  void Abort() override;

  bool is_printer() const override { return kind_ == Kind::kPrinter; }
  // The first write error met; writes after an error are dropped.
  const Status& status() const override { return status_; }

 private:
  enum class Kind { kNone, kFile, kConsole, kNull, kPrinter };

  Status OpenPrinter();
  Status OpenFile(const FileId& protect);
  void FlushBuffer();
  void Fail(const std::string& what, int error);

  Console& console_;
  Kind kind_ = Kind::kNone;
  std::string name_;  // as the user gave it, for messages
  int fd_ = -1;
  int spooler_pid_ = -1;
  std::string buffer_;
  Status status_;
  int write_error_ = 0;  // errno of the failed write, 0 if none
};

}  // namespace srcmap

#endif  // SRCMAP_PLATFORM_OUTPUT_CHANNEL_H_
