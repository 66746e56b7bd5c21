// Runs of the real binary under conditions a golden case cannot set up:
// resource limits, access rights, very long inputs, a slow print spooler.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "testing/test_support.h"

namespace srcmap::testing {
namespace {

constexpr char kBanner[] =
    "Tarnwick, BASIC Cross Reference Utility  Version 1.22\n";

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
  // The listing so far is kept: one line of every file opened.
  EXPECT_NE(dir.Read("SELF.LST").find("' $INCLUDE: 'SELF.BAS'"),
            std::string::npos);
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
  std::string report = dir.Read("LONG.LST");
  EXPECT_NE(report.find("\n9999 \n%10000 \n"), std::string::npos);
  EXPECT_NE(report.find("Page%1000\n"), std::string::npos);
  EXPECT_NE(report.find("Page999\n"), std::string::npos);
}

TEST(RobustnessTest, InterruptWhileThePrinterSpoolerIsSlow) {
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

  RunOptions slow = In(dir);
  slow.env = {{"SRCMAP_TEST_LP_OUT", spool.File("part")},
              {"SRCMAP_TEST_LP_DELAY", "2"}};
  SrcmapProcess process({"prog", "/r32767"}, slow);
  ASSERT_TRUE(process.WaitForScreen(kBanner, 10000));
  // The spooler reads nothing for two seconds: the run fills the pipe and
  // waits in a write.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  process.Signal(SIGINT);
  RunResult run = process.Wait();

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
