/*
 * Starts the srcmap binary in a child process and watches it through two pipes and /proc, and
 * gives tests scratch directories, a FIFO for signalling and ways to normalise text. Collect is
 * the one place that reads the child's pipes, filling screen_ and errors_; the waiting methods
 * that read output call it in a loop against a steady-clock deadline, so a full pipe does not
 * stall the child. A pid_ of -1 means the child has been reaped, and a descriptor of -1 means that
 * stream is closed. Wait reads both streams to their end without a time limit, so it belongs after
 * the calls that signal or observe the run.
 */
#include "testing/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace srcmap::testing {
namespace {

// Failures land in `error` and are dropped, because the caller is a destructor, where an exception
// would end the program.
void RemoveTree(const std::string& path) {
  std::error_code error;
  // Make every directory writable first, in case a test took the rights away.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path, std::filesystem::directory_options::skip_permission_denied,
           error);
       !error && it != std::filesystem::recursive_directory_iterator();
       it.increment(error)) {
    // This happens before the iterator advances, and advancing is what opens the directory, so one
    // without read permission can still be entered.
    if (it->is_directory(error)) ::chmod(it->path().c_str(), 0700);
  }
  ::chmod(path.c_str(), 0700);
  std::filesystem::remove_all(path, error);
}

// Reads what is available on `fd` into `out`; false at end of file.
bool Drain(int fd, std::string* out) {
  // One read for each call: after poll has reported data, a second read could block.
  char buffer[65536];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    out->append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  // An interrupted read means try again. Other errors give false just as end of file does,
  // including EAGAIN on a non-blocking descriptor.
  return n < 0 && errno == EINTR;
}

std::vector<std::string> BuildEnvironment(const EnvList& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  // Drops existing entries for the name before adding the new one, so the child never sees two
  // values. The "=" in the prefix keeps PATH from matching an entry such as PATH_INFO=x.
  auto set = [&env](const std::string& name, const std::string& value) {
    std::string prefix = name + "=";
    env.erase(std::remove_if(env.begin(), env.end(),
                             [&](const std::string& entry) {
                               return entry.rfind(prefix, 0) == 0;
                             }),
              env.end());
    env.push_back(prefix + value);
  };
  const char* path = std::getenv("PATH");
  set("PATH", SourceDir() + "/testing/fake_lp:" + (path ? path : "/usr/bin:/bin"));
  set("LC_ALL", "C");
  // Applied last, so a caller can override PATH and LC_ALL too; a PATH given here replaces the
  // whole value, the fake_lp directory included.
  for (const auto& [name, value] : extra) set(name, value);
  return env;
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") +
                        "/srcmap-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, zero-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = name.data();
}

TempDir::~TempDir() { RemoveTree(path_); }

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  WriteFileBytes(File(name), bytes);
}

std::string TempDir::Read(const std::string& name) const {
  return ReadFileBytes(File(name));
}

bool TempDir::Exists(const std::string& name) const {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link still counts as existing.
  return ::lstat(File(name).c_str(), &st) == 0;
}

std::vector<std::string> TempDir::List() const { return Entries(path_); }

