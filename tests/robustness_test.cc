// Runs of the real binary under conditions a golden case cannot set up:
// resource limits, access rights, very long inputs, a slow print spooler,
// symbolic links, FIFOs, closed pipes and the interrupt key at awkward
// moments.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/test_support.h"

namespace srcmap::testing {
namespace {

constexpr char kBanner[] =
    "Tarnwick, BASIC Cross Reference Utility  Version 1.22\n";

// How long a handshake may take before the test gives up: generous, since
// a loaded machine may be slow, and never reached when all is well.
constexpr int kSafetyNetMs = 30000;

// How long the run may take to end after the interrupt key: a bound that a
// loaded machine keeps, far below what a run that finished its work first
// would need.
constexpr double kInterruptBoundSeconds = 2.0;

RunOptions In(const TempDir& dir) {
  RunOptions options;
  options.cwd = dir.path();
  return options;
}

using Strings = std::vector<std::string>;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

// Sends the interrupt key and measures how long the run takes to end; the
// test fails when it does not end within the safety net.
double SecondsToEndAfterInterrupt(SrcmapProcess& process) {
  auto start = std::chrono::steady_clock::now();
  process.Signal(SIGINT);
  EXPECT_TRUE(process.WaitForExit(kSafetyNetMs)) << "the run did not end";
  return SecondsSince(start);
}

// `count` numbered lines, each `width` characters long or more.
std::string NumberedLines(int count, std::size_t width = 0) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    std::string line = std::to_string(i * 10) + " PRINT " + std::to_string(i);
    if (line.size() < width) line.append(width - line.size(), 'x');
    text += line + "\n";
  }
  return text;
}

// Makes `name` in `dir` a FIFO holding `text` and returns a descriptor that
// keeps it open for writing, so that a reader blocks once the text runs
// out instead of meeting its end; -1 when that fails.
int FifoHolding(const TempDir& dir, const std::string& name,
                const std::string& text) {
  if (::mkfifo(dir.File(name).c_str(), 0600) != 0) return -1;
  int fifo = ::open(dir.File(name).c_str(), O_RDWR | O_CLOEXEC);
  if (fifo >= 0 && ::write(fifo, text.data(), text.size()) !=
                       static_cast<ssize_t>(text.size())) {
    ::close(fifo);
    return -1;
  }
  return fifo;
}

TEST(RobustnessTest, SelfInclusionEndsAtTheOpenFileLimit) {
  TempDir dir;
  dir.Write("self.bas", "' $INCLUDE: 'SELF.BAS'\nX = 1\n");
  RunOptions options = In(dir);
  options.open_files_limit = 40;
  RunResult run = RunSrcmap({"self", "/i", "/oself.lst"}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, std::string(kBanner) +
                            "Cannot open $INCLUDE file SELF.BAS: Too many "
                            "open files\n");
  // A fatal error drops the report: no report file, and no temporary one.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"self.bas"});
}

TEST(RobustnessTest, UnreadableSourceIsAFatalError) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  TempDir dir;
  dir.Write("prog.bas", "X = 1\n");
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir.File("prog.bas").c_str(), 0), 0);
  RunOptions options = In(dir);
  options.as_nobody = true;
  RunResult run = RunSrcmap({"prog", "/onul"}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, std::string(kBanner) +
                            "Cannot open source file PROG.BAS: Permission "
                            "denied\n");
}

TEST(RobustnessTest, LineNumbersAndPagesBeyondTheirFields) {
  TempDir dir;
  dir.Write("long.bas", std::string(10000, '\n'));
  RunResult run = RunSrcmap({"long", "/p10", "/l", "/olong.lst"}, In(dir));
  EXPECT_EQ(run.status, 0);
  std::string report = dir.Read("long.lst");
  EXPECT_NE(report.find("\n9999 \n%10000 \n"), std::string::npos);
  EXPECT_NE(report.find("Page%1000\n"), std::string::npos);
  EXPECT_NE(report.find("Page999\n"), std::string::npos);
}

