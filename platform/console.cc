#include "platform/console.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

#include "platform/interrupt.h"

namespace srcmap {
namespace {

// Report bytes sent to CON are held until this much has gathered.
constexpr std::size_t kReportFlushSize = 64 * 1024;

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

void Console::WriteReport(std::string_view bytes) {
  Append(bytes);
  if (buffer_.size() >= kReportFlushSize) Flush();
}

Status Console::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) {
      if (!InterruptRequested()) continue;
      // Keep what is unwritten: the next message flushes it after the key.
      buffer_.erase(0, done);
      return Status::Interrupted();
    }
    status_ = Status::Failed(std::string("Cannot write to standard output: ") +
                             std::strerror(errno));
    break;
  }
  buffer_.clear();
  return status_;
}

}  // namespace srcmap