std::vector<std::string> TempDir::Entries(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting lets tests compare the result with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string SrcmapBinary() { return SRCMAP_BINARY; }
std::string SourceDir() { return SRCMAP_SOURCE_DIR; }

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads until end of file without asking for the size, which matters for /proc files, as they
  // report a size of 0.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(
      std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

SrcmapProcess::SrcmapProcess(const std::vector<std::string>& args,
                             const RunOptions& options) {
  int out_pipe[2];
  int err_pipe[2];
  // Close-on-exec keeps the original pipe ends out of the new program. The copies that dup2 makes
  // on 1 and 2 do not carry the flag, so those survive the exec.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // The strings and pointer arrays are built before the fork, since a child forked from a threaded
  // process should not allocate. The pointers refer into `env` and `argv_strings`, which must not
  // change after this.
  std::vector<std::string> env = BuildEnvironment(options.env);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string binary = SrcmapBinary();
  std::vector<std::string> argv_strings = {binary};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Opened before the chdir below, so a relative path is resolved against the test's own
    // directory.
    int in = ::open(options.stdin_path.c_str(), O_RDONLY);
    if (in >= 0) ::dup2(in, 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    // Replaces the stream with a pipe whose read end is closed, so a write to it fails with EPIPE
    // or raises SIGPIPE.
    for (int fd : {1, 2}) {
      if (!(fd == 1 ? options.stdout_closed : options.stderr_closed)) continue;
      int closed[2];
      if (::pipe(closed) != 0) _exit(127);
      ::dup2(closed[1], fd);
      ::close(closed[0]);
      ::close(closed[1]);
    }
    // Setup failures exit with 127, the same status as a failed exec. The directory is changed
    // while the test's own rights still hold, before the switch to user 65534.
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) _exit(127);
    if (options.open_files_limit > 0) {
      // Set only after the pipes above exist, since a low limit would make creating them fail.
      rlimit limit = {static_cast<rlim_t>(options.open_files_limit),
                      static_cast<rlim_t>(options.open_files_limit)};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(127);
    }
    // The group goes first: once the user id is dropped, the process may no longer change its
    // group.
    if (options.as_nobody && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      _exit(127);
    }
    // An ignored signal stays ignored across exec, so both dispositions are set here and do not
    // depend on how the test runner was started.
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, options.ignore_broken_pipes ? SIG_IGN : SIG_DFL);
    ::execve(binary.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // The parent has closed its write ends, so end of file arrives once the child and its
  // descendants have closed theirs.
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
}

SrcmapProcess::~SrcmapProcess() {
  // After reaping, the number may belong to another process, so the kill is tied to pid_ still
  // being set.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) ::close(out_fd_);
  if (err_fd_ >= 0) ::close(err_fd_);
}

void SrcmapProcess::Signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

bool SrcmapProcess::WaitForScreen(const std::string& needle, int timeout_ms) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Searches everything kept so far and consumes nothing, so text read by an earlier call matches
  // at once.
  while (screen_.find(needle) == std::string::npos &&
         errors_.find(needle) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0 || (out_fd_ < 0 && err_fd_ < 0)) return false;
    // Both are read, so that a run that writes much to one does not wait
    // for the test.
    Collect(static_cast<int>(left));
  }
  return true;
}

bool SrcmapProcess::CloseOutputAfterFirstLine(int timeout_ms) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (screen_.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0 || out_fd_ < 0) return false;
    Collect(static_cast<int>(left));
  }
  screen_.erase(screen_.find('\n') + 1);
  ::close(out_fd_);
  // Later Collect calls skip this stream, and the child's next write to it meets a broken pipe.
  out_fd_ = -1;
  return true;
}

bool SrcmapProcess::WaitUntilBlocked(int timeout_ms) const {
  // Passing the pid as the thread id watches the main thread only. The namespace is spelled out
  // because the member function hides the free one.
  return testing::WaitUntilBlocked(pid_, pid_, timeout_ms);
}

bool SrcmapProcess::Collect(int timeout_ms) {
  // poll ignores entries with a negative descriptor, so a closed stream needs no special case.
  pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  if (out_fd_ < 0 && err_fd_ < 0) return false;
  int ready = ::poll(fds, 2, timeout_ms);
  if (ready < 0) return errno == EINTR;
  for (pollfd& p : fds) {
    // End of file can show up as POLLHUP without POLLIN. Reading then returns 0 and the descriptor
    // is closed; otherwise poll would keep returning at once.
    if (p.fd >= 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
      std::string* out = p.fd == out_fd_ ? &screen_ : &errors_;
      if (!Drain(p.fd, out)) {
        ::close(p.fd);
        (p.fd == out_fd_ ? out_fd_ : err_fd_) = -1;
      }
    }
  }
  return out_fd_ >= 0 || err_fd_ >= 0;
}