TEST(RobustnessTest, InterruptWhileThePrinterSpoolerIsFrozen) {
  TempDir dir;
  std::string program;
  for (int i = 1; i <= 20000; ++i) {
    program += std::to_string(i * 10) + " PRINT \"LINE\"; I" +
               std::to_string(i) + "\n";
  }
  dir.Write("prog.bas", program);

  // The whole report, for comparison: the interrupted one must be a prefix.
  TempDir spool;
  RunOptions full = In(dir);
  full.env = {{"SRCMAP_TEST_LP_OUT", spool.File("full")}};
  ASSERT_EQ(RunSrcmap({"prog", "/r32767"}, full).status, 0);
  const std::string complete = spool.Read("full");

  // The stand-in spooler says when it has started and then reads nothing
  // until it is released: the run fills the pipe and blocks in a write.
  Handshake notify(spool.File("notify"));
  Handshake hold(spool.File("hold"));
  RunOptions frozen = In(dir);
  frozen.env = {{"SRCMAP_TEST_LP_OUT", spool.File("part")},
                {"SRCMAP_TEST_LP_NOTIFY", notify.path()},
                {"SRCMAP_TEST_LP_HOLD", hold.path()}};
  SrcmapProcess process({"prog", "/r32767"}, frozen);
  ASSERT_TRUE(notify.Await("started", kSafetyNetMs));
  ASSERT_TRUE(process.WaitUntilBlocked(kSafetyNetMs));
  // The run ends at once, the spooler still frozen: it is not waited for.
  const double seconds = SecondsToEndAfterInterrupt(process);
  EXPECT_LT(seconds, kInterruptBoundSeconds);
  std::printf("[ measured ] ended %.3f s after the key\n", seconds);
  hold.Send("go");
  RunResult run = process.Wait();
  // The spooler keeps what it was sent; it may still be saving it.
  ASSERT_TRUE(notify.Await("done", kSafetyNetMs));

  EXPECT_EQ(run.status, 130);
  EXPECT_EQ(run.errors, std::string(kBanner) + "Program Aborted..\n");
  const std::string part = spool.Read("part");
  EXPECT_GE(part.size(), 65536u);
  EXPECT_LT(part.size(), complete.size());
  EXPECT_EQ(complete.compare(0, part.size(), part), 0)
      << "the interrupted report is not what the full one starts with";
}

// A spooler that has read the whole report but does not exit: the run waits
// for it until the interrupt key, and then not a moment longer.
TEST(RobustnessTest, InterruptWhileWaitingForAStuckSpooler) {
  TempDir dir;
  dir.Write("prog.bas", "10 GOTO 10\n");
  TempDir spool;
  Handshake notify(spool.File("notify"));
  Handshake hold(spool.File("hold"));
  RunOptions stuck = In(dir);
  stuck.env = {{"SRCMAP_TEST_LP_OUT", spool.File("printed")},
               {"SRCMAP_TEST_LP_NOTIFY", notify.path()},
               {"SRCMAP_TEST_LP_HOLD", hold.path()},
               {"SRCMAP_TEST_LP_HOLD_AT", "end"}};
  SrcmapProcess process({"prog"}, stuck);
  ASSERT_TRUE(notify.Await("done", kSafetyNetMs));
  ASSERT_TRUE(process.WaitUntilBlocked(kSafetyNetMs));
  const double seconds = SecondsToEndAfterInterrupt(process);
  EXPECT_LT(seconds, kInterruptBoundSeconds);
  std::printf("[ measured ] ended %.3f s after the key\n", seconds);
  hold.Send("go");
  RunResult run = process.Wait();
  EXPECT_EQ(run.status, 130);
  EXPECT_EQ(run.errors, std::string(kBanner) + "Program Aborted..\n");
  EXPECT_NE(spool.Read("printed").find("   1 10 GOTO 10\r\n"),
            std::string::npos);
}

