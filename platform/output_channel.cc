#include "platform/output_channel.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/fd_io.h"
#include "platform/file_names.h"
#include "platform/interrupt.h"

extern char** environ;

namespace srcmap {
namespace {

// Report bytes are written out in pieces of this size.
constexpr std::size_t kFlushSize = 64 * 1024;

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

bool Always() { return true; }

// Waits for `pid`; false when an EINTR stopped the wait and `give_up` says
// to stop waiting.
bool WaitFor(int pid, int* wait_status, bool (*give_up)()) {
  for (;;) {
    if (waitpid(pid, wait_status, 0) == pid) return true;
    if (errno != EINTR) {
      *wait_status = 0;
      return true;  // no such child: nothing left to wait for
    }
    if (give_up()) return false;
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

OutputChannel::OutputChannel(Console& console) : console_(console) {}

OutputChannel::~OutputChannel() {
  if (fd_ >= 0 || spooler_pid_ > 0) Abort();
}

Status OutputChannel::Open(const std::string& out_name,
                           const FileId& protect) {
  if (fd_ >= 0 || spooler_pid_ > 0) Abort();
  name_ = out_name;
  status_ = Status::Ok();
  buffer_.clear();
  write_error_ = 0;
  kind_ = Kind::kNone;
  if (out_name == "PRN") return OpenPrinter();
  if (out_name == "CON") {
    kind_ = Kind::kConsole;
    return status_;
  }
  if (out_name == "NUL") {
    kind_ = Kind::kNull;
    return status_;
  }
  return OpenFile(protect);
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

Status OutputChannel::OpenFile(const FileId& protect) {
  std::string path;
  Status resolved = ResolveOutputName(name_, "output file", &path);
  if (!resolved.ok()) return status_ = resolved;
  struct stat existing;
  if (protect.valid && stat(path.c_str(), &existing) == 0 &&
      static_cast<std::uint64_t>(existing.st_dev) == protect.device &&
      static_cast<std::uint64_t>(existing.st_ino) == protect.inode) {
    return status_ = Status::Failed("Output file " + name_ +
                                    " is the source file; it was not "
                                    "overwritten");
  }
  fd_ = OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                     0666);
  if (fd_ < 0) {
    if (errno == EINTR) return status_ = Status::Interrupted();
    return status_ = FileFailure("open", "output file", name_, errno);
  }
  kind_ = Kind::kFile;
  return status_;
}

void OutputChannel::Write(std::string_view bytes) {
  if (!status_.ok()) return;
  switch (kind_) {
    case Kind::kConsole:
      console_.WriteReport(bytes);
      break;
    case Kind::kFile:
    case Kind::kPrinter:
      if (fd_ < 0) return;
      buffer_.append(bytes);
      if (buffer_.size() >= kFlushSize) FlushBuffer();
      break;
    case Kind::kNull:
    case Kind::kNone:
      break;
  }
}

void OutputChannel::FlushBuffer() {
  if (fd_ < 0 || !status_.ok()) return;
  console_.Flush();  // the write may wait: what the screen holds goes first
  std::size_t done = 0;
  int error = WriteAll(fd_, buffer_, &done, InterruptRequested);
  buffer_.erase(0, done);
  if (error == 0) return;
  if (error == EINTR) {
    // The bytes not yet written stay buffered for Abort.
    status_ = Status::Interrupted();
    return;
  }
  buffer_.clear();
  Fail("write", error);
}

void OutputChannel::Fail(const std::string& what, int error) {
  if (!status_.ok()) return;
  write_error_ = error;
  if (kind_ == Kind::kPrinter) {
    status_ = Status::Failed("Printer not available: cannot " + what +
                             " to the print spooler lp (" +
                             std::strerror(error) + ")" + kUseFileHint);
  } else {
    status_ = FileFailure(what, "output file", name_, error);
  }
}

Status OutputChannel::Close() {
  switch (kind_) {
    case Kind::kConsole: {
      Status flushed = console_.Flush();
      if (status_.ok() && !flushed.ok()) status_ = flushed;
      break;
    }
    case Kind::kFile:
    case Kind::kPrinter:
      if (fd_ >= 0) {
        FlushBuffer();
        if (status_.interrupted()) return status_;  // Abort delivers the rest
        int closed = close(fd_);
        int error = errno;
        fd_ = -1;
        if (closed != 0 && error != EINTR) Fail("write", error);
      }
      if (spooler_pid_ > 0) {
        console_.Flush();  // before waiting for the spooler
        int wait_status = 0;
        if (!WaitFor(spooler_pid_, &wait_status, InterruptRequested)) {
          return status_ = Status::Interrupted();
        }
        spooler_pid_ = -1;
        int exit_status = ExitStatusOf(wait_status);
        // A spooler that quit early shows as a broken pipe; its own failure
        // is the better report.
        if (exit_status != 0 && (status_.ok() || write_error_ == EPIPE)) {
          status_ = Status::Failed(PrinterExitFailure(exit_status));
        }
      }
      break;
    case Kind::kNull:
    case Kind::kNone:
      break;
  }
  return status_;
}

void OutputChannel::Abort() {
  if (kind_ == Kind::kConsole) {
    console_.Flush();
    return;
  }
  if (fd_ >= 0) {
    std::size_t done = 0;
    WriteAll(fd_, buffer_, &done, Always);
    buffer_.clear();
    close(fd_);
    fd_ = -1;
  }
  if (spooler_pid_ > 0) {
    int wait_status = 0;
    WaitFor(spooler_pid_, &wait_status, Always);
    spooler_pid_ = -1;
  }
}

}  // namespace srcmap
