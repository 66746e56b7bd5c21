// srcmap_bench: times whole runs of the srcmap binary on generated inputs and
// on the bundled example, each against `wc -w` and `ctags -x` run on the same
// files in the same invocation, and prints the ratios (the figures that
// survive a noisy, shared machine) and how they stand against the targets.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/generate.h"

#ifndef SRCMAP_BINARY
// Applies when the build defines no SRCMAP_BINARY. main turns the bare name into a path under the
// current directory; it is not looked up on PATH.
#define SRCMAP_BINARY "srcmap"
#endif
#ifndef SRCMAP_EXAMPLES
#define SRCMAP_EXAMPLES "examples"
#endif

namespace {

// One finished (or abandoned) run of a child process.
struct RunResult {
  // Stays false when the pipe, the fork, the child's setup or the exec fails; `error` then holds
  // the reason and the other fields say nothing about the program.
  bool started = false;
  bool timed_out = false;
  // The -1 cannot be mistaken for a real status, which lies in 0 to 255. It also stays -1 after a
  // death by signal.
  int exit_status = -1;  // when it exited normally
  int signal = 0;        // when a signal ended it
  double seconds = 0;    // wall time from fork to reaping
  long max_rss_kib = 0;  // the child's peak resident set
  std::string error;     // why it did not start

