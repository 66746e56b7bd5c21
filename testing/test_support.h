// Helpers for the tests: temporary directories, running the srcmap binary,
// and reading its screen and report as a user sees them.
#ifndef SRCMAP_TESTING_TEST_SUPPORT_H_
#define SRCMAP_TESTING_TEST_SUPPORT_H_

#include <string>
#include <utility>
#include <vector>

namespace srcmap::testing {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // The names of the entries of the directory (not recursive), sorted.
  std::vector<std::string> List() const;
  // The same for any directory `path`.
  static std::vector<std::string> Entries(const std::string& path);

 private:
  std::string path_;
};

// The path of the srcmap binary under test and the source tree.
std::string SrcmapBinary();
std::string SourceDir();

// Bytes of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

struct RunResult {
  std::string screen;  // everything written to standard output (CON)
  std::string errors;  // standard error: the screen
  int status = -1;     // exit status, or 128 + signal
  bool killed = false;  // ended by a signal, not by its own exit
};

using EnvList = std::vector<std::pair<std::string, std::string>>;

// Options for a run of the binary.
struct RunOptions {
  std::string cwd;            // working directory of the run
  EnvList env;                // added to (or replacing in) the environment
  std::string stdin_path = "/dev/null";
  int open_files_limit = 0;  // RLIMIT_NOFILE for the run, when not 0
  bool as_nobody = false;    // run as user and group 65534 (needs root)
  bool ignore_broken_pipes = false;  // start with SIGPIPE ignored
  bool stdout_closed = false;  // standard output: a pipe nobody reads
  bool stderr_closed = false;  // standard error: a pipe nobody reads
};

// Runs srcmap with `args` and waits for it. The stand-in print spooler of
// testing/fake_lp is first on PATH.
RunResult RunSrcmap(const std::vector<std::string>& args,
                    const RunOptions& options);

// A started run, for tests that signal it while it runs.
class SrcmapProcess {
 public:
  SrcmapProcess(const std::vector<std::string>& args,
                const RunOptions& options);
  ~SrcmapProcess();
  int pid() const { return pid_; }
  // Sends `signal`; then Wait collects the output and status.
  void Signal(int signal);
  RunResult Wait();
  // Reads what the process has written to standard output and error so
  // far, waiting at most `timeout_ms` for `needle` to appear on either: the
  // report on CON or the screen.
  bool WaitForScreen(const std::string& needle, int timeout_ms);
  // Reads standard output until its first line is there and then closes
  // it, as `| head -1` does; the line is kept, the rest dropped. False when
  // no line came within `timeout_ms`.
  bool CloseOutputAfterFirstLine(int timeout_ms);
  // Waits until the process sleeps in a blocked system call (see
  // WaitUntilBlocked); false when it did not within `timeout_ms`.
  bool WaitUntilBlocked(int timeout_ms) const;
  // Waits until IoCounter(pid(), field) reaches `at_least`, reading the
  // output meanwhile: for a run busy with a regular file, which never
  // blocks. False when the process ended or `timeout_ms` passed first.
  bool WaitForIo(const std::string& field, long long at_least, int timeout_ms);
  // Waits at most `timeout_ms` for the process to end, reading its output
  // meanwhile; false when it still runs. Wait then collects the rest.
  bool WaitForExit(int timeout_ms);

 private:
  // Reads what is there on standard output and error for at most
  // `timeout_ms`; false once both are at their end.
  bool Collect(int timeout_ms);

  int pid_ = -1;
  int status_ = -1;  // wait status once reaped by WaitForExit
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string screen_;
  std::string errors_;
};

// Waits until thread `tid` of process `pid` sleeps in the kernel, as
// /proc/<pid>/task/<tid>/stat shows it: a read, write or wait that blocks.
// A thread that runs or waits for a processor does not count. False when
// that did not happen within `timeout_ms` (a safety net, not a delay).
bool WaitUntilBlocked(int pid, int tid, int timeout_ms);

// Waits until the pipe or FIFO `fd` holds no unread bytes: its reader has
// taken everything written so far. False after `timeout_ms`.
bool WaitUntilDrained(int fd, int timeout_ms);

// A counter of /proc/<pid>/io: "rchar" and "wchar" are the bytes the
// process has read and written so far; -1 when it cannot be read.
long long IoCounter(int pid, const std::string& field);

// True when files without a name (O_TMPFILE) can be made in `dir`.
bool UnnamedFilesWork(const std::string& dir);

// The calling thread's id, for WaitUntilBlocked and for signalling it.
int CurrentThreadId();

// A FIFO in a test's directory, opened for reading and writing so that no
// open of it, here or in another process, ever waits for the other end. The
// test uses it to hear from a stand-in program (Await) or to release one
// (Send).
class Handshake {
 public:
  // Makes the FIFO `path`; throws when it cannot.
  explicit Handshake(const std::string& path);
  Handshake(const Handshake&) = delete;
  Handshake& operator=(const Handshake&) = delete;
  ~Handshake();

  const std::string& path() const { return path_; }
  // Waits at most `timeout_ms` until a line `word` has arrived; the lines
  // before it are consumed.
  bool Await(const std::string& word, int timeout_ms);
  // Writes `word` and a newline for the other side to read.
  void Send(const std::string& word);

 private:
  std::string path_;
  int fd_ = -1;
  std::string received_;
};

// The screen as a terminal shows it: backspaces move the cursor left, later
// text overwrites earlier text, CR returns to the line start.
std::string RenderScreen(const std::string& bytes);

// Replaces each page-header date (MM-DD-YYYY before the page title) with
// the text "MM-DD-YYYY".
std::string MaskDates(const std::string& report);

}  // namespace srcmap::testing

#endif  // SRCMAP_TESTING_TEST_SUPPORT_H_