bool SrcmapProcess::WaitForIo(const std::string& field, long long at_least,
                              int timeout_ms) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const long long value = IoCounter(pid_, field);
    if (value >= at_least) return true;
    // A negative value means the counter could not be read. The deadline is tested after the
    // value, so a timeout of 0 still looks once.
    if (value < 0 || std::chrono::steady_clock::now() >= deadline) return false;
    // The counter is not something one can wait on: read what the run
    // wrote, for at most a millisecond, and look again.
    if (!Collect(1)) ::poll(nullptr, 0, 1);
  }
}

bool SrcmapProcess::WaitForExit(int timeout_ms) {
  if (pid_ < 0) return true;
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The descriptor becomes readable when the process ends, without reaping it. Where the call
  // fails, the loop falls back to waitpid with WNOHANG about every millisecond.
  int exit_fd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  for (;;) {
    // Clamped at 0 because a negative timeout would make poll wait forever.
    int left = static_cast<int>(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(
               deadline - std::chrono::steady_clock::now())
               .count()));
    if (exit_fd >= 0) {
      // The process's own end, apart from the pipes that a child of it
      // (the spooler) may still hold open.
      pollfd fds[3] = {{exit_fd, POLLIN, 0},
                       {out_fd_, POLLIN, 0},
                       {err_fd_, POLLIN, 0}};
      int ready = ::poll(fds, 3, left);
      if (ready > 0 && (fds[0].revents & POLLIN)) break;
      if (ready > 0) Collect(0);
    } else if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
      pid_ = -1;
      return true;
    } else {
      Collect(std::min(left, 1));
    }
    if (left == 0) {
      if (exit_fd >= 0) ::close(exit_fd);
      return false;
    }
  }
  ::close(exit_fd);
  ::waitpid(pid_, &status_, 0);
  // Tells Wait that status_ is already filled in, so it only reads the remaining output.
  pid_ = -1;
  return true;
}

RunResult SrcmapProcess::Wait() {
  // Output is read to its end before waiting: a child blocked on a full pipe would never exit.
  while (Collect(-1)) {
  }
  if (pid_ > 0) {
    ::waitpid(pid_, &status_, 0);
    pid_ = -1;
  }
  RunResult result;
  result.screen = screen_;
  result.errors = errors_;
  // Follows the shell's convention: an exit with 3 gives 3, and death by SIGINT, signal 2, gives
  // 130.
  if (WIFEXITED(status_)) result.status = WEXITSTATUS(status_);
  else if (WIFSIGNALED(status_)) result.status = 128 + WTERMSIG(status_);
  result.killed = WIFSIGNALED(status_);
  return result;
}

RunResult RunSrcmap(const std::vector<std::string>& args,
                    const RunOptions& options) {
  SrcmapProcess process(args, options);
  return process.Wait();
}

namespace {

// The state letter of /proc/<pid>/task/<tid>/stat ('R', 'S', 'D', ...), or
// 0 when the thread is gone. The command name in parentheses may hold any
// byte, so the state is found after the last ')'.
char ThreadState(int pid, int tid) {
  std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/task/" +
                                   std::to_string(tid) + "/stat");
  std::size_t close = stat.rfind(')');
  // A vanished thread reads as an empty string and ends here. In "12 (a) b) S 1" the last ')' is
  // at 8, so the state is the 'S' at 10.
  if (close == std::string::npos || close + 2 >= stat.size()) return 0;
  return stat[close + 2];
}

// Milliseconds left until `deadline`, at least 0.
long long MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  // The cast drops fractions, so less than a full millisecond counts as 0.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return std::max<long long>(0, left.count());
}

}  // namespace

bool WaitUntilBlocked(int pid, int tid, int timeout_ms) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    char state = ThreadState(pid, tid);
    // Only interruptible sleep counts; a thread in state 'D' is looked at again until the
    // deadline.
    if (state == 'S') return true;
    if (state == 0 || state == 'Z' || state == 'X') return false;
    if (MillisecondsLeft(deadline) == 0) return false;
    // The state is not something one can wait on: look again shortly.
    ::poll(nullptr, 0, 1);
  }
}

