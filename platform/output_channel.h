// Where the report bytes go: a file, standard output (CON), nowhere (NUL) or
// the system print spooler (PRN), which gets raw bytes through `lp -s -o
// raw`. A report file is written to a temporary file beside it and put in
// place only when the report is closed.
#ifndef SRCMAP_PLATFORM_OUTPUT_CHANNEL_H_
#define SRCMAP_PLATFORM_OUTPUT_CHANNEL_H_

#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_id.h"
#include "platform/report_sink.h"
#include "platform/safe_output.h"
#include "platform/status.h"

namespace srcmap {

class OutputChannel : public ReportSink {
 public:
  // Report output sent to CON goes to `console_fd` (standard output).
  explicit OutputChannel(int console_fd = STDOUT_FILENO);
  OutputChannel(const OutputChannel&) = delete;
  OutputChannel& operator=(const OutputChannel&) = delete;
  ~OutputChannel() override;

  // Called before anything that may wait: a write of report bytes, or the
  // wait for the spooler (the screen shows what it holds first).
  void SetBeforeWait(std::function<void()> before_wait) {
    before_wait_ = std::move(before_wait);
  }

  // Opens `out_name`, spelled as typed: "PRN", "CON" and "NUL" in any letter
  // case name the devices, any other name a file (resolved as
  // ResolveOutputName does; messages show it upper-cased). A regular file
  // gets a temporary file beside it; a FIFO or device is written directly.
  // Refuses, before anything is written, a file that is `protect` (the
  // source being read).
  Status Open(const std::string& out_name, const FileId& protect) override;

  // The same, but a file is named exactly as `out_name` is written (see
  // ResolveExactOutputName); devices are named in any letter case as before.
  Status OpenExactName(const std::string& out_name,
                       const FileId& protect) override;

  void Write(std::string_view bytes) override;

  // Flushes and closes; a report file is renamed into place. For the
  // printer, waits for the spooler and fails when it did. Reports the first
  // write error met, naming the output.
  Status Close() override;
  // After an interrupt: a report file keeps what was written and is put in
  // place; a pipe, FIFO or device gets what it takes without waiting long;
  // the spooler is not waited for (it keeps what it was sent).
  void Abort() override;
  // After a fatal error: the temporary file is removed, so that an existing
  // file keeps its content; other outputs are closed as by Abort.
  void Discard() override;

  FileId replaced_file() const override { return replaced_; }
  bool is_printer() const override { return kind_ == Kind::kPrinter; }
  bool takes_any_piece() const override { return kind_ == Kind::kFile; }
  // The first write error met; writes after an error are dropped.
  const Status& status() const override { return status_; }

 private:
  enum class Kind { kNone, kFile, kDirect, kConsole, kNull, kPrinter };

  Status OpenPrinter();
  Status OpenFile(const std::string& typed_name, const FileId& protect);
  void WriteToFile(std::string_view bytes);
  void FlushBuffer();
  void Send(std::string_view bytes, bool buffered);
  void Fail(const std::string& what, int error);
  // A report file: starts the writing back of what was written since the
  // last call, once that is a MiB or more (see Send).
  void StartWriteBack(std::size_t written);
  // The spooler stopped reading: its own exit status is the better report.
  void SpoolerGone();
  // Writes what is buffered to a reader that may have stopped taking it, and
  // closes the descriptor; the spooler is not waited for.
  void DeliverAndClose();

  int console_fd_;
  std::function<void()> before_wait_;
  Kind kind_ = Kind::kNone;
  bool exact_name_ = false;  // the file opened is named exactly as written
  std::string name_;         // upper-cased, for messages
  int fd_ = -1;
  int spooler_pid_ = -1;
  TemporaryOutput temporary_;
  FileId replaced_;
  std::uint64_t written_ = 0;       // bytes written to a report file
  std::uint64_t written_back_ = 0;  // of which their writing back started
  std::string buffer_;
  Status status_;
};

}  // namespace srcmap

#endif  // SRCMAP_PLATFORM_OUTPUT_CHANNEL_H_
