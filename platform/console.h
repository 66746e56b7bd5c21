// The screen (standard error), or standard output for the text of --help
// and --version, with the backspace cursor moves that the progress display
// needs. Text that may wait (progress counts, repeated messages) is
// gathered in its buffer and written out in large pieces.
#ifndef SRCMAP_PLATFORM_CONSOLE_H_
#define SRCMAP_PLATFORM_CONSOLE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace srcmap {

class Console {
 public:
  explicit Console(int fd = 1);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console();

  // A screen message: written and flushed at once.
  void Write(std::string_view text);
  void WriteLine(std::string_view text);
  // Moves the cursor `count` columns back along the current line.
  void Backspace(int count);
  // Ends the open line (the progress display) with a newline, unless the
  // last character written was a newline or nothing was written yet.
  void EndOpenLine();

  // Screen text that may wait: kept in the buffer, and written out with the
  // next message, by Flush, or once the buffer is large.
  void Queue(std::string_view text);
  void QueueLine(std::string_view text);
  // Writes out what is buffered. The first write error met, if any:
  // PipeClosed when the reader of a pipe went away.
  Status Flush();
  // The first write error met, if any; later output is dropped.
  const Status& status() const { return status_; }

 private:
  void Append(std::string_view bytes);

  int fd_;
  std::string buffer_;
  char last_ = '\n';
  bool wrote_any_ = false;
  Status status_;
};

// The progress display of a cross-reference-only run: "<base name>(" and
// then the count of lines read, every ten lines, each count overwriting the
// one before. Everything the reading and the scanning of the source show on
// the screen goes through it. The counts and the messages at the cursor
// wait in the screen's buffer; call Show before anything that may wait.
class ProgressDisplay {
 public:
  // Shows no progress unless `active`; messages are shown either way.
  ProgressDisplay(Console& screen, bool active, std::string base_name);

  // Opens the display: "<base name>(".
  void Start();
  // Shows `line_no` when it is a multiple of ten.
  void CountLine(std::int64_t line_no);
  // A message on a line of its own: an open display is ended before it and
  // started again after it.
  void Message(std::string_view text);
  // A message written where the cursor stands, inside an open display.
  void MessageAtCursor(std::string_view text);
  // Writes out what waits in the screen's buffer.
  void Show();

 private:
  static constexpr std::int64_t kLinesPerCount = 10;

  Console& screen_;
  bool active_;
  std::string base_name_;
};

}  // namespace srcmap

#endif  // SRCMAP_PLATFORM_CONSOLE_H_