bool WaitUntilDrained(int fd, int timeout_ms) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int unread = 0;
    if (::ioctl(fd, FIONREAD, &unread) != 0) return false;
    // Empty means the bytes were taken, not that the reader has acted on them yet.
    if (unread == 0) return true;
    if (MillisecondsLeft(deadline) == 0) return false;
    ::poll(nullptr, 0, 1);
  }
}

long long IoCounter(int pid, const std::string& field) {
  std::istringstream io(ReadFileBytes("/proc/" + std::to_string(pid) + "/io"));
  for (std::string name; io >> name;) {
    long long value = -1;
    if (!(io >> value)) break;
    // The file holds lines such as "rchar: 1234", which split at the space, so the name still
    // carries its colon.
    if (name == field + ":") return value;
  }
  return -1;
}

bool UnnamedFilesWork(const std::string& dir) {
#ifdef O_TMPFILE
  // Support depends on the file system, so the only sure test is to try. The file has no name and
  // vanishes on close.
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
#else
  (void)dir;
  return false;
#endif
}

int CurrentThreadId() { return static_cast<int>(::syscall(SYS_gettid)); }

Handshake::Handshake(const std::string& path) : path_(path) {
  if (::mkfifo(path.c_str(), 0600) != 0) {
    throw std::runtime_error("mkfifo failed: " + path);
  }
  // Holding both ends also means reads never see end of file when another program closes its side,
  // so programs can come and go.
  fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("cannot open " + path);
}

Handshake::~Handshake() {
  if (fd_ >= 0) ::close(fd_);
}

bool Handshake::Await(const std::string& word, int timeout_ms) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  const std::string line = word + "\n";
  for (;;) {
    std::size_t at = received_.find(line);
    if (at != std::string::npos && (at == 0 || received_[at - 1] == '\n')) {
      // Text after the matched line stays in received_ for the next Await.
      received_.erase(0, at + line.size());
      return true;
    }
    long long left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    pollfd p = {fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) > 0) Drain(fd_, &received_);
  }
}

void Handshake::Send(const std::string& word) {
  // The FIFO is shared by both directions, so an Await on this same object could take the word
  // before the other side reads it.
  const std::string line = word + "\n";
  if (::write(fd_, line.data(), line.size()) !=
      static_cast<ssize_t>(line.size())) {
    throw std::runtime_error("cannot write to " + path_);
  }
}

std::string RenderScreen(const std::string& bytes) {
  std::vector<std::string> lines(1);
  std::size_t column = 0;
  for (char c : bytes) {
    // Fetched anew for each character, because adding a line may move the strings.
    std::string& line = lines.back();
    if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else if (c == '\r') {
      column = 0;
    } else if (c == '\b') {
      if (column > 0) --column;
    } else {
      // Moving the cursor erases nothing: "abc", two backspaces and "X" give "aXc", and "12%", CR
      // and "5" give "52%".
      if (column < line.size()) line[column] = c;
      else line.append(column - line.size(), ' ').push_back(c);
      ++column;
    }
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    if (i + 1 < lines.size()) out += '\n';
  }
  return out;
}

std::string MaskDates(const std::string& report) {
  static const std::string kTitle = "BASIC Cross Reference of ";
  std::string out = report;
  for (std::size_t at = out.find(kTitle); at != std::string::npos;
       at = out.find(kTitle, at + kTitle.size())) {
    // Walks back over the spaces before the title to one past the date. In "07-04-1985  BASIC
    // Cross Reference of X" the title is at 12, so end is 10 and begin 0.
    std::size_t end = at;
    while (end > 0 && out[end - 1] == ' ') --end;
    if (end < 10) continue;
    std::size_t begin = end - 10;
    const std::string date = out.substr(begin, 10);
    bool shaped = date[2] == '-' && date[5] == '-';
    for (int i : {0, 1, 3, 4, 6, 7, 8, 9}) {
      shaped = shaped && date[i] >= '0' && date[i] <= '9';
    }
    // The mask is as long as the date, so `at` stays valid for the next search. Text already
    // masked fails the digit test and stays as it is.
    if (shaped) out.replace(begin, 10, "MM-DD-YYYY");
  }
  return out;
}

}  // namespace srcmap::testing
