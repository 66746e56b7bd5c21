// Runs of the real binary whose results depend on timing or on the screen
// as a terminal shows it; fixed inputs and outputs live in tests/golden.
#include "cli/run_driver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/test_support.h"

namespace srcmap {
namespace {

using testing::RenderScreen;
using testing::RunOptions;
using testing::RunSrcmap;
using testing::SrcmapProcess;
using testing::TempDir;

constexpr char kBanner[] =
    "Tarnwick, BASIC Cross Reference Utility  Version 1.22\n";

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += std::to_string(i * 10) + " PRINT " + std::to_string(i) + "\n";
  }
  return text;
}

// Makes prog.bas a FIFO holding `lines` numbered lines and returns its
// descriptor, or -1. Opened for reading and writing, the FIFO always has a
// writer, so the run's open does not wait and its reads block once the
// text runs out.
int SourceFifo(const TempDir& dir, int lines) {
  if (::mkfifo(dir.File("prog.bas").c_str(), 0600) != 0) return -1;
  int fifo = ::open(dir.File("prog.bas").c_str(), O_RDWR);
  std::string text = NumberedLines(lines);
  if (fifo >= 0 && ::write(fifo, text.data(), text.size()) !=
                       static_cast<ssize_t>(text.size())) {
    ::close(fifo);
    return -1;
  }
  return fifo;
}

TEST(ProgressDisplayTest, CountOverwritesItselfEveryTenLines) {
  TempDir dir;
  dir.Write("prog.bas", NumberedLines(25));
  RunOptions options;
  options.cwd = dir.path();
  testing::RunResult run = RunSrcmap({"prog", "/C", "/ONUL"}, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, std::string(kBanner) + "PROG.BAS(10)\b\b\b20)\b\b\b\n");
  EXPECT_EQ(RenderScreen(run.errors), std::string(kBanner) + "PROG.BAS(20)\n");
}

TEST(ProgressDisplayTest, CountBeyondThirtyThousandLines) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 32780; ++i) text += "\n";
  dir.Write("big.bas", text);
  RunOptions options;
  options.cwd = dir.path();
  testing::RunResult run = RunSrcmap({"big", "/C", "/ONUL"}, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(RenderScreen(run.errors),
            std::string(kBanner) + "BIG.BAS(32780)\n");
}

// A FIFO as the source: the run waits in a read for the next line, and the
// interrupt key must end it there.
TEST(InterruptTest, BlockedReadEndsWithAbortMessage) {
  TempDir dir;
  int fifo = SourceFifo(dir, 15);
  ASSERT_GE(fifo, 0);

  RunOptions options;
  options.cwd = dir.path();
  SrcmapProcess process({"prog", "/oout.lst"}, options);
  ASSERT_TRUE(process.WaitForScreen(kBanner, 10000));
  // The fifteen lines are listed once the run has read them all and sleeps
  // in its read of the next.
  ASSERT_TRUE(testing::WaitUntilDrained(fifo, 10000));
  ASSERT_TRUE(process.WaitUntilBlocked(10000));
  process.Signal(SIGINT);
  testing::RunResult run = process.Wait();
  ::close(fifo);

  EXPECT_EQ(run.status, 130);
  EXPECT_EQ(run.errors, std::string(kBanner) + "Program Aborted..\n");
  // What was listed is put in place under the name as typed; no temporary
  // file is left.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"out.lst", "prog.bas"}));
  std::string report = dir.Read("out.lst");
  EXPECT_NE(report.find("  15 150 PRINT 15\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("References"), std::string::npos);
  EXPECT_EQ(report.find('\f'), std::string::npos);
  EXPECT_EQ(report.find('\x1b'), std::string::npos);
}

TEST(InterruptTest, OpenProgressLineEndsBeforeTheMessage) {
  TempDir dir;
  int fifo = SourceFifo(dir, 12);
  ASSERT_GE(fifo, 0);

  RunOptions options;
  options.cwd = dir.path();
  SrcmapProcess process({"prog", "/c", "/onul"}, options);
  ASSERT_TRUE(process.WaitForScreen("PROG.BAS(10)", 10000));
  ASSERT_TRUE(testing::WaitUntilDrained(fifo, 10000));
  ASSERT_TRUE(process.WaitUntilBlocked(10000));
  process.Signal(SIGINT);
  testing::RunResult run = process.Wait();
  ::close(fifo);

  EXPECT_EQ(run.status, 130);
  EXPECT_EQ(RenderScreen(run.errors),
            std::string(kBanner) + "PROG.BAS(10)\nProgram Aborted..\n");
}

}  // namespace
}  // namespace srcmap
