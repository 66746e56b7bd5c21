// Runs of the real binary under conditions a golden case cannot set up:
// resource limits, access rights, very long inputs, a slow print spooler,
// symbolic links, FIFOs, closed pipes and the interrupt key at awkward
// moments.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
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
      {"writing one HTML entry",
       one_name_everywhere,
       {"prog", "/h", "/c", "/ocon"},
       "<span class=\"name\">X</span> 1 2 3 "},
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

// An interrupted HTML report leaves no document cut off: the report it
// would have replaced keeps its old content, and a new one is not made.
TEST(RobustnessTest, InterruptedHtmlReportLeavesTheOldOne) {
  for (const bool old_report : {true, false}) {
    TempDir dir;
    if (old_report) dir.Write("prog.html", "the old report\n");
    int fifo = FifoHolding(dir, "prog.bas", NumberedLines(50));
    ASSERT_GE(fifo, 0);
    SrcmapProcess process({"prog", "/h", "/i", "/k"}, In(dir));
    ASSERT_TRUE(process.WaitUntilBlocked(kSafetyNetMs)) << old_report;
    process.Signal(SIGINT);
    ASSERT_TRUE(process.WaitForExit(kSafetyNetMs)) << old_report;
    RunResult run = process.Wait();
    ::close(fifo);
    EXPECT_EQ(run.status, 130) << old_report;
    EXPECT_EQ(run.screen, "") << old_report;
    EXPECT_EQ(run.errors, std::string(kBanner) + "Program Aborted..\n")
        << old_report;
    if (old_report) {
      EXPECT_EQ(dir.List(), (Strings{"prog.bas", "prog.html"}));
      EXPECT_EQ(dir.Read("prog.html"), "the old report\n");
    } else {
      EXPECT_EQ(dir.List(), Strings{"prog.bas"});
    }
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

// A tags file, TAGS file or JSON document of a run that the interrupt key
// stopped would lack part of the program without a word: none is left, and
// an older one keeps its content. The source is a FIFO that never ends, so
// the run is still reading when the key comes.
TEST(RobustnessTest, InterruptLeavesNoEditorOutput) {
  const struct {
    const char* option;
    const char* file;
  } cases[] = {
      {"/G", "tags"},
      {"/E", "TAGS"},
      {"/J", "prog.json"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write(c.file, "from an earlier run\n");
    int fifo = FifoHolding(dir, "prog.bas", NumberedLines(100));
    ASSERT_GE(fifo, 0) << c.option;
    SrcmapProcess process({"prog", c.option}, In(dir));
    ASSERT_TRUE(process.WaitForScreen(kBanner, kSafetyNetMs)) << c.option;
    ASSERT_TRUE(process.WaitUntilBlocked(kSafetyNetMs)) << c.option;
    SecondsToEndAfterInterrupt(process);
    RunResult run = process.Wait();
    ::close(fifo);
    EXPECT_EQ(run.status, 130) << c.option;
    EXPECT_EQ(run.errors, std::string(kBanner) + "Program Aborted..\n")
        << c.option;
    EXPECT_EQ(run.screen, "") << c.option;
    EXPECT_EQ(dir.Read(c.file), "from an earlier run\n") << c.option;
    Strings files{c.file, "prog.bas"};
    std::sort(files.begin(), files.end());
    EXPECT_EQ(dir.List(), files) << c.option;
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

// Starts a run on a FIFO holding `source` (kept open for writing, so the run
// waits for more once it has read it all) and returns when the run is
// blocked in that wait. `*fifo` is the writing end, for the test to close.
void StartStalled(const TempDir& dir, const std::string& source,
                  const Strings& args, std::unique_ptr<SrcmapProcess>* process,
                  int* fifo) {
  *fifo = FifoHolding(dir, "prog.bas", source);
  ASSERT_GE(*fifo, 0);
  *process = std::make_unique<SrcmapProcess>(args, In(dir));
  ASSERT_TRUE((*process)->WaitForIo(
      "rchar", static_cast<long long>(source.size()), kSafetyNetMs));
  ASSERT_TRUE((*process)->WaitUntilBlocked(kSafetyNetMs));
}

// A device as the main source is refused before anything is read from it:
// /dev/zero would never end its first line, and would fill the memory.
TEST(RobustnessTest, DeviceAsTheSourceIsAFatalError) {
  const struct {
    const char* device;
    const char* link;  // the source's name, a link to the device
    Strings args;
    const char* message;
  } cases[] = {
      {"/dev/zero",
       "Zero.Bas",
       {"zero", "/oprog.lst"},
       "Cannot read source file ZERO.BAS: Is a device\n"},
      {"/dev/null",
       "Null.Bas",
       {"null", "/c", "/oprog.lst"},
       "Cannot read source file NULL.BAS: Is a device\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("prog.lst", "old report\n");
    ASSERT_EQ(::symlink(c.device, dir.File(c.link).c_str()), 0);
    SrcmapProcess process(c.args, In(dir));
    ASSERT_TRUE(process.WaitForExit(kSafetyNetMs)) << c.device;
    RunResult run = process.Wait();
    EXPECT_EQ(run.status, 1) << c.device;
    EXPECT_EQ(run.errors, std::string(kBanner) + c.message) << c.device;
    EXPECT_EQ(dir.List(), (Strings{c.link, "prog.lst"})) << c.device;
    EXPECT_EQ(dir.Read("prog.lst"), "old report\n") << c.device;
  }
}

// A stop signal while the run waits for its source ends it with status 128
// + the signal: the report it would have replaced keeps its old content,
// and nothing else is left beside it.
TEST(RobustnessTest, StopSignalsLeaveOnlyTheOldReport) {
  const struct {
    const char* label;
    int signal;
    Strings args;
    const char* report;
  } cases[] = {
      {"SIGTERM", SIGTERM, {"prog", "/r32767", "/oprog.lst"}, "prog.lst"},
      {"SIGHUP", SIGHUP, {"prog", "/r32767", "/oprog.lst"}, "prog.lst"},
      {"SIGQUIT", SIGQUIT, {"prog", "/k", "/r32767", "/oprog.lst"}, "prog.lst"},
      {"SIGTERM, HTML", SIGTERM, {"prog", "/h", "/r32767"}, "prog.html"},
      {"SIGHUP with the key",
       SIGHUP,
       {"prog", "/r32767", "/oprog.lst"},
       "prog.lst"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write(c.report, "old report\n");
    std::unique_ptr<SrcmapProcess> process;
    int fifo = -1;
    // More than the report holds back before its first write.
    StartStalled(dir, NumberedLines(3000), c.args, &process, &fifo);
    ASSERT_TRUE(process) << c.label;
    if (std::string(c.label).ends_with("with the key")) {
      // Both come while the run is stopped: the key alone would put the
      // report in place, the stop signal drops it whatever the order.
      ::kill(process->pid(), SIGSTOP);
      process->Signal(SIGINT);
      process->Signal(c.signal);
      ::kill(process->pid(), SIGCONT);
    } else {
      process->Signal(c.signal);
    }
    RunResult run = process->Wait();
    ::close(fifo);
    EXPECT_EQ(run.status, 128 + c.signal) << c.label;
    EXPECT_FALSE(run.killed) << c.label << ": it did not clean up itself";
    EXPECT_EQ(run.errors, kBanner) << c.label;
    EXPECT_EQ(dir.List(), (Strings{"prog.bas", c.report})) << c.label;
    EXPECT_EQ(dir.Read(c.report), "old report\n") << c.label;
  }
}

// Reports in a directory where this user may make no file, run as an
// unprivileged user: decided when the report is opened, not after the run.
// An existing report that may be written is written in place (the same
// file, its owner and rights kept) once it is complete, and keeps its old
// content when the run fails; a new report there is refused with a line
// that names the directory.
TEST(RobustnessTest, ReportsInDirectoriesThatTakeNoNewFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  constexpr uid_t kNobody = 65534;
  const std::string good = "X = 1\n";
  const std::string failing = "X = 1\nREM $INCLUDE: 'sub'\n";
  const struct {
    const char* label;
    mode_t dir_mode;
    bool old_report;
    uid_t owner;  // of the old report
    mode_t mode;  // of the old report
    const std::string& source;
    int status;
    const char* message;  // after the banner
    bool replaced;        // the report holds the new content
  } cases[] = {
      {"read-only directory, own report", 0555, true, kNobody, 0640, good, 0,
       "", true},
      {"read-only directory, another's writable report", 0555, true, 0, 0666,
       good, 0, "", true},
      {"sticky directory, another's writable report", 01777, true, 0, 0666,
       good, 0, "", true},
      {"read-only directory, the run fails", 0555, true, kNobody, 0640, failing,
       1, "Cannot read $INCLUDE file SUB: Is a directory\n", false},
      {"read-only directory, a new report", 0555, false, 0, 0, good, 1,
       "Cannot open output file OUT/PROG.LST: cannot create a file in out "
       "(Permission denied)\n",
       false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    dir.Write("prog.bas", c.source);
    ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.File("scratch").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(dir.File("scratch").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(dir.File("out").c_str(), 0755), 0);
    const std::string report = dir.File("out/prog.lst");
    struct stat before {};
    if (c.old_report) {
      dir.Write("out/prog.lst", "old report\n");
      ASSERT_EQ(::chown(report.c_str(), c.owner, c.owner), 0);
      ASSERT_EQ(::chmod(report.c_str(), c.mode), 0);
      ASSERT_EQ(::stat(report.c_str(), &before), 0);
    }
    ASSERT_EQ(::chmod(dir.File("out").c_str(), c.dir_mode), 0);
    RunOptions options = In(dir);
    options.as_nobody = true;
    options.env = {{"TMPDIR", dir.File("scratch")}};
    RunResult run = RunSrcmap({"prog", "/i", "/oout/prog.lst"}, options);
    EXPECT_EQ(run.status, c.status) << c.label;
    EXPECT_EQ(run.errors, std::string(kBanner) + c.message) << c.label;
    EXPECT_EQ(dir.List(), (Strings{"out", "prog.bas", "scratch", "sub"}))
        << c.label;
    ASSERT_EQ(::chmod(dir.File("out").c_str(), 0755), 0);
    EXPECT_EQ(TempDir::Entries(dir.File("scratch")), Strings{}) << c.label;
    if (!c.old_report) {
      EXPECT_EQ(TempDir::Entries(dir.File("out")), Strings{}) << c.label;
      continue;
    }
    EXPECT_EQ(TempDir::Entries(dir.File("out")), Strings{"prog.lst"})
        << c.label;
    const std::string content = dir.Read("out/prog.lst");
    if (c.replaced) {
      EXPECT_NE(content.find("   1 X = 1\n"), std::string::npos) << c.label;
    } else {
      EXPECT_EQ(content, "old report\n") << c.label;
    }
    struct stat after {};
    ASSERT_EQ(::stat(report.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.label;
    EXPECT_EQ(after.st_uid, c.owner) << c.label;
    EXPECT_EQ(after.st_mode & 07777, c.mode) << c.label;
  }
}

// Killed outright, the run leaves no temporary file: it has no name until
// the report is complete.
TEST(RobustnessTest, KilledRunLeavesNoTemporaryFile) {
  for (bool replacing : {true, false}) {
    TempDir dir;
    if (!UnnamedFilesWork(dir.path())) {
      GTEST_SKIP() << "this file system makes no unnamed files";
    }
    if (replacing) dir.Write("prog.lst", "old report\n");
    std::unique_ptr<SrcmapProcess> process;
    int fifo = -1;
    StartStalled(dir, NumberedLines(3000), {"prog", "/r32767", "/oprog.lst"},
                 &process, &fifo);
    ASSERT_TRUE(process) << replacing;
    process->Signal(SIGKILL);
    RunResult run = process->Wait();
    ::close(fifo);
    EXPECT_EQ(run.status, 128 + SIGKILL);
    EXPECT_TRUE(run.killed);
    if (replacing) {
      EXPECT_EQ(dir.List(), (Strings{"prog.bas", "prog.lst"}));
      EXPECT_EQ(dir.Read("prog.lst"), "old report\n");
    } else {
      EXPECT_EQ(dir.List(), (Strings{"prog.bas"}));
    }
  }
}

// The key is noticed while the run is busy with reads that never block:
// the read of one line of gigabytes, and the cross reference of one name
// with millions of references written to a file. Each case waits until the
// run has read (or written) that far into the work, well short of its end.
TEST(RobustnessTest, InterruptEndsBusyWorkOnRegularFilesAtOnce) {
  std::string one_name;
  for (int i = 0; i < 10000000; ++i) one_name += "X\n";
  const struct {
    const char* label;
    long long sparse_size;  // a source of NUL bytes, one line, no disk used
    const std::string* source;
    Strings args;
    long long read_first;     // bytes read before the case is under way
    long long written_first;  // then bytes written
  } cases[] = {
      {"reading a long line",
       4LL << 30,
       nullptr,
       {"prog", "/l", "/onul"},
       32 << 20,
       0},
      {"writing one name's references to a file",
       0,
       &one_name,
       {"prog", "/c", "/oprog.lst"},
       static_cast<long long>(one_name.size()),
       8 << 20},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.source != nullptr) {
      dir.Write("prog.bas", *c.source);
    } else {
      int fd = ::open(dir.File("prog.bas").c_str(), O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(fd, 0);
      const bool sparse = ::ftruncate(fd, c.sparse_size) == 0;
      ::close(fd);
      if (!sparse) GTEST_SKIP() << "no room for a sparse file";
    }
    SrcmapProcess process(c.args, In(dir));
    ASSERT_TRUE(process.WaitForIo("rchar", c.read_first, kSafetyNetMs))
        << c.label;
    const long long written = IoCounter(process.pid(), "wchar");
    ASSERT_TRUE(
        process.WaitForIo("wchar", written + c.written_first, kSafetyNetMs))
        << c.label;
    const double seconds = SecondsToEndAfterInterrupt(process);
    RunResult run = process.Wait();
    EXPECT_EQ(run.status, 130) << c.label;
    EXPECT_NE(run.errors.find("Program Aborted..\n"), std::string::npos)
        << c.label;
    EXPECT_LT(seconds, kInterruptBoundSeconds) << c.label;
    std::printf("[ measured ] %s: ended %.3f s after the key\n", c.label,
                seconds);
  }
}

}  // namespace
}  // namespace srcmap::testing
