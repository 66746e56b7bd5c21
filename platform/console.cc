#include "platform/console.h"

#include <errno.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <utility>

#include "platform/fd_io.h"
#include "platform/interrupt.h"

namespace srcmap {
namespace {

// Text that may wait is held until this much has gathered.
constexpr std::size_t kQueueFlushSize = 64 * 1024;

}  // namespace

Console::Console(int fd) : fd_(fd) {}

Console::~Console() { Flush(); }

void Console::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  wrote_any_ = true;
  last_ = bytes.back();
  if (!status_.ok()) return;  // the screen failed: later output is dropped
  buffer_.append(bytes);
}

void Console::Write(std::string_view text) {
  Append(text);
  Flush();
}

void Console::WriteLine(std::string_view text) {
  Append(text);
  Append("\n");
  Flush();
}

void Console::Backspace(int count) {
  if (count <= 0) return;
  Append(std::string(static_cast<std::size_t>(count), '\b'));
  Flush();
}

void Console::EndOpenLine() {
  if (wrote_any_ && last_ != '\n') Append("\n");
  Flush();
}

void Console::Queue(std::string_view text) {
  Append(text);
  if (buffer_.size() >= kQueueFlushSize) Flush();
}

void Console::QueueLine(std::string_view text) {
  Append(text);
  Queue("\n");
}

Status Console::Flush() {
  std::size_t done = 0;
  int error = WriteAll(fd_, buffer_, &done, InterruptRequested);
  if (error == EINTR) {
    // Keep what is unwritten: the next message flushes it after the key.
    buffer_.erase(0, done);
    return Status::Interrupted();
  }
  if (error == EPIPE) {
    status_ = Status::PipeClosed();  // nobody reads the screen any more
  } else if (error != 0) {
    status_ = Status::Failed(
        std::string("Cannot write to ") +
        (fd_ == STDERR_FILENO ? "standard error: " : "standard output: ") +
        std::strerror(error));
  }
  buffer_.clear();
  return status_;
}

ProgressDisplay::ProgressDisplay(Console& screen, bool active,
                                 std::string base_name)
    : screen_(screen), active_(active), base_name_(std::move(base_name)) {}

void ProgressDisplay::Start() {
  if (active_) screen_.Write(base_name_ + "(");
}

// The count, ")" and the backspaces back over both, in one piece that waits
// in the screen's buffer: a count every ten lines would otherwise cost two
// writes each.
void ProgressDisplay::CountLine(std::int64_t line_no) {
  if (!active_ || line_no % kLinesPerCount != 0) return;
  char text[48];
  const std::size_t digits = static_cast<std::size_t>(
      std::to_chars(text, text + 16, line_no).ptr - text);
  text[digits] = ')';
  std::memset(text + digits + 1, '\b', digits + 1);
  screen_.Queue(std::string_view(text, 2 * (digits + 1)));
}

void ProgressDisplay::Message(std::string_view text) {
  if (active_) screen_.EndOpenLine();
  screen_.WriteLine(text);
  Start();
}

void ProgressDisplay::MessageAtCursor(std::string_view text) {
  screen_.QueueLine(text);
}

void ProgressDisplay::Show() { screen_.Flush(); }

}  // namespace srcmap
