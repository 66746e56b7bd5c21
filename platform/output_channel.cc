#include "platform/output_channel.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"
#include "platform/fd_io.h"
#include "platform/file_names.h"
#include "platform/interrupt.h"

extern char** environ;

namespace srcmap {
namespace {

// Report bytes are written out in pieces of this size.
constexpr std::size_t kFlushSize = 64 * 1024;
// After the interrupt key, a pipe or device that takes nothing for this
// long gets nothing more.
constexpr int kDeliveryGraceMs = 100;

const char kUseFileHint[] = "; use /OFile to write the report to a file";

std::string PrinterStartFailure(int error) {
  return std::string(
             "Printer not available: cannot start the print spooler lp (") +
         std::strerror(error) + ")" + kUseFileHint;
}

std::string PrinterExitFailure(int exit_status) {
  return "Printer not available: the print spooler lp failed (exit status " +
         std::to_string(exit_status) + ")" + kUseFileHint;
}

// Waits for `pid`; false when `give_up` says to stop waiting, before the
// wait or when a signal interrupts it.
bool WaitFor(int pid, int* wait_status, bool (*give_up)()) {
  for (;;) {
    if (give_up()) return false;
    if (waitpid(pid, wait_status, 0) == pid) return true;
    if (errno != EINTR) {
      *wait_status = 0;
      return true;  // no such child: nothing left to wait for
    }
  }
}

int ExitStatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 1;
}

void IgnoreBrokenPipes() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

// Writes `bytes` to `fd` for as long as its reader takes them: a piece at a
// time, each no larger than a pipe takes without blocking once poll says it
// has room. Stops at an error, a further interrupt, or when nothing could be
// written for kDeliveryGraceMs.
void WriteWhileTaken(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    pollfd ready = {fd, POLLOUT, 0};
    if (poll(&ready, 1, kDeliveryGraceMs) <= 0) return;
    if ((ready.revents & POLLOUT) == 0) return;
    const std::size_t piece =
        std::min<std::size_t>(bytes.size() - done, PIPE_BUF);
    ssize_t n = write(fd, bytes.data() + done, piece);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Starts `lp -s -o raw` reading from a new pipe; returns its pid and the
// write end of the pipe, or the errno of what failed.
int StartSpooler(int* pid, int* write_fd) {
  IgnoreBrokenPipes();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;
  if (fds[0] == STDIN_FILENO) {
    // dup2 onto itself would leave close-on-exec set: move it out of the way.
    int moved = fcntl(fds[0], F_DUPFD_CLOEXEC, 3);
    int error = errno;
    close(fds[0]);
    if (moved < 0) {
      close(fds[1]);
      return error;
    }
    fds[0] = moved;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawnattr_init(&attributes);
  // The spooler gets the default SIGPIPE action and a process group of its
  // own, so that the interrupt key stops this program but not the printing
  // of what was already sent.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigset_t no_signals;
  sigemptyset(&no_signals);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF |
                                            POSIX_SPAWN_SETSIGMASK |
                                            POSIX_SPAWN_SETPGROUP);
  char lp[] = "lp";
  char silent[] = "-s";
  char option[] = "-o";
  char raw[] = "raw";
  char* argv[] = {lp, silent, option, raw, nullptr};
  pid_t child = -1;
  int error = posix_spawnp(&child, lp, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(fds[0]);
  if (error != 0) {
    close(fds[1]);
    return error;
  }
  *pid = child;
  *write_fd = fds[1];
  return 0;
}

}  // namespace

OutputChannel::OutputChannel(int console_fd) : console_fd_(console_fd) {}

OutputChannel::~OutputChannel() { Discard(); }

Status OutputChannel::Open(const std::string& out_name, const FileId& protect) {
  Discard();
  name_ = AsciiUpper(out_name);
  status_ = Status::Ok();
  buffer_.clear();
  replaced_ = FileId();
  kind_ = Kind::kNone;
  if (name_ == "PRN") return OpenPrinter();
  if (name_ == "CON") {
    kind_ = Kind::kConsole;
    fd_ = console_fd_;
    return status_;
  }
  if (name_ == "NUL") {
    kind_ = Kind::kNull;
    return status_;
  }
  return OpenFile(out_name, protect);
}

Status OutputChannel::OpenExactName(const std::string& out_name,
                                    const FileId& protect) {
  exact_name_ = true;
  Status status = Open(out_name, protect);
  exact_name_ = false;
  return status;
}

Status OutputChannel::OpenPrinter() {
  int error = StartSpooler(&spooler_pid_, &fd_);
  if (error != 0) {
    spooler_pid_ = -1;
    fd_ = -1;
    status_ = Status::Failed(PrinterStartFailure(error));
    return status_;
  }
  kind_ = Kind::kPrinter;
  return status_;
}

Status OutputChannel::OpenFile(const std::string& typed_name,
                               const FileId& protect) {
  std::string path;
  Status status =
      exact_name_
          ? ResolveExactOutputName(typed_name, name_, "output file", &path)
          : ResolveOutputName(typed_name, name_, "output file", &path);
  if (!status.ok()) return status_ = status;
  OutputTarget target;
  status = FindOutputTarget(path, name_, &target);
  if (!status.ok()) return status_ = status;
  status = CheckNotOutputTarget(target, protect, "source file");
  if (!status.ok()) return status_ = status;
  if (target.exists && !target.regular) {
    // A FIFO or device: nothing to replace, the report goes straight to it.
    fd_ = OpenRetrying(target.path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) {
      if (errno == EINTR) return status_ = Status::Interrupted();
      return status_ = FileFailure("open", "output file", name_, errno);
    }
    kind_ = Kind::kDirect;
    return status_;
  }
  status = temporary_.Create(target);
  if (!status.ok()) return status_ = status;
  fd_ = temporary_.fd();
  replaced_ = target.id;
  kind_ = Kind::kFile;
  return status_;
}

void OutputChannel::Write(std::string_view bytes) {
  if (!status_.ok() || fd_ < 0) return;
  if (kind_ == Kind::kFile) return WriteToFile(bytes);
  // The buffer is one block, never moved to a larger one: what would pass
  // its end sends what it holds first, and a block as large as the
  // buffer's goes out as it is, not copied.
  if (buffer_.size() + bytes.size() > kFlushSize && !buffer_.empty()) {
    FlushBuffer();
    if (!status_.ok() || fd_ < 0) {
      // Interrupted: what was not sent stays for Abort, this piece too.
      if (status_.interrupted()) buffer_.append(bytes);
      return;
    }
  }
  if (bytes.size() >= kFlushSize) {
    Send(bytes, false);
    return;
  }
  if (buffer_.capacity() < kFlushSize) buffer_.reserve(kFlushSize);
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushSize) FlushBuffer();
}

// A file gets whole blocks of kFlushSize from its start: the page cache
// takes a block at such an offset in larger pieces, and in less time, than
// one that starts within a block. What is left over waits in the buffer.
void OutputChannel::WriteToFile(std::string_view bytes) {
  if (!buffer_.empty()) {
    const std::size_t taken =
        std::min(bytes.size(), kFlushSize - buffer_.size());
    buffer_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (buffer_.size() < kFlushSize) return;
    FlushBuffer();
    if (!status_.ok()) {
      // Interrupted: what was not sent stays for Abort, the rest too.
      if (status_.interrupted()) buffer_.append(bytes);
      return;
    }
  }
  const std::size_t whole = bytes.size() - bytes.size() % kFlushSize;
  if (whole > 0) {
    Send(bytes.substr(0, whole), false);
    if (!status_.ok()) {
      if (status_.interrupted()) buffer_.append(bytes.substr(whole));
      return;
    }
  }
  if (buffer_.capacity() < kFlushSize) buffer_.reserve(kFlushSize);
  buffer_.append(bytes.substr(whole));
}

void OutputChannel::FlushBuffer() { Send(buffer_, true); }

// `bytes` are the buffer's own (`buffered`) or come in addition to an
// empty buffer; what an interruption leaves unwritten is buffered either
// way.
void OutputChannel::Send(std::string_view bytes, bool buffered) {
  if (fd_ < 0 || !status_.ok()) return;
  auto keep_unsent = [&](std::size_t done) {
    if (buffered) {
      buffer_.erase(0, done);
    } else {
      buffer_.assign(bytes.substr(done));
    }
  };
  if (InterruptRequested()) {
    // Checked before a write that might block: the key may have been
    // pressed while nothing was waiting.
    if (!buffered) keep_unsent(0);
    status_ = Status::Interrupted();
    return;
  }
  if (before_wait_) before_wait_();  // the write may wait: the screen first
  std::size_t done = 0;
  int error = WriteAll(fd_, bytes, &done, InterruptRequested);
  // A scratch file, copied into the report later, need not reach the disk.
  if (kind_ == Kind::kFile && !temporary_.in_place()) StartWriteBack(done);
  if (buffered || error == EINTR) keep_unsent(done);
  if (error == 0) return;
  if (error == EINTR) {
    // The bytes not yet written stay buffered for Abort.
    status_ = Status::Interrupted();
    return;
  }
  buffer_.clear();
  if (kind_ == Kind::kPrinter && error == EPIPE) {
    SpoolerGone();
    return;
  }
  if (kind_ == Kind::kConsole && error == EPIPE) {
    status_ = Status::PipeClosed();  // the reader of standard output left
    return;
  }
  Fail("write", error);
}

// The report file replaces the old one by a rename, at which the file
// system writes out every block of the new file not yet on its way to the
// disk, and the run waits for that. Started as the report is written, a MiB
// at a time, that writing overlaps with the run instead. Only a hint: a
// failure changes nothing.
void OutputChannel::StartWriteBack(std::size_t written) {
  constexpr std::uint64_t kStep = 1 << 20;
  written_ += written;
  if (written_ - written_back_ < kStep) return;
#ifdef SYNC_FILE_RANGE_WRITE
  sync_file_range(fd_, static_cast<off_t>(written_back_),
                  static_cast<off_t>(written_ - written_back_),
                  SYNC_FILE_RANGE_WRITE);
#endif
  written_back_ = written_;
}

void OutputChannel::Fail(const std::string& what, int error) {
  if (!status_.ok()) return;
  if (kind_ == Kind::kPrinter) {
    status_ = Status::Failed("Printer not available: cannot " + what +
                             " to the print spooler lp (" +
                             std::strerror(error) + ")" + kUseFileHint);
  } else if (kind_ == Kind::kConsole) {
    status_ = Status::Failed(std::string("Cannot write the report to "
                                         "standard output: ") +
                             std::strerror(error));
  } else {
    status_ = FileFailure(what, "output file", name_, error);
  }
}

void OutputChannel::SpoolerGone() {
  close(fd_);
  fd_ = -1;
  int wait_status = 0;
  if (!WaitFor(spooler_pid_, &wait_status, InterruptRequested)) {
    status_ = Status::Interrupted();
    return;
  }
  spooler_pid_ = -1;
  int exit_status = ExitStatusOf(wait_status);
  if (exit_status != 0) {
    status_ = Status::Failed(PrinterExitFailure(exit_status));
  } else {
    Fail("write", EPIPE);
  }
}

Status OutputChannel::Close() {
  if (kind_ == Kind::kNull || kind_ == Kind::kNone) return status_;
  if (fd_ >= 0) FlushBuffer();
  if (!status_.ok()) return status_;  // Abort or Discard deals with the rest
  switch (kind_) {
    case Kind::kFile:
      fd_ = -1;
      status_ = temporary_.Commit();
      break;
    case Kind::kDirect:
    case Kind::kPrinter: {
      int closed = close(fd_);
      int error = errno;
      fd_ = -1;
      if (closed != 0 && error != EINTR) Fail("write", error);
      break;
    }
    case Kind::kConsole:
      fd_ = -1;  // standard output stays open
      break;
    case Kind::kNull:
    case Kind::kNone:
      break;
  }
  if (spooler_pid_ > 0) {
    if (before_wait_) before_wait_();  // before waiting for the spooler
    int wait_status = 0;
    if (!WaitFor(spooler_pid_, &wait_status, InterruptRequested)) {
      return status_ = Status::Interrupted();
    }
    spooler_pid_ = -1;
    int exit_status = ExitStatusOf(wait_status);
    if (exit_status != 0) {
      status_ = Status::Failed(PrinterExitFailure(exit_status));
    }
  }
  return status_;
}

void OutputChannel::DeliverAndClose() {
  if (fd_ >= 0) {
    WriteWhileTaken(fd_, buffer_);
    if (kind_ != Kind::kConsole) close(fd_);
    fd_ = -1;
  }
  buffer_.clear();
}

void OutputChannel::Abort() {
  if (kind_ == Kind::kFile) {
    if (fd_ >= 0) {
      std::size_t done = 0;
      WriteAll(fd_, buffer_, &done, [] { return false; });
      buffer_.clear();
      fd_ = -1;
      temporary_.Commit();
    }
  } else {
    DeliverAndClose();
  }
  // The spooler keeps what it was sent, in its own process group; it is not
  // waited for.
  spooler_pid_ = -1;
  kind_ = Kind::kNone;
}

void OutputChannel::Discard() {
  if (kind_ == Kind::kFile) {
    fd_ = -1;
    buffer_.clear();
    temporary_.Discard();
  } else {
    DeliverAndClose();
  }
  if (spooler_pid_ > 0) {
    // What it was sent is printed; the key stops the waiting.
    int wait_status = 0;
    WaitFor(spooler_pid_, &wait_status, InterruptRequested);
  }
  spooler_pid_ = -1;
  kind_ = Kind::kNone;
}

}  // namespace srcmap
