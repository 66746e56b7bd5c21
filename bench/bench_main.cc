// srcmap_bench: times whole runs of the srcmap binary on generated inputs,
// each against a yardstick tool run on the same file in the same invocation,
// and prints the ratios (the figure that survives a noisy, shared machine).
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/generate.h"

#ifndef SRCMAP_BINARY
#define SRCMAP_BINARY "srcmap"
#endif

namespace {

using srcmap::bench::GenerateOptions;
using srcmap::bench::Style;

struct Options {
  std::string srcmap = SRCMAP_BINARY;
  int repeat = 3;
  bool quick = false;
  double timeout_seconds = 120;
  uint64_t seed = 1;
  bool keep = false;
  std::string only;  // run only the cases whose name holds this text
};

// One finished (or abandoned) run of a child process.
struct RunResult {
  bool started = false;
  bool timed_out = false;
  int exit_status = -1;  // when it exited normally
  int signal = 0;        // when a signal ended it
  double seconds = 0;    // wall time from fork to reaping
  long max_rss_kib = 0;  // the child's peak resident set
  std::string error;     // why it did not start

  bool ok() const { return started && !timed_out && signal == 0 && exit_status == 0; }
};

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
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  // The child reports a failed chdir, open or exec through this pipe; a
  // successful exec closes it empty.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    result.error = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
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
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int in = open("/dev/null", O_RDONLY);
    int out = -1;
    if (chdir(dir.c_str()) == 0) {
      out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (in >= 0 && out >= 0 && dup2(in, 0) >= 0 && dup2(out, 1) >= 0 &&
        dup2(out, 2) >= 0) {
      execvp(args[0], args.data());
    }
    int err = errno;
    ssize_t ignored = write(report[1], &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int child_errno = 0;
  ssize_t got = read(report[0], &child_errno, sizeof child_errno);
  close(report[0]);

  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  int status = 0;
  struct rusage usage {};
  for (;;) {
    pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    double left = timeout_seconds - Since(start);
    if (left <= 0) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      result.timed_out = true;
      break;
    }
    double wait = std::min(left, 1.0);
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(wait);
    ts.tv_nsec = static_cast<long>((wait - static_cast<double>(ts.tv_sec)) * 1e9);
    sigtimedwait(&chld, nullptr, &ts);
  }
  result.seconds = Since(start);
  if (got == static_cast<ssize_t>(sizeof child_errno)) {
    result.error = argv[0] + ": " + std::strerror(child_errno);
    return result;
  }
  result.started = true;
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
    size_t colon = rest.find(':');
    // An empty entry is the current directory.
    std::string candidate(rest.substr(0, colon));
    if (candidate.empty()) candidate.push_back('.');
    candidate.push_back('/');
    candidate.append(name);
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

// A tool that a case is compared against.
struct Yardstick {
  std::string label;              // as shown in the table
  std::vector<std::string> argv;  // empty when the tool is not installed
};

struct Case {
  std::string name;
  std::vector<std::string> subject;  // srcmap and its arguments
  std::vector<Yardstick> yardsticks;
};

// The timings of one program over the repeats.
struct Series {
  std::vector<double> seconds;
  long max_rss_kib = 0;
  std::string failure;  // "timeout", "exit 1", ... once a run failed
  std::string detail;   // the message that goes with the failure

  bool failed() const { return !failure.empty(); }
  double Median() const {
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
};

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  if (line.size() > 100) line.resize(100);
  return line;
}

// Counts the lines of `path` that hold `text`.
long CountLinesWith(const std::string& path, std::string_view text) {
  std::ifstream in(path);
  long count = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find(text) != std::string::npos) ++count;
  }
  return count;
}