  bool ok() const {
    return started && !timed_out && signal == 0 && exit_status == 0;
  }
};

// The steady clock is used because it never jumps when the system time is adjusted in the middle
// of a run.
double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

// Runs `argv` in `dir` with standard output and error sent to `output_path`
// and no standard input; kills it after `timeout_seconds`. SIGCHLD must be
// blocked in the caller (main does that) so that the wait can time out.
RunResult RunChild(const std::vector<std::string>& argv, const std::string& dir,
                   const std::string& output_path, double timeout_seconds) {
  RunResult result;
  // The pointers lead into the strings of `argv`, so `argv` must stay alive and unchanged until
  // the exec. The list is built before the fork, which leaves the child nothing to allocate.
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  // The child reports a failed chdir, open or exec through this pipe; a
  // successful exec closes it empty.
  int report[2];
  // O_CLOEXEC on the write end is what lets a successful exec show up as end of file in the
  // parent's read below.
  if (pipe2(report, O_CLOEXEC) != 0) {
    result.error = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  // Taken before the fork, so process creation and exec count towards the time of every program
  // alike.
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) {
    result.error = std::string("fork: ") + std::strerror(errno);
    close(report[0]);
    close(report[1]);
    return result;
  }
  if (pid == 0) {
    close(report[0]);
    // The signal mask survives both fork and exec. Without this the measured program would start
    // with SIGCHLD blocked, as main has set it for this process.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int in = open("/dev/null", O_RDONLY);
    int out = -1;
    // The chdir comes first, so a relative output path would be opened inside `dir`. If it fails,
    // `out` stays -1 and the exec is skipped.
    if (chdir(dir.c_str()) == 0) {
      out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (in >= 0 && out >= 0 && dup2(in, 0) >= 0 && dup2(out, 1) >= 0 &&
        dup2(out, 2) >= 0) {
      // Returns only on failure. A name without a slash is searched for on PATH.
      execvp(args[0], args.data());
    }
    // Saved at once, before another call can overwrite errno.
    int err = errno;
    ssize_t ignored = write(report[1], &err, sizeof err);
    (void)ignored;
    // _exit, not exit: the child holds a copy of the parent's stdio buffers, and flushing them
    // here would print pending output a second time. The 127 is never shown, because the parent
    // goes by the errno from the pipe.
    _exit(127);
  }
  // The parent has to drop its own copy of the write end, or the read below would never reach end
  // of file.
  close(report[1]);
  int child_errno = 0;
  // Blocks until the child has either exec'd or given up. Zero bytes mean the exec worked; a full
  // int is the child's errno.
  ssize_t got = read(report[0], &child_errno, sizeof child_errno);
  close(report[0]);

  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  int status = 0;
  struct rusage usage {};
  // Check first, then sleep. Because SIGCHLD is blocked, a child that exits between wait4 and
  // sigtimedwait leaves the signal pending, and the sleep ends at once instead of missing it.
  for (;;) {
    // With WNOHANG this returns 0 while the child still runs. The usage it fills in is that of
    // this one child, so an earlier run with a higher peak cannot leak into the figure.
    pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    double left = timeout_seconds - Since(start);
    if (left <= 0) {
      kill(pid, SIGKILL);
      // A blocking wait is fine here since SIGKILL cannot be caught. It reaps the child and sets a
      // status of "ended by signal", which is why Measure looks at `timed_out` before `signal`.
      wait4(pid, &status, 0, &usage);
      result.timed_out = true;
      break;
    }
    // Sleeps for the time left, but at most a second before looking again. With 0.25 s left,
    // tv_sec is 0 and tv_nsec is 250000000.
    double wait = std::min(left, 1.0);
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(wait);
    ts.tv_nsec =
        static_cast<long>((wait - static_cast<double>(ts.tv_sec)) * 1e9);
    // The result is ignored on purpose: a SIGCHLD left pending by an earlier child can end the
    // sleep early, and the loop then simply asks wait4 again.
    sigtimedwait(&chld, nullptr, &ts);
  }
  result.seconds = Since(start);
  // The program itself never ran, so `started` stays false and the status is not looked at.
  if (got == static_cast<ssize_t>(sizeof child_errno)) {
    result.error = argv[0] + ": " + std::strerror(child_errno);
    return result;
  }
  result.started = true;
  // Linux gives ru_maxrss in KiB, which is why later sums multiply it by 1024.
  result.max_rss_kib = usage.ru_maxrss;
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// The first executable file called `name` on PATH, or none.
std::optional<std::string> FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (true) {
    // Without a colon this is npos, and substr then takes the whole rest as the last entry.
    size_t colon = rest.find(':');
    // An empty entry is the current directory.
    std::string candidate(rest.substr(0, colon));
    // An entry "" becomes "./name", and "/usr/bin" becomes "/usr/bin/name".
    if (candidate.empty()) candidate.push_back('.');
    candidate.push_back('/');
    candidate.append(name);
    struct stat st;
    // The check for a regular file is needed because a directory of that name can pass the X_OK
    // test as well.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

// A file that cannot be opened gives an empty string, not an error. Callers that need the content
// must test for empty, as WriteInputs and PrintLoadTime do.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Options {
  std::string srcmap = SRCMAP_BINARY;
  int repeat = 3;
  bool quick = false;
  bool markdown = false;
  bool keep = false;
  double timeout_seconds = 60;
  // Passed to the generator only. The same seed and sizes give the same inputs, so figures from
  // separate invocations are about the same text.
  uint64_t seed = 1;
  std::string only;  // run only the cases whose name holds this text
};

// An input file: generated (style and size) or copied from examples/.
struct Input {
  // The name in the temporary directory, and for a copied file also its name in the examples
  // directory.
  std::string file;
  std::string style;  // empty: `file` is copied from the examples
  int64_t size = 0;   // lines or bytes, as the style is sized
};

// One row of the results: srcmap with `args` on `files`, against each
// yardstick on the same files. `name` is the first of them without ".BAS".
struct Case {
  // Should be unique, since the targets take the first available case with a matching key. The
  // prefix "line " has a meaning too: it marks the one-line cases from which the worst ratio is
  // taken.
  std::string key;    // what the targets refer to it by
  std::string label;  // as shown in the table
  // srcmap is given only the stem of the first file, while the yardsticks and the input size take
  // in all of them.
  std::vector<std::string> files;
  std::vector<std::string> args;
  // Multiplied by --repeat: 10 runs in 3 passes give 30 timings for the median.
  int runs = 1;            // runs per repeat: more for the short ones
  // If the usage text lacks the option, the case is listed as "not available" and never run.
  std::string needs = "";  // an option the usage text must list, or ""
};

// The timings of one program over all its runs.
struct Series {
  // Holds successful runs only. After a failure Measure adds nothing more, though times from
  // before it remain.
  std::vector<double> seconds;
  long max_rss_kib = 0;
  long output_bytes = 0;
  std::string failure;  // "timeout", "exit 1", ... once a run failed

  bool failed() const { return !failure.empty(); }
  // Sorts a copy, so the run order in `seconds` is kept. {3, 1, 2} gives 2 and {4, 1, 3, 2} gives
  // 2.5. With no runs it gives 0, which Ratio never divides by.
  double Median() const {
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    size_t n = sorted.size();
    if (n == 0) return 0;
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
};

// The positions matter: 0 is wc and 1 is ctags in YardstickArgv, in the list of tools main builds,
// in the targets and in the table columns. A new yardstick has to be added in each of these.
constexpr const char* kYardsticks[] = {"wc -w", "ctags -x"};

// What a case's runs came to: srcmap, then each yardstick.
struct Result {
  // Also false for a case that --only leaves out; PrintResults tells the two apart by asking
  // Selected first.
  bool available = true;
  Series srcmap;
  std::vector<Series> yards = std::vector<Series>(std::size(kYardsticks));
  long input_bytes = 0;
};

// "BIG.BAS" gives "BIG". A name without a dot comes back whole, as npos then serves as the length.
std::string StemOf(const std::string& file) {
  return file.substr(0, file.find('.'));
}

std::vector<Input> Inputs(const Options& options) {
  // The full size equals the limit in the /R32767 option that the large cases pass.
  const int64_t lines = options.quick ? 2000 : 32767;
  // The unit for the one-line inputs: 1 MiB, or 64 KiB with --quick. STR4.BAS is four of them, so
  // 256 KiB in a quick run.
  const int64_t mib = options.quick ? 64 * 1024 : 1024 * 1024;
  std::vector<Input> inputs = {
      {"BIG.BAS", "structured", lines},
      {"NUM.BAS", "numbered", lines},
      {"SMALL.BAS", "structured", 60},
      {"STR4.BAS", "string", 4 * mib},
      {"payroll.bas", "", 0},
      {"payroll.bi", "", 0},
      {"ONE.BAS", "one-name", options.quick ? 100000 : 4000000},
      {"HUGE.BAS", "structured", options.quick ? 50000 : 1000000},
  };
  for (std::string_view style : srcmap::bench::StyleNames()) {
    // Styles sized by lines already have their entries above. Each other style gets a file named
    // after its position in the list; with eight fixed entries the first is L8.BAS.
    if (srcmap::bench::IsSizedByLines(style)) continue;
    inputs.push_back({"L" + std::to_string(inputs.size()) + ".BAS",
                      std::string(style), mib});
  }
  return inputs;
}

// Every case; adding one is adding a row.
std::vector<Case> Cases(const Options& options,
                        const std::vector<Input>& inputs) {
  // These texts only label the rows. They repeat the sizes chosen in Inputs, so a change there has
  // to be made here as well.
  const std::string size = options.quick ? "2,000 lines" : "32,767 lines";
  const std::string mib = options.quick ? "64 KiB" : "1 MiB";
  const std::string one_name = options.quick ? "100,000" : "4,000,000";
  const std::string huge = options.quick ? "50,000" : "1,000,000";
  std::vector<Case> cases = {
      {"structured",
       "structured, " + size + ", /K /R32767",
       {"BIG.BAS"},
       {"/K", "/R32767"}},
      {"structured/C", "the same, /C", {"BIG.BAS"}, {"/K", "/R32767", "/C"}},
      {"numbered", "numbered, " + size + ", /R32767", {"NUM.BAS"}, {"/R32767"}},
      {"examples",
       "examples/payroll.bas, /I /K",
       {"payroll.bas", "payroll.bi"},
       {"/I", "/K"},
       5},
      {"small",
       "small program, 60 lines, /K (startup)",
       {"SMALL.BAS"},
       {"/K"},
       10},
  };
  // One row per one-line style. STR4.BAS is skipped because it has its own row below; otherwise
  // the key "line string" would stand for two different sizes.
  for (const Input& input : inputs) {
    if (input.style.empty() || srcmap::bench::IsSizedByLines(input.style) ||
        input.file == "STR4.BAS") {
      continue;
    }
    cases.push_back({"line " + input.style,
                     "one " + mib + " line, " + input.style,
                     {input.file},
                     {"/K"}});
  }
  // In these rows the 1 before the last field is the default for `runs`, written out because
  // aggregate initialization must pass it to reach `needs`.
  cases.insert(
      cases.end(),
      {
          {"4MiB",
           "one " +
               (options.quick ? std::string("256 KiB") : std::string("4 MiB")) +
               " line, string",
           {"STR4.BAS"},
           {"/K"}},
          {"structured/X",
           "structured, /K /R32767 /X",
           {"BIG.BAS"},
           {"/K", "/R32767", "/X"},
           1,
           "/X"},
          {"structured/H",
           "structured, /K /R32767 /H",
           {"BIG.BAS"},
           {"/K", "/R32767", "/H"},
           1,
           "/H"},
          {"one name", "one name on " + one_name + " lines", {"ONE.BAS"}, {}},
          {"one name/H", "the same, /H", {"ONE.BAS"}, {"/H"}, 1, "/H"},
          {"huge",
           "structured, " + huge + " lines, /K /R32767",
           {"HUGE.BAS"},
           {"/K", "/R32767"}},
          {"huge/H",
           "the same, /H",
           {"HUGE.BAS"},
           {"/K", "/R32767", "/H"},
           1,
           "/H"},
          {"numbered/D",
           "numbered, /R32767 /D",
           {"NUM.BAS"},
           {"/R32767", "/D"},
           1,
           "/D"},
      });
  return cases;
}

bool WriteInputs(const Options& options, const std::vector<Input>& inputs,
                 const std::string& dir) {
  for (const Input& input : inputs) {
    std::string text;
    if (input.style.empty()) {
      text = ReadFile(std::string(SRCMAP_EXAMPLES) + "/" + input.file);
      // An empty text stands for a missing or unreadable example, so the whole setup fails instead
      // of timing runs on nothing.
      if (text.empty()) return false;
    } else {
      srcmap::bench::GenerateOptions generate;
      generate.style = input.style;
      // Both sizes are set to the same number; the generator reads only the one its style is sized
      // by.
      generate.lines = input.size;
      generate.bytes = input.size;
      generate.seed = options.seed;
      text = srcmap::bench::Generate(generate);
    }
    std::ofstream out(dir + "/" + input.file, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) return false;
  }
  return true;
}

// WriteInputs in a child process: a child started later begins with the
// memory its parent holds, which the peak memory of every measured run
// would count, and the large inputs would leave this process holding more.
bool WriteInputsApart(const Options& options, const std::vector<Input>& inputs,
                      const std::string& dir) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  // The child hands back nothing but the files on disk and this exit status. _exit keeps it from
  // running the parent's cleanup or flushing copied buffers.
  if (pid == 0) _exit(WriteInputs(options, inputs, dir) ? 0 : 1);
  int status = 0;
  // A signal may interrupt the wait without the child having ended, so only EINTR leads to another
  // try.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs `argv` once and adds the outcome to `series`; for srcmap, a screen
// that reports a full table fails the case: it would not measure what it says.
void Measure(const Options& options, const std::string& dir,
             const std::vector<std::string>& argv, const std::string& report,
             Series* series) {
  // The first failure ends all further runs of this program in this case. It keeps the first
  // reason and avoids sitting through the same timeout on every pass.
  if (series->failed()) return;
  // Every run overwrites the same file, so it must be read before the next child starts.
  const std::string screen = dir + "/screen.out";
  RunResult run = RunChild(argv, dir, screen, options.timeout_seconds);
  // Taken before the outcome is judged, so a run that timed out or crashed still counts towards
  // the peak. One that never started adds 0.
  series->max_rss_kib = std::max(series->max_rss_kib, run.max_rss_kib);
  if (!run.started) {
    series->failure = "no start: " + run.error;
  } else if (run.timed_out) {
    // Tested ahead of the signal, since a run killed for its time would otherwise read "signal 9".
    series->failure = "timeout";
  } else if (run.signal != 0) {
    series->failure = "signal " + std::to_string(run.signal);
  } else if (run.exit_status != 0) {
    series->failure = "exit " + std::to_string(run.exit_status);
  } else if (!report.empty() &&
             ReadFile(screen).find("Maximum References Reached") !=
                 std::string::npos) {
    // Only srcmap runs come here: `report` is empty for the yardsticks, which turns off both this
    // check and the size lookup below.
    series->failure = "table full";
  } else {
    series->seconds.push_back(run.seconds);
    struct stat st;
    // The size from the latest good run replaces the earlier one; unlike the peak memory it is no
    // maximum.
    if (!report.empty() && stat((dir + "/" + report).c_str(), &st) == 0) {
      series->output_bytes = static_cast<long>(st.st_size);
    }
  }
}

std::vector<std::string> YardstickArgv(size_t y, const Case& c,
                                       const std::optional<std::string>& tool) {
  // An empty list cannot be run, so callers must check for the tool first, as RunPass does.
  if (!tool) return {};
  std::vector<std::string> argv = {*tool};
  if (y == 0) argv.push_back("-w");
  if (y == 1) argv.insert(argv.end(), {"-x", "--language-force=Basic"});
  argv.insert(argv.end(), c.files.begin(), c.files.end());
  return argv;
}

// One pass over every case: the programs of a case run in turn, starting
// with a different one each run, so that none always follows another.
void RunPass(const Options& options, const std::string& dir,
             const std::string& srcmap, const std::vector<Case>& cases,
             const std::vector<std::optional<std::string>>& tools, int pass,
             std::vector<Result>& results) {
  for (size_t n = 0; n < cases.size(); ++n) {
    // Odd passes go through the cases backwards: three cases run as 0, 1, 2 and then 2, 1, 0. With
    // more than one pass, no case sits at the same end each time.
    size_t i = pass % 2 == 0 ? n : cases.size() - 1 - n;
    const Case& c = cases[i];
    Result& result = results[i];
    if (!result.available) continue;
    // Numbered by the case's place in the list, not by run order, so every pass overwrites the
    // same file and PrintLoadTime can form the name again.
    const std::string report = "R" + std::to_string(i) + ".LST";
    // The first case, for example, becomes: srcmap BIG /K /R32767 /OR0.LST.
    std::vector<std::string> subject = {srcmap, StemOf(c.files[0])};
    subject.insert(subject.end(), c.args.begin(), c.args.end());
    subject.push_back("/O" + report);
    for (int run = 0; run < c.runs; ++run) {
      for (size_t k = 0; k <= std::size(kYardsticks); ++k) {
        // Rotates the three programs. Pass 0, run 0 takes them as 0, 1, 2; the next run, or run 0
        // of the next pass, as 1, 2, 0. Program 0 is srcmap and the others are one above their
        // yardstick index.
        size_t program = (k + static_cast<size_t>(run + pass)) %
                         (std::size(kYardsticks) + 1);
        if (program == 0) {
          Measure(options, dir, subject, report, &result.srcmap);
        } else if (tools[program - 1]) {
          Measure(options, dir,
                  YardstickArgv(program - 1, c, tools[program - 1]), "",
                  &result.yards[program - 1]);
        }
      }
    }
  }
}

// `format` must consume exactly one double. Text beyond 47 characters is cut by snprintf, not
// written past the buffer.
std::string Format(const char* format, double value) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A failed run gives NaN: the target then reads "failed", not "not met".
constexpr double kFailed = std::numeric_limits<double>::quiet_NaN();

// Two ways of having no figure: NaN when a program failed, nullopt when one has no timings or a
// zero median. Failure is tested first because a failed series may be empty too. 0.5 s against
// 0.25 s gives 2.0.
std::optional<double> Ratio(const Series& a, const Series& b) {
  if (a.failed() || b.failed()) return kFailed;
  if (a.seconds.empty() || b.seconds.empty() || b.Median() <= 0) {
    return std::nullopt;
  }
  return a.Median() / b.Median();
}

// A figure against its limit; none when a case it needs did not run, NaN
// when one failed.
struct Target {
  std::string text;
  double limit;
  // Evaluated only when PrintTargets calls it. It refers to the cases and results given to
  // Targets, so both must outlive the list.
  std::function<std::optional<double>()> figure;
  std::string unit = "x";
};

std::vector<Target> Targets(const std::vector<Case>& cases,
                            const std::vector<Result>& results) {
  // Gives null for a case that was left out or lacks its option, and every figure below turns that
  // into "none". The copies held by the closures refer to the caller's vectors, not to locals of
  // this function.
  auto find = [&](const std::string& key) -> const Result* {
    for (size_t i = 0; i < cases.size(); ++i) {
      if (cases[i].key == key && results[i].available) return &results[i];
    }
    return nullptr;
  };
  auto vs = [find](std::string key, size_t yard) {
    return [find, key, yard]() -> std::optional<double> {
      const Result* r = find(key);
      return r ? Ratio(r->srcmap, r->yards[yard]) : std::nullopt;
    };
  };
  // Compares srcmap with itself on two cases; no yardstick is involved.
  auto time = [find](std::string a, std::string b) {
    return [find, a, b]() -> std::optional<double> {
      const Result* x = find(a);
      const Result* y = find(b);
      return x && y ? Ratio(x->srcmap, y->srcmap) : std::nullopt;
    };
  };
  // Case `a`'s `figure` (its peak memory, its output's size) against case
  // `b`'s.
  auto figure_ratio = [find](std::string a, std::string b,
                             long Series::*figure) {
    return [find, a, b, figure]() -> std::optional<double> {
      const Result* x = find(a);
      const Result* y = find(b);
      if (!x || !y) return std::nullopt;
      // Failure goes before the zero check, so that a failed case reads "failed" even if it left
      // no figure behind.
      if (x->srcmap.failed() || y->srcmap.failed()) return kFailed;
      if (y->srcmap.*figure == 0) return std::nullopt;
      return static_cast<double>(x->srcmap.*figure) /
             static_cast<double>(y->srcmap.*figure);
    };
  };
  // The worst ratio to wc -w of the 1 MiB lines whose style is (`among`)
  // or is not (!`among`) one of `styles`.
  auto worst_line = [&cases, find](std::vector<std::string> styles,
                                   bool among) {
    return [&cases, find, styles, among]() -> std::optional<double> {
      std::optional<double> worst;
      for (const Case& c : cases) {
        if (c.key.rfind("line ", 0) != 0) continue;
        // substr(5) drops the "line " prefix and leaves the bare style name.
        const bool listed = std::find(styles.begin(), styles.end(),
                                      c.key.substr(5)) != styles.end();
        if (listed != among) continue;
        const Result* r = find(c.key);
        std::optional<double> ratio =
            r ? Ratio(r->srcmap, r->yards[0]) : std::nullopt;
        // One missing or failed line decides the whole figure. Skipping it would let a worst ratio
        // look better than what was measured.
        if (!ratio || std::isnan(*ratio)) return ratio;  // any line counts
        worst = std::max(worst.value_or(0), *ratio);
      }
      return worst;
    };
  };
  const std::vector<std::string> hard_lines = {"heads", "keywords", "labels"};
  return {
      {"structured, full report /K /R32767: at most 1.0x ctags -x", 1.0,
       vs("structured", 1)},
      {"structured, full report /K /R32767: at most 2.0x wc -w", 2.0,
       vs("structured", 0)},
      {"numbered: at most 2.0x ctags -x", 2.0, vs("numbered", 1)},
      {"1 MiB line, heads/keywords/labels: at most 4x wc -w (worst)", 4.0,
       worst_line(hard_lines, true)},
      {"1 MiB line, any other style: at most 4.5x wc -w (worst)", 4.5,
       worst_line(hard_lines, false)},
      {"a 4 MiB line: at most 4.5x the 1 MiB line (string)", 4.5,
       time("4MiB", "line string")},
      {"/C never slower than the full report (structured)", 1.0,
       time("structured/C", "structured")},
      {"peak memory of the structured case: at most 4x the input", 4.0,
       [find]() -> std::optional<double> {
         // Peak in KiB times 1024, over the input in bytes: a peak of 4096 KiB on an input of
         // 1048576 bytes gives 4.0, which still meets the limit.
         const Result* r = find("structured");
         if (!r || r->input_bytes == 0) return std::nullopt;
         if (r->srcmap.failed()) return kFailed;
         return static_cast<double>(r->srcmap.max_rss_kib) * 1024 /
                static_cast<double>(r->input_bytes);
       }},
      {"/X: at most 1.1x the classic scan (structured)", 1.1,
       time("structured/X", "structured")},
      {"/H: at most 2x the time of the text report", 2.0,
       time("structured/H", "structured")},
      {"/H peak memory, one name's references: at most 2x the text report's",
       2.0, figure_ratio("one name/H", "one name", &Series::max_rss_kib)},
      {"/H peak memory, the large program: at most 3x the text report's", 3.0,
       figure_ratio("huge/H", "huge", &Series::max_rss_kib)},
      {"/D: peak memory at most 1.2x the text report's (numbered)", 1.2,
       figure_ratio("numbered/D", "numbered", &Series::max_rss_kib)},
      {"/H: at most 4x the size of the text report", 4.0,
       figure_ratio("structured/H", "structured", &Series::output_bytes)},
  };
}

// A failure takes the place of the time, so the table shows "timeout" or "exit 1" where the
// seconds would be.
std::string Cell(const Series& s, bool have_tool) {
  if (!have_tool) return "-";
  if (s.failed()) return s.failure;
  return Format("%.4f s", s.Median());
}

// Both kinds of missing figure print as a dash; the cell next to it tells a failure from the rest.
std::string RatioCell(const Series& a, const Series& b) {
  std::optional<double> ratio = Ratio(a, b);
  return ratio && !std::isnan(*ratio) ? Format("%.2fx", *ratio) : "-";
}

// 65536 prints as "64 KiB" and 1572864 as "1.5 MiB".
std::string Mib(double bytes) {
  if (bytes < 1024 * 1024) return Format("%.0f KiB", bytes / 1024);
  return Format("%.1f MiB", bytes / (1024 * 1024));
}

// A plain, case-sensitive search for the text in label or key: "huge" selects the cases huge and
// huge/H. An empty text selects everything.
bool Selected(const Options& options, const Case& c) {
  return options.only.empty() ||
         c.label.find(options.only) != std::string::npos ||
         c.key.find(options.only) != std::string::npos;
}

void PrintResults(const Options& options, const std::vector<Case>& cases,
                  const std::vector<Result>& results,
                  const std::vector<std::optional<std::string>>& tools) {
  // Both formats take exactly seven strings, so each printf with `row` must pass seven.
  const char* row = options.markdown ? "| %s | %s | %s | %s | %s | %s | %s |\n"
                                     : "%-44s %12s %16s %16s %9s %9s %9s\n";
  if (options.markdown) {
    std::printf(row, "Case", "srcmap", "vs `wc -w`", "vs `ctags -x`",
                "Peak memory", "Input", "Memory / input");
    std::printf("|---|---|---|---|---|---|---|\n");
  } else {
    std::printf(row, "case", "srcmap", "vs wc -w", "vs ctags -x", "peak RSS",
                "input", "RSS/input");
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    const Result& r = results[i];
    // Has to come before the availability test: main marks unselected cases as unavailable, and
    // they would otherwise fill the table with "not available" rows.
    if (!Selected(options, cases[i])) continue;
    if (!r.available) {
      std::printf(row, cases[i].label.c_str(), "not available", "-", "-", "-",
                  "-", "-");
      continue;
    }
    std::string versus[2];
    for (size_t y = 0; y < 2; ++y) {
      // A cell reads like "1.85x (0.0123 s)": the ratio, then the yardstick's own median.
      versus[y] = tools[y] ? RatioCell(r.srcmap, r.yards[y]) + " (" +
                                 Cell(r.yards[y], true) + ")"
                           : "-";
    }
    const double rss = static_cast<double>(r.srcmap.max_rss_kib) * 1024;
    const double input = static_cast<double>(r.input_bytes);
    // The c_str() pointers lead into temporary strings, which live until this whole statement
    // ends. Storing such a pointer beforehand would leave it dangling.
    std::printf(row, cases[i].label.c_str(), Cell(r.srcmap, true).c_str(),
                versus[0].c_str(), versus[1].c_str(), Mib(rss).c_str(),
                Mib(input).c_str(),
                input > 0 ? Format("%.1fx", rss / input).c_str() : "-");
  }
}

void PrintTargets(const Options& options, const std::vector<Target>& targets) {
  const char* row =
      options.markdown ? "| %s | %s | %s |\n" : "%-62s %10s  %s\n";
  std::printf("\n%s\n", options.markdown ? "Targets:\n" : "Targets");
  std::printf(row, "target", "figure", "status");
  if (options.markdown) std::printf("|---|---|---|\n");
  for (const Target& target : targets) {
    std::optional<double> figure = target.figure();
    std::string shown = figure && !std::isnan(*figure)
                            ? Format("%.2f", *figure) + target.unit
                            : "-";
    // NaN has to be caught before the comparison: it is not <= any limit and would come out as
    // "not met". A figure equal to its limit counts as met.
    const char* status = !figure                   ? "not available"
                         : std::isnan(*figure)     ? "failed"
                         : *figure <= target.limit ? "met"
                                                   : "not met";
    std::printf(row, target.text.c_str(), shown.c_str(), status);
  }
}

// Loads the report of the structured case's /H run in headless Chromium
// and prints the time, beside the time the text report takes to write:
// reported, not a target. Needs node, chromium and the browser test's
// driver (the browser test installs it in the build folder).
void PrintLoadTime(const Options& options, const std::string& dir,
                   const std::vector<Case>& cases,
                   const std::vector<Result>& results) {
  // Positions, not pointers, because the position also gives the name of the report file. Cases
  // that failed or did not run leave them unset.
  std::optional<size_t> html, text;
  for (size_t i = 0; i < cases.size(); ++i) {
    if (!results[i].available || results[i].srcmap.failed()) continue;
    if (cases[i].key == "structured/H") html = i;
    if (cases[i].key == "structured") text = i;
  }
  if (!html) return;
  std::printf("\n");
  const std::optional<std::string> node = FindOnPath("node");
  std::error_code ec;
  // SRCMAP_BROWSER_DIR and SRCMAP_LOAD_TIME_SCRIPT have no fallback at the top, unlike the other
  // two paths, so the build must define them.
  const std::string driver =
      std::string(SRCMAP_BROWSER_DIR) + "/node_modules/playwright-core";
  if (!node || !std::filesystem::exists(driver, ec)) {
    std::printf(
        "Load time in headless Chromium: not measured (needs node and the "
        "driver that the browser test installs in %s)\n",
        SRCMAP_BROWSER_DIR);
    return;
  }
  // The report under a name the browser reads as HTML.
  const std::string page = dir + "/structured.html";
  // A failed copy does not stop here; `ec` is checked together with the outcome of the run.
  std::filesystem::copy_file(dir + "/R" + std::to_string(*html) + ".LST", page,
                             std::filesystem::copy_options::overwrite_existing,
                             ec);
  RunResult run =
      RunChild({*node, SRCMAP_LOAD_TIME_SCRIPT, SRCMAP_BROWSER_DIR, page}, dir,
               dir + "/load.out", options.timeout_seconds);
  std::string shown = ReadFile(dir + "/load.out");
  // The script's output goes into the middle of a sentence, so its line end is dropped.
  while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) {
    shown.pop_back();
  }
  // A death by signal needs no test of its own, since exit_status is then still -1.
  if (ec || !run.started || run.timed_out || run.exit_status != 0 ||
      shown.empty()) {
    shown = "not measured (the browser did not load it)";
  }
  std::printf(
      "Load time in headless Chromium of the structured case's /H report: "
      "%s (reported, not a target; the text report takes %s to write)\n",
      shown.c_str(), text ? Cell(results[*text].srcmap, true).c_str() : "-");
}

constexpr std::string_view kUsage =
    "usage: srcmap_bench [--repeat N] [--quick] [--markdown] [--timeout "
    "SECONDS]\n"
    "                    [--srcmap PATH] [--seed S] [--only TEXT] [--keep]\n"
    "  --repeat    passes over all cases; medians are reported (3)\n"
    "  --quick     small inputs, for a smoke run\n"
    "  --markdown  print the tables as markdown, for the README\n"
    "  --timeout   a run still going after this is killed (60)\n"
    "  --srcmap    the binary to measure (default: the one built beside this)\n"
    "  --only      run only the cases whose name holds TEXT\n"
    "  --keep      keep the directory of inputs and reports\n";

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Null for the last argument. The options that take no value are therefore matched first, and
    // anything else in last place is rejected.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "--quick") {
      options->quick = true;
    } else if (arg == "--markdown") {
      options->markdown = true;
    } else if (arg == "--keep") {
      options->keep = true;
    } else if (value == nullptr) {
      return false;
    } else if (arg == "--repeat") {
      // atoi gives 0 for text that is not a number, so the range check rejects that too. The
      // timeout works the same way with atof.
      options->repeat = std::atoi(value);
      if (options->repeat < 1) return false;
      ++i;
    } else if (arg == "--timeout") {
      options->timeout_seconds = std::atof(value);
      if (options->timeout_seconds <= 0) return false;
      ++i;
    } else if (arg == "--srcmap") {
      options->srcmap = value;
      ++i;
    } else if (arg == "--seed") {
      options->seed = std::strtoull(value, nullptr, 10);
      ++i;
    } else if (arg == "--only") {
      options->only = value;
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

// The options srcmap lists in its usage text, e.g. "/C", "/X".
std::string UsageText(const Options& options, const std::string& srcmap,
                      const std::string& dir) {
  // Runs srcmap without arguments and ignores the outcome. If nothing usable is printed, the cases
  // that need an option show as "not available".
  RunChild({srcmap}, dir, dir + "/usage.out", options.timeout_seconds);
  return ReadFile(dir + "/usage.out");
}

// Counts an option only at the start of a line, so a mention in the middle of a description does
// not make it available.
bool Lists(const std::string& usage, const std::string& option) {
  return usage.rfind(option, 0) == 0 ||
         usage.find("\n" + option) != std::string::npos;
}

}  // namespace

// Returns 2 for bad arguments and 1 when the setup fails. Once the passes have run it returns 0,
// even if cases failed or targets were missed, so a script has to read the tables.
int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
    return 2;
  }
  std::error_code ec;
  // Made absolute because every child changes into the temporary directory before the exec, where
  // a relative path would no longer lead to the binary.
  const std::string srcmap =
      std::filesystem::absolute(options.srcmap, ec).string();
  if (access(srcmap.c_str(), X_OK) != 0) {
    std::fprintf(stderr,
                 "srcmap_bench: no srcmap binary at %s (build the srcmap "
                 "target or pass --srcmap PATH)\n",
                 srcmap.c_str());
    return 1;
  }
  // SIGCHLD stays blocked so that RunChild can wait for it with a timeout.
  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  // Must happen before the first RunChild, which here is the one in UsageText.
  sigprocmask(SIG_BLOCK, &chld, nullptr);

  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp replaces the X's in place, so it needs a writable string that ends in them. An empty
  // TMPDIR counts as unset.
  std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") +
                        "/srcmap-bench.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("srcmap_bench: mkdtemp");
    return 1;
  }
  const std::string dir = pattern;
  const std::vector<Input> inputs = Inputs(options);
  if (!WriteInputsApart(options, inputs, dir)) {
    std::fprintf(stderr,
                 "srcmap_bench: cannot write the inputs in %s (or read %s)\n",
                 dir.c_str(), SRCMAP_EXAMPLES);
    return 1;
  }
  const std::vector<Case> cases = Cases(options, inputs);
  // In the order of kYardsticks; RunPass and PrintResults use the same index for both.
  const std::vector<std::optional<std::string>> tools = {FindOnPath("wc"),
                                                         FindOnPath("ctags")};
  const std::string usage = UsageText(options, srcmap, dir);
  // Runs parallel to `cases`: entry i belongs to case i everywhere, so neither may be reordered
  // from here on.
  std::vector<Result> results(cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    results[i].available = c.needs.empty() || Lists(usage, c.needs);
    if (!Selected(options, c)) results[i].available = false;
    for (const std::string& file : c.files) {
      results[i].input_bytes +=
          static_cast<long>(std::filesystem::file_size(dir + "/" + file, ec));
    }
  }

  std::string command = "srcmap_bench";
  for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
  if (options.markdown) {
    std::printf(
        "Made by `%s` (%d passes; medians; ratios of srcmap's time to the "
        "tool's,"
        " both run in the same pass):\n\n",
        command.c_str(), options.repeat);
  } else {
    std::printf(
        "srcmap: %s\ninputs: %s\nrepeat: %d, timeout: %.0f s, seed: %llu\n\n",
        srcmap.c_str(), dir.c_str(), options.repeat, options.timeout_seconds,
        static_cast<unsigned long long>(options.seed));
  }
  for (int pass = 0; pass < options.repeat; ++pass) {
    // Progress goes to standard error, so standard output can be redirected and hold only the
    // report.
    std::fprintf(stderr, "srcmap_bench: pass %d of %d\n", pass + 1,
                 options.repeat);
    RunPass(options, dir, srcmap, cases, tools, pass, results);
  }
  PrintResults(options, cases, results, tools);
  PrintTargets(options, Targets(cases, results));
  // Has to run before the directory is removed, as it reads the /H report written there by the
  // last pass.
  PrintLoadTime(options, dir, cases, results);
  if (options.keep) {
    std::printf("\nkept %s\n", dir.c_str());
  } else {
    std::filesystem::remove_all(dir, ec);
  }
  return 0;
}
