// The outcome of an operation that can fail, carried back to the run driver.
#ifndef SRCMAP_PLATFORM_STATUS_H_
#define SRCMAP_PLATFORM_STATUS_H_

#include <string>
#include <utility>

namespace srcmap {

class Status {
 public:
  enum class Code {
    kOk,
    kNotFound,     // the file does not exist; the caller decides what follows
    kFailed,       // anything else: the run ends with message()
    kInterrupted,  // the interrupt key was pressed while waiting
  };

  Status() = default;
  static Status Ok() { return Status(); }
  static Status NotFound(std::string message) {
    return Status(Code::kNotFound, std::move(message));
  }
  static Status Failed(std::string message) {
    return Status(Code::kFailed, std::move(message));
  }
  static Status Interrupted() { return Status(Code::kInterrupted, "interrupted"); }

  bool ok() const { return code_ == Code::kOk; }
  bool not_found() const { return code_ == Code::kNotFound; }
  bool interrupted() const { return code_ == Code::kInterrupted; }
  Code code() const { return code_; }
  // One line naming what failed and on which file; empty when ok.
  const std::string& message() const { return message_; }

 private:
  Status(Code code, std::string message)
      : code_(code), message_(std::move(message)) {}

  Code code_ = Code::kOk;
  std::string message_;
};

}  // namespace srcmap

#endif  // SRCMAP_PLATFORM_STATUS_H_