void Measure(const Options& options, const std::string& dir,
             const std::vector<std::string>& argv, const std::string& output,
             Series* series) {
  if (series->failed()) return;
  RunResult run = RunChild(argv, dir, dir + "/" + output, options.timeout_seconds);
  if (!run.started) {
    series->failure = "no start";
    series->detail = run.error;
  } else if (run.timed_out) {
    series->failure = "timeout";
  } else if (run.signal != 0) {
    series->failure = "signal " + std::to_string(run.signal);
    series->detail = FirstLine(dir + "/" + output);
  } else if (run.exit_status != 0) {
    series->failure = "exit " + std::to_string(run.exit_status);
    series->detail = FirstLine(dir + "/" + output);
  } else {
    series->seconds.push_back(run.seconds);
  }
  series->max_rss_kib = std::max(series->max_rss_kib, run.max_rss_kib);
}

std::string FormatSeconds(const Series& series) {
  if (series.failed()) return series.failure;
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", series.Median());
  return text;
}

std::string FormatRss(long kib) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(kib) / 1024);
  return text;
}

bool WriteInput(const std::string& path, const GenerateOptions& options) {
  std::string text = srcmap::bench::Generate(options);
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out);
}

constexpr std::string_view kUsage =
    "usage: srcmap_bench [--quick] [--repeat N] [--timeout SECONDS]\n"
    "                    [--srcmap PATH] [--seed S] [--only TEXT] [--keep]\n"
    "  --quick    small inputs, for a smoke run\n"
    "  --repeat   runs of each program per case; the median is reported (3)\n"
    "  --timeout  a run still going after this is killed (120)\n"
    "  --srcmap   the binary to measure (default: the one built beside this)\n"
    "  --only     run only the cases whose name holds TEXT\n"
    "  --keep     keep the directory of generated inputs and reports\n";

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "--quick") {
      options->quick = true;
    } else if (arg == "--keep") {
      options->keep = true;
    } else if (value == nullptr) {
      return false;
    } else if (arg == "--repeat") {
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

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
    return 2;
  }
  std::error_code ec;
  std::string srcmap = std::filesystem::absolute(options.srcmap, ec).string();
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
  sigprocmask(SIG_BLOCK, &chld, nullptr);

  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") +
                        "/srcmap-bench.XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    std::perror("srcmap_bench: mkdtemp");
    return 1;
  }
  const std::string dir = buffer.data();

  const int64_t lines = options.quick ? 2000 : 32767;
  const int64_t bytes = options.quick ? 64 * 1024 : 1024 * 1024;
  struct Input {
    const char* file;
    Style style;
  };
  const Input inputs[] = {
      {"BIG.BAS", Style::kStructured},   {"NUM.BAS", Style::kNumbered},
      {"HEADS.BAS", Style::kHeads},      {"NODELIM.BAS", Style::kNoDelim},
      {"NDWORDS.BAS", Style::kNoDelimWords},
  };
  for (const Input& input : inputs) {
    GenerateOptions generate;
    generate.style = input.style;
    generate.lines = lines;
    generate.bytes = bytes;
    generate.seed = options.seed;
    if (!WriteInput(dir + "/" + input.file, generate)) {
      std::fprintf(stderr, "srcmap_bench: cannot write %s/%s\n", dir.c_str(),
                   input.file);
      return 1;
    }
  }

  std::optional<std::string> wc = FindOnPath("wc");
  std::optional<std::string> ctags = FindOnPath("ctags");
  auto wc_words = [&](const char* file) {
    return Yardstick{"wc -w", wc ? std::vector<std::string>{*wc, "-w", file}
                                 : std::vector<std::string>{}};
  };
  const std::string size_lines = std::to_string(lines) + " lines";
  const std::string size_bytes = std::to_string(bytes / 1024) + " KiB line";
  std::vector<Case> cases = {
      {"structured " + size_lines + " /K",
       {srcmap, "BIG", "/K", "/R32767", "/OBIG.LST"},
       {wc_words("BIG.BAS"),
        {"ctags -x",
         ctags ? std::vector<std::string>{*ctags, "-x", "--language-force=Basic",
                                          "BIG.BAS"}
               : std::vector<std::string>{}}}},
      {"numbered " + size_lines + " (label chain)",
       {srcmap, "NUM", "/R32767", "/ONUM.LST"},
       {wc_words("NUM.BAS")}},
      {"phrase heads, " + size_bytes,
       {srcmap, "HEADS", "/K", "/OHEADS.LST"},
       {wc_words("HEADS.BAS")}},
      {"no delimiter, one word, " + size_bytes,
       {srcmap, "NODELIM", "/K", "/ONODELIM.LST"},
       {wc_words("NODELIM.BAS")}},
      {"no delimiter, A+ pairs, " + size_bytes,
       {srcmap, "NDWORDS", "/K", "/ONDWORDS.LST"},
       {wc_words("NDWORDS.BAS")}},
  };

  std::printf("srcmap: %s\ninputs: %s\nrepeat: %d, timeout: %.0f s, seed: %llu\n\n",
              srcmap.c_str(), dir.c_str(), options.repeat,
              options.timeout_seconds,
              static_cast<unsigned long long>(options.seed));
  std::printf("%-40s %10s  %-9s %10s %9s %11s\n", "case", "srcmap s",
              "yardstick", "yard s", "ratio", "srcmap RSS");
  std::vector<std::string> notes;
  for (size_t c = 0; c < cases.size(); ++c) {
    const Case& bench_case = cases[c];
    if (!options.only.empty() &&
        bench_case.name.find(options.only) == std::string::npos) {
      continue;
    }
    const std::string screen = "case" + std::to_string(c) + ".screen";
    Series subject;
    std::vector<Series> yards(bench_case.yardsticks.size());
    for (size_t y = 0; y < yards.size(); ++y) {
      if (bench_case.yardsticks[y].argv.empty()) yards[y].failure = "skipped";
    }
    // Interleave the programs, and turn the order round on every repeat so
    // that neither side always runs right after the other.
    for (int r = 0; r < options.repeat; ++r) {
      auto run_yards = [&] {
        for (size_t y = 0; y < yards.size(); ++y) {
          Measure(options, dir, bench_case.yardsticks[y].argv, "yard.out",
                  &yards[y]);
        }
      };
      if (r % 2 == 0) run_yards();
      Measure(options, dir, bench_case.subject, screen, &subject);
      if (r % 2 == 1) run_yards();
    }
    for (size_t y = 0; y < yards.size(); ++y) {
      if (yards[y].failure == "skipped") continue;  // the tool is not installed
      std::string ratio = "-";
      if (!subject.failed() && !yards[y].failed() && yards[y].Median() > 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f",
                      subject.Median() / yards[y].Median());
        ratio = text;
      }
      std::printf("%-40s %10s  %-9s %10s %9s %11s\n", bench_case.name.c_str(),
                  FormatSeconds(subject).c_str(),
                  bench_case.yardsticks[y].label.c_str(),
                  FormatSeconds(yards[y]).c_str(), ratio.c_str(),
                  FormatRss(subject.max_rss_kib).c_str());
      std::fflush(stdout);
      if (!yards[y].detail.empty()) {
        notes.push_back(bench_case.yardsticks[y].label + ": " + yards[y].detail);
      }
    }
    if (!subject.detail.empty()) {
      notes.push_back(bench_case.name + ": " + subject.detail);
    }
    long dropped = CountLinesWith(dir + "/" + screen, "Maximum References Reached");
    if (dropped > 0) {
      notes.push_back(bench_case.name + ": \"Maximum References Reached\" " +
                      std::to_string(dropped) + " times");
    }
  }
  if (!notes.empty()) {
    std::printf("\n");
    for (const std::string& note : notes) std::printf("note: %s\n", note.c_str());
  }
  if (options.keep) {
    std::printf("\nkept %s\n", dir.c_str());
  } else {
    std::filesystem::remove_all(dir, ec);
  }
  return 0;
}