// The report goes to a temporary file and replaces nothing that is read:
// an output name that reaches an include through a symbolic link is refused
// before anything is written, the link and the include left as they were.
TEST(RobustnessTest, OutputThroughALinkToAnIncludeIsRefused) {
  const struct {
    const char* label;
    Strings args;
  } cases[] = {
      {"with /I", {"main", "/i", "/olink.lst"}},
      {"without /I", {"main", "/oLINK.LST"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("main.bas", "' $INCLUDE: 'defs.bi'\nX = A\n");
    dir.Write("defs.bi", "A = 1\n");
    ASSERT_EQ(::symlink("defs.bi", dir.File("link.lst").c_str()), 0);
    RunResult run = RunSrcmap(c.args, In(dir));
    EXPECT_EQ(run.status, 1) << c.label;
    EXPECT_EQ(run.errors, std::string(kBanner) +
                              "Output file LINK.LST is the $INCLUDE file "
                              "DEFS.BI; it was not overwritten\n")
        << c.label;
    EXPECT_EQ(dir.Read("defs.bi"), "A = 1\n") << c.label;
    EXPECT_EQ(dir.List(), (Strings{"defs.bi", "link.lst", "main.bas"}))
        << c.label;
    struct stat link;
    ASSERT_EQ(::lstat(dir.File("link.lst").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << c.label;
  }
}

TEST(RobustnessTest, ReplacedReportKeepsItsRights) {
  TempDir dir;
  dir.Write("prog.bas", "X = 1\n");
  dir.Write("Prog.Lst", "old report\n");
  ASSERT_EQ(::chmod(dir.File("Prog.Lst").c_str(), 0604), 0);
  RunResult run = RunSrcmap({"prog", "/oprog.lst"}, In(dir));
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(dir.Read("Prog.Lst").find("   1 X = 1\n"), std::string::npos);
  struct stat info;
  ASSERT_EQ(::stat(dir.File("Prog.Lst").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_EQ(dir.List(), (Strings{"Prog.Lst", "prog.bas"}));
}

// A FIFO named as the output is written directly: no temporary file beside
// it, and it stays a FIFO.
TEST(RobustnessTest, OutputToAFifoIsWrittenDirectly) {
  TempDir dir;
  dir.Write("prog.bas", "X = 1\n");
  // Held open for reading (and writing) here, so the run's open does not
  // wait and the small report fits in the FIFO.
  int fifo = FifoHolding(dir, "report", "");
  ASSERT_GE(fifo, 0);
  RunResult run = RunSrcmap({"prog", "/oREPORT"}, In(dir));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, kBanner);
  ASSERT_EQ(::fcntl(fifo, F_SETFL, O_NONBLOCK), 0);
  std::string report(65536, '\0');
  ssize_t n = ::read(fifo, report.data(), report.size());
  ::close(fifo);
  ASSERT_GT(n, 0);
  report.resize(static_cast<std::size_t>(n));
  EXPECT_NE(report.find("   1 X = 1\n"), std::string::npos) << report;
  EXPECT_NE(report.find("PROG.BAS References"), std::string::npos) << report;
  EXPECT_EQ(dir.List(), (Strings{"prog.bas", "report"}));
  struct stat info;
  ASSERT_EQ(::lstat(dir.File("report").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// With /OCON standard output carries the report alone, byte for byte what
// /O writes to a file; the banner and the progress display go to standard
// error.
TEST(RobustnessTest, ConsoleReportIsTheFileReport) {
  TempDir dir;
  dir.Write("prog.bas", NumberedLines(30));
  for (const char* mode : {"/c", "/k"}) {
    RunResult to_file = RunSrcmap({"prog", mode, "/oprog.lst"}, In(dir));
    RunResult to_console = RunSrcmap({"prog", mode, "/ocon"}, In(dir));
    EXPECT_EQ(to_file.status, 0) << mode;
    EXPECT_EQ(to_console.status, 0) << mode;
    EXPECT_EQ(MaskDates(to_console.screen), MaskDates(dir.Read("prog.lst")))
        << mode;
    EXPECT_EQ(to_console.errors, to_file.errors) << mode;
  }
  EXPECT_EQ(RenderScreen(RunSrcmap({"prog", "/c", "/ocon"}, In(dir)).errors),
            std::string(kBanner) + "PROG.BAS(30)\n");
}

// Run from the directory above it, the bundled example finds its include
// beside itself and gives the same report as when run from inside.
TEST(RobustnessTest, IncludesAreFoundBesideTheIncludingFile) {
  TempDir dir;
  for (const char* name : {"payroll.bas", "payroll.bi"}) {
    dir.Write(std::string("examples/") + name,
              ReadFileBytes(SourceDir() + "/examples/" + name));
  }
  RunOptions inside = In(dir);
  inside.cwd = dir.File("examples");
  RunResult from_inside = RunSrcmap({"payroll", "/i", "/k", "/ocon"}, inside);
  RunResult from_above =
      RunSrcmap({"examples/payroll", "/i", "/k", "/ocon"}, In(dir));
  EXPECT_EQ(from_inside.status, 0);
  EXPECT_EQ(from_above.status, 0);
  EXPECT_EQ(from_above.errors, std::string(kBanner));
  EXPECT_NE(from_inside.screen.find("$INCLUDE"), std::string::npos);
  EXPECT_EQ(MaskDates(from_above.screen), MaskDates(from_inside.screen));
}

// An include that is a FIFO ends the run at once, with /I or without, even
// though nothing will ever be written to it.
TEST(RobustnessTest, IncludeThatIsAFifoIsAFatalError) {
  for (const char* follow : {"/i", "/l"}) {
    TempDir dir;
    dir.Write("main.bas", "X = 1\n' $INCLUDE: 'defs.bi'\nY = 2\n");
    ASSERT_EQ(::mkfifo(dir.File("defs.bi").c_str(), 0600), 0);
    SrcmapProcess process({"main", follow, "/omain.lst"}, In(dir));
    ASSERT_TRUE(process.WaitForExit(kSafetyNetMs)) << follow;
    RunResult run = process.Wait();
    EXPECT_EQ(run.status, 1) << follow;
    EXPECT_EQ(run.errors, std::string(kBanner) +
                              "Cannot read $INCLUDE file DEFS.BI: Is a FIFO\n")
        << follow;
    EXPECT_EQ(dir.List(), (Strings{"defs.bi", "main.bas"})) << follow;
  }
}

// The interrupt key ends the run within a fraction of a second wherever it
// is: each case waits until the run is busy at the place named (blocked in
// a write of what it produces there, to a pipe the test stops reading) and
// then measures the time from the key to the end of the run.
TEST(RobustnessTest, InterruptEndsTheRunAtOnceWhereverItIs) {
  const std::string long_line(8 << 20, 'A');
  std::string repeated_names = "A";
  for (int i = 0; i < (4 << 20); ++i) repeated_names += " B";
  std::string one_name_everywhere;
  for (int i = 0; i < (2 << 20); ++i) one_name_everywhere += "X\n";
  const struct {
    const char* label;
    const std::string& source;
    Strings args;
    std::string busy;  // on standard output once the run is there
  } cases[] = {
      {"listing a long line", long_line, {"prog", "/l", "/ocon"}, "   1 AAAA"},
      {"scanning a long line",
       repeated_names,
       {"prog", "/c", "/r1", "/onul"},
       "Maximum References Reached\n"},
      {"writing the cross reference",
       one_name_everywhere,
       {"prog", "/c", "/ocon"},
       "PROG.BAS References"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("prog.bas", c.source + "\n");
    SrcmapProcess process(c.args, In(dir));
    ASSERT_TRUE(process.WaitForScreen(c.busy, kSafetyNetMs)) << c.label;
    ASSERT_TRUE(process.WaitUntilBlocked(kSafetyNetMs)) << c.label;
    const double seconds = SecondsToEndAfterInterrupt(process);
    RunResult run = process.Wait();
    EXPECT_EQ(run.status, 130) << c.label;
    EXPECT_LT(seconds, kInterruptBoundSeconds) << c.label;
    std::printf("[ measured ] %s: ended %.3f s after the key\n", c.label,
                seconds);
  }
}

// A pipe whose reader went away ends the run at once and quietly, with
// status 141 as if SIGPIPE had ended it, whether SIGPIPE came in ignored or
// not: nothing follows on the screen what it showed before. The source is a
// FIFO that never ends, so a run that went on would wait for ever.
TEST(RobustnessTest, ClosedPipeEndsTheRunQuietly) {
  const struct {
    const char* label;
    Strings args;
    bool ignore_broken_pipes;
    bool stdout_closed;  // else the screen, standard error, is the pipe
    const char* errors;
  } cases[] = {
      {"report to a closed pipe, SIGPIPE ignored",
       {"prog", "/r32767", "/ocon"},
       true,
       true,
       "Tarnwick, BASIC Cross Reference Utility  Version 1.22\n"},
      {"report to a closed pipe",
       {"prog", "/r32767", "/ocon"},
       false,
       true,
       "Tarnwick, BASIC Cross Reference Utility  Version 1.22\n"},
      {"screen to a closed pipe", {"prog", "/c", "/onul"}, true, false, ""},
      {"--help to a closed pipe, SIGPIPE ignored", {"--help"}, true, true, ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // More report than the output buffers before its first write, from a
    // source that the FIFO holds whole.
    const std::string source = NumberedLines(3000);
    ASSERT_LT(source.size(), 65536u);
    int fifo = FifoHolding(dir, "prog.bas", source);
    ASSERT_GE(fifo, 0) << c.label;
    RunOptions options = In(dir);
    options.stdout_closed = c.stdout_closed;
    options.stderr_closed = !c.stdout_closed;
    options.ignore_broken_pipes = c.ignore_broken_pipes;
    SrcmapProcess process(c.args, options);
    EXPECT_TRUE(process.WaitForExit(kSafetyNetMs)) << c.label;
    RunResult run = process.Wait();
    ::close(fifo);
    EXPECT_EQ(run.status, 141) << c.label;
    EXPECT_EQ(run.errors, c.errors) << c.label;
    EXPECT_EQ(dir.List(), Strings{"prog.bas"}) << c.label;
  }
}

// `srcmap big /i /r32767 /ocon | head -1`: the reader takes one line of a
// report far larger than a pipe holds and goes away. The run ends quietly
// with status 141: the screen shows the banner and nothing after it.
TEST(RobustnessTest, ReaderThatLeavesAfterOneLineEndsTheRunQuietly) {
  for (const char* mode : {"/i", "/c"}) {
    TempDir dir;
    dir.Write("big.bas", NumberedLines(20000));
    SrcmapProcess process({"big", mode, "/r32767", "/ocon"}, In(dir));
    ASSERT_TRUE(process.CloseOutputAfterFirstLine(kSafetyNetMs)) << mode;
    ASSERT_TRUE(process.WaitForExit(kSafetyNetMs)) << mode;
    RunResult run = process.Wait();
    EXPECT_EQ(run.status, 141) << mode;
    // With /C the whole source is read, and counted, before the report.
    EXPECT_EQ(RenderScreen(run.errors),
              mode == std::string("/c")
                  ? std::string(kBanner) + "BIG.BAS(20000)\n"
                  : std::string(kBanner))
        << mode;
    EXPECT_EQ(MaskDates(run.screen),
              "MM-DD-YYYY               BASIC Cross Reference of BIG.BAS    "
              "          Page  1\n")
        << mode;
    EXPECT_EQ(dir.List(), Strings{"big.bas"}) << mode;
  }
}

// A spooler that quits without reading a report larger than a pipe holds is
// reported with its own exit status, not as a broken pipe.
TEST(RobustnessTest, SpoolerThatQuitsEarlyIsReportedWithItsStatus) {
  TempDir dir;
  dir.Write("prog.bas", NumberedLines(3000, 60));
  RunOptions options = In(dir);
  options.env = {{"SRCMAP_TEST_LP_QUIT", "1"}, {"SRCMAP_TEST_LP_EXIT", "3"}};
  RunResult run = RunSrcmap({"prog"}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors,
            std::string(kBanner) +
                "Printer not available: the print spooler lp failed (exit "
                "status 3); use /OFile to write the report to a file\n");
}

// A comment holding a million $INCLUDE words, none followed by a name, is
// scanned in one pass: far within the bound, where a search of the rest of
// the line for every word takes minutes.
TEST(RobustnessTest, ManyIncludeWordsInOneComment) {
  TempDir dir;
  std::string line = "'";
  for (int i = 0; i < 1000000; ++i) line += " $INCLUDE";
  dir.Write("prog.bas", line + "\n");
  auto start = std::chrono::steady_clock::now();
  RunResult run = RunSrcmap({"prog", "/c", "/i", "/onul"}, In(dir));
  const double seconds = SecondsSince(start);
  EXPECT_EQ(run.status, 0);
  EXPECT_LT(seconds, 10.0);
  std::printf("[ measured ] %.3f s for the comment\n", seconds);
}

}  // namespace
}  // namespace srcmap::testing
