// Runs of the real binary under conditions a golden case cannot set up:
// resource limits, access rights, very long inputs, a slow print spooler.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"
#include "testing/test_support.h"

namespace srcmap::testing {
namespace {

constexpr char kBanner[] =
    "Tarnwick, BASIC Cross Reference Utility  Version 1.22\n";

// How long a handshake may take before the test gives up: generous, since
// a loaded machine may be slow, and never reached when all is well.
constexpr int kSafetyNetMs = 30000;

RunOptions In(const TempDir& dir) {
  RunOptions options;
  options.cwd = dir.path();
  return options;
}

TEST(RobustnessTest, SelfInclusionEndsAtTheOpenFileLimit) {
  TempDir dir;
  dir.Write("self.bas", "' $INCLUDE: 'SELF.BAS'\nX = 1\n");
  RunOptions options = In(dir);
  options.open_files_limit = 40;
  RunResult run = RunSrcmap({"self", "/i", "/oself.lst"}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.screen, std::string(kBanner) +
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
  EXPECT_EQ(run.screen, std::string(kBanner) +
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
  process.Signal(SIGINT);
  hold.Send("go");
  RunResult run = process.Wait();
  // The spooler keeps what it was sent; it may still be saving it.
  ASSERT_TRUE(notify.Await("done", kSafetyNetMs));

  EXPECT_EQ(run.status, 130);
  EXPECT_EQ(run.screen, std::string(kBanner) + "Program Aborted..\n");
  const std::string part = spool.Read("part");
  EXPECT_GE(part.size(), 65536u);
  EXPECT_LT(part.size(), complete.size());
  EXPECT_EQ(complete.compare(0, part.size(), part), 0)
      << "the interrupted report is not what the full one starts with";
}

}  // namespace
}  // namespace srcmap::testing
