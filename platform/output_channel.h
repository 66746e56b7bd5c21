// Where the report bytes go: a file, the screen (CON), nowhere (NUL) or the
// system print spooler (PRN), which gets raw bytes through `lp -s -o raw`.
#ifndef SRCMAP_PLATFORM_OUTPUT_CHANNEL_H_
#define SRCMAP_PLATFORM_OUTPUT_CHANNEL_H_

#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/status.h"
#include "platform/text_file.h"

namespace srcmap {

class OutputChannel {
 public:
  enum class Kind { kNone, kFile, kConsole, kNull, kPrinter, kMemory };

  OutputChannel() = default;
  OutputChannel(const OutputChannel&) = delete;
  OutputChannel& operator=(const OutputChannel&) = delete;
  ~OutputChannel();

  // Opens `out_name`: exactly "PRN", "CON" or "NUL" name the devices, any
  // other name a file (resolved as ResolveOutputName does, an existing file
  // replaced). Refuses, before anything is written, a file that is `protect`
  // (the source being read). CON writes through `console`.
  Status Open(const std::string& out_name, const FileId& protect,
              Console* console);
  // An in-memory channel, for tests; `printer` makes it behave as PRN
  // (CR LF line ends).
  void OpenMemory(bool printer = false);

  void Write(std::string_view bytes);
  // A line end: LF, or CR LF on the printer.
  void WriteLineEnd();

  // Flushes and closes; for the printer, waits for the spooler and fails
  // when it did. Reports the first write error met, naming the output.
  Status Close();
  // After an interrupt: delivers what was written so far and closes; for the
  // printer, waits for the spooler. A further interrupt stops the waiting.
  void Abort();

  Kind kind() const { return kind_; }
  bool is_printer() const { return printer_; }
  // The first write error met; writes after an error are dropped.
  const Status& status() const { return status_; }
  // The bytes of a memory channel.
  const std::string& memory() const { return memory_; }

 private:
  Status OpenPrinter();
  Status OpenFile(const FileId& protect);
  void FlushBuffer();
  void Fail(const std::string& what, int error);

  Kind kind_ = Kind::kNone;
  bool printer_ = false;
  std::string name_;  // as the user gave it, for messages
  int fd_ = -1;
  int spooler_pid_ = -1;
  Console* console_ = nullptr;
  std::string buffer_;
  std::string memory_;
  Status status_;
  int write_error_ = 0;  // errno of the failed write, 0 if none
};

}  // namespace srcmap

#endif  // SRCMAP_PLATFORM_OUTPUT_CHANNEL_H_
