// The outcome of an operation that can fail, carried back to the run driver.
#ifndef SRCMAP_PLATFORM_STATUS_H_
#define SRCMAP_PLATFORM_STATUS_H_

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace srcmap {

class Status {
 public:
  enum class Code {
    kOk,
    kNotFound,     // the file does not exist; the caller decides what follows
    kFailed,       // anything else: the run ends with message()
    kInterrupted,  // the interrupt key was pressed while waiting
    kPipeClosed,   // the reader of standard output or the screen went away
  };

  // Written out, not defaulted: a value-initialised Status() would have its
  // whole object zeroed first, and one is made for every line read.
  Status() noexcept {}
  static Status Ok() { return Status(); }
  static Status NotFound(std::string message) {
    return Status(Code::kNotFound, std::move(message));
  }
  static Status Failed(std::string message) {
    return Status(Code::kFailed, std::move(message));
  }
  static Status Interrupted() { return Status(Code::kInterrupted, "interrupted"); }
  static Status PipeClosed() {
    return Status(Code::kPipeClosed, "pipe closed");
  }

  bool ok() const { return code_ == Code::kOk; }
  bool not_found() const { return code_ == Code::kNotFound; }
  bool interrupted() const { return code_ == Code::kInterrupted; }
  bool pipe_closed() const { return code_ == Code::kPipeClosed; }
  Code code() const { return code_; }
  // One line naming what failed and on which file; empty when ok.
  const std::string& message() const { return message_; }

 private:
  Status(Code code, std::string message)
      : code_(code), message_(std::move(message)) {}

  Code code_ = Code::kOk;
  std::string message_;
};

// The message of a file that failed: "Cannot <action> <role> <name>:
// <reason>", for example "Cannot open source file PROG.BAS: Permission
// denied".
inline Status FileFailure(std::string_view action, std::string_view role,
                          std::string_view name, std::string_view reason) {
  std::string message = "Cannot ";
  message.append(action).append(" ").append(role).append(" ");
  message.append(name).append(": ").append(reason);
  return Status::Failed(std::move(message));
}

// The same with the reason taken from an errno value.
inline Status FileFailure(std::string_view action, std::string_view role,
                          std::string_view name, int error) {
  return FileFailure(action, role, name, std::strerror(error));
}

}  // namespace srcmap

#endif  // SRCMAP_PLATFORM_STATUS_H_
