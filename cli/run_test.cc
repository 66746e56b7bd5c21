// The run core in-process: what it shows on the screen, what it leaves in
// the report sink and the outcome it returns. The names are taken from a
// temporary directory given to the run.
#include "cli/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"
#include "platform/interrupt.h"
#include "testing/string_sink.h"
#include "testing/test_support.h"

namespace srcmap {
namespace {

using testing::StringSink;
using testing::TempDir;

constexpr Date kDate{2024, 3, 7};

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += std::to_string(i * 10) + " PRINT " + std::to_string(i) + "\n";
  }
  return text;
}

// One run over `dir`/prog.bas, its screen kept in a file of `dir`.
struct RunOutcome {
  Status status;
  LineNumber lines = 0;
  int names = 0;
  std::string screen;
  std::string report;
  bool opened = false;
  bool closed = false;
};

RunOutcome RunOn(const TempDir& dir, Settings settings) {
  settings.SrcName = "PROG.BAS";
  settings.OutName = "PROG.LST";
  RunOutcome outcome;
  int fd = ::open(dir.File("screen").c_str(),
                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0);
  {
    // As in the program, the run goes under a guard of the interrupt key,
    // which starts it with no interrupt pending whatever ran before.
    InterruptGuard interrupt_guard;
    Console screen(fd);
    StringSink sink;
    Run run(settings, RunContext{screen, sink, kDate, dir.path()});
    outcome.status = run.ProduceReport();
    if (!outcome.status.ok()) run.AbortReport();
    outcome.lines = run.line_no();
    outcome.names = run.symbols().NodeCount();
    outcome.report = sink.bytes();
    outcome.opened = sink.out_name() == "PROG.LST";
    outcome.closed = sink.closed();
  }
  ::close(fd);
  outcome.screen = dir.Read("screen");
  return outcome;
}

TEST(BaseNameTest, DropsDriveAndDirectories) {
  EXPECT_EQ(BaseName("C:\\WORK\\PROG.BAS"), "PROG.BAS");
  EXPECT_EQ(BaseName("../SRC/PROG.BAS"), "PROG.BAS");
  EXPECT_EQ(BaseName("A:PROG.BAS"), "PROG.BAS");
  EXPECT_EQ(BaseName("PROG.BAS"), "PROG.BAS");
}

// What the reading and the scanning show on the screen go through the
// progress display: with /C a message on a line of its own reopens it, the
// table-full message stands where the cursor is.
TEST(RunTest, ScreenDuringTheRun) {
  TempDir dir;
  const std::string missing = "NONE.BI";
  const struct {
    const char* label;
    std::string source;
    bool cref_only;
    int max_refs;
    std::string screen;
  } cases[] = {
      {"no progress without /C", NumberedLines(25), false, 1000, ""},
      {"count every ten lines", NumberedLines(25), true, 1000,
       "PROG.BAS(10)\b\b\b20)\b\b\b"},
      {"missing include without /C", "'$INCLUDE: '" + missing + "'\n", false,
       1000, "$INCLUDE: '" + missing + "' Not Found\n"},
      {"missing include reopens the display", "'$INCLUDE: '" + missing + "'\n",
       true, 1000,
       "PROG.BAS(\n$INCLUDE: '" + missing + "' Not Found\nPROG.BAS("},
      {"full table inside the display", "A = B + C\n", true, 2,
       "PROG.BAS(Maximum References Reached\n"},
  };
  for (const auto& c : cases) {
    dir.Write("prog.bas", c.source);
    Settings settings;
    settings.CrefOnly = c.cref_only;
    settings.MaxRefs = c.max_refs;
    RunOutcome outcome = RunOn(dir, settings);
    EXPECT_TRUE(outcome.status.ok())
        << c.label << ": " << outcome.status.message();
    EXPECT_EQ(outcome.screen, c.screen) << c.label;
  }
}

TEST(RunTest, Outcomes) {
  TempDir dir;
  dir.Write("defs.bi", "A\nB\n");
  const struct {
    const char* label;
    const char* source;  // nullptr: no source file
    bool include_on;
    bool list_only;
    Status::Code code;
    LineNumber lines;
    int names;
    bool opened;
    bool closed;
  } cases[] = {
      {"report written", "10 GOTO 10\nX = 1\n", false, false, Status::Code::kOk,
       2, 2, true, true},
      {"nothing recorded with /L", "10 GOTO 10\nX = 1\n", false, true,
       Status::Code::kOk, 2, 0, true, true},
      {"source not found", nullptr, false, false, Status::Code::kNotFound, 0, 0,
       false, false},
      {"include of a directory ends the run", "X\n'$INCLUDE: '.'\nY\n", false,
       false, Status::Code::kFailed, 2, 1, true, false},
      {"include found in the run's directory", "X\n'$INCLUDE: 'defs.bi'\nY\n",
       true, false, Status::Code::kOk, 5, 4, true, true},
      {"include opened and closed unread without /I",
       "X\n'$INCLUDE: 'defs.bi'\nY\n", false, false, Status::Code::kOk, 3, 2,
       true, true},
  };
  for (const auto& c : cases) {
    ::unlink(dir.File("prog.bas").c_str());
    if (c.source != nullptr) dir.Write("prog.bas", c.source);
    Settings settings;
    settings.IncludeOn = c.include_on;
    settings.ListOnly = c.list_only;
    RunOutcome outcome = RunOn(dir, settings);
    EXPECT_EQ(outcome.status.code(), c.code) << c.label;
    EXPECT_EQ(outcome.lines, c.lines) << c.label;
    EXPECT_EQ(outcome.names, c.names) << c.label;
    EXPECT_EQ(outcome.opened, c.opened) << c.label;
    EXPECT_EQ(outcome.closed, c.closed) << c.label;
  }
}

// The report of a short program, as the run core writes it.
TEST(RunTest, ListingThenCrossReference) {
  TempDir dir;
  dir.Write("prog.bas", "10 GOTO 10\n");
  Settings settings;
  settings.PageSize = 60;
  RunOutcome outcome = RunOn(dir, settings);
  ASSERT_TRUE(outcome.status.ok()) << outcome.status.message();
  const std::string title = "03-07-2024" + std::string(14, ' ') +
                            "BASIC Cross Reference of PROG.BAS" +
                            std::string(14, ' ') + "Page  ";
  EXPECT_EQ(outcome.report, title + "1\n\n   1 10 GOTO 10\n" + title +
                                "2\nPROG.BAS References\n\n10" +
                                std::string(17, ' ') + "   1    1 \n");
}

}  // namespace
}  // namespace srcmap

namespace srcmap {
namespace {

TEST(DefaultHtmlNameTest, ReplacesTheExtension) {
  static const struct {
    const char* source_file;
    const char* html;
  } cases[] = {
      {"prog.bas", "prog.html"},     {"Prog.Bas", "Prog.html"},
      {"PROG.BAS", "PROG.html"},     {"prog.", "prog.html"},
      {"my.prog.bas", "my.prog.html"}, {"prog", "prog.html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultHtmlName(c.source_file), c.html) << c.source_file;
  }
}

}  // namespace
}  // namespace srcmap
