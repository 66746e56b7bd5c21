/*
 * Runs Console and ProgressDisplay against real descriptors and compares the exact bytes that
 * arrive, backspaces included. Small outputs go through a pipe that is drained between steps,
 * which separates text written at once from text still waiting in the console's buffer. Large
 * outputs go to a temporary file that is read back while the console is alive and again after its
 * destructor has flushed. The console never closes its descriptor, so each test or its pipe object
 * does that, after the console is gone wherever text may still wait.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "testing/test_support.h"

namespace srcmap {
namespace {

// A pipe whose read end never blocks, to see what has been written so far.
class ScreenPipe {
 public:
  ScreenPipe() {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    // The write end stays open in this same object, so a blocking read of an empty pipe would
    // never see end of file and would hang Take.
    fcntl(read_fd_, F_SETFL, O_NONBLOCK);
  }
  ~ScreenPipe() {
    close(read_fd_);
    close(write_fd_);
  }
  int write_fd() const { return write_fd_; }
  // Everything written since the last call.
  std::string Take() {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    // Once the pipe is empty, read returns -1 instead of waiting, and that ends the loop.
    while ((n = read(read_fd_, buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

TEST(ConsoleTest, MessagesAreWrittenAtOnce) {
  // Declared before the console so that it is destroyed after it: the console's destructor still
  // flushes to this descriptor.
  ScreenPipe screen;
  Console console(screen.write_fd());
  console.Write("PROG.BAS(");
  EXPECT_EQ(screen.Take(), "PROG.BAS(");
  console.Write("40)");
  console.Backspace(3);
  EXPECT_EQ(screen.Take(), "40)\b\b\b");
  console.WriteLine("done");
  EXPECT_EQ(screen.Take(), "done\n");
  EXPECT_TRUE(console.Flush().ok());
}

TEST(ConsoleTest, EndOpenLineOnlyEndsAnOpenLine) {
  static const struct {
    const char* label;
    const char* before;  // written with Write
    const char* after;   // what EndOpenLine adds
  } cases[] = {
      {"nothing written", "", ""},
      {"progress display open", "PROG.BAS(", "\n"},
      {"after backspaces", "PROG.BAS(40)\b\b\b", "\n"},
      {"line already ended", "Banner\n", ""},
  };
  for (const auto& c : cases) {
    ScreenPipe screen;
    Console console(screen.write_fd());
    console.Write(c.before);
    // Discards the setup text, so the next Take sees only what EndOpenLine adds.
    screen.Take();
    console.EndOpenLine();
    EXPECT_EQ(screen.Take(), c.after) << c.label;
    // The newline added by the first call is now the last character, so a repeat must write
    // nothing.
    console.EndOpenLine();
    EXPECT_EQ(screen.Take(), "") << c.label << " (second call)";
  }
}

TEST(ConsoleTest, QueuedBytesWaitForTheNextMessage) {
  ScreenPipe screen;
  Console console(screen.write_fd());
  console.Queue("page 1\n");
  EXPECT_EQ(screen.Take(), "");
  console.WriteLine("Program Aborted..");
  EXPECT_EQ(screen.Take(), "page 1\nProgram Aborted..\n");
  console.Queue("x");
  // A queued line ending the screen output is not an open line.
  console.Queue("\n");
  EXPECT_TRUE(console.Flush().ok());
  EXPECT_EQ(screen.Take(), "x\n");
  // The last character is tracked when text is queued, not when it is written, so the queued
  // newline already counts as the line's end.
  console.EndOpenLine();
  EXPECT_EQ(screen.Take(), "");
}

TEST(ConsoleTest, LargeQueueIsFlushedAsItGrows) {
  testing::TempDir dir;
  // A file takes all 70000 bytes at once; a Linux pipe holds 65536 by default, and the write would
  // wait for a reader.
  int fd = open(dir.File("screen").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  {
    Console console(fd);
    // 70000 bytes pass the 65536 limit, so Queue flushes them all; the four bytes of "tail" then
    // wait for the destructor at the end of this scope.
    console.Queue(std::string(70000, 'r'));
    EXPECT_EQ(dir.Read("screen").size(), 70000u);
    console.Queue("tail");
    EXPECT_EQ(dir.Read("screen").size(), 70000u);
  }
  EXPECT_EQ(dir.Read("screen"), std::string(70000, 'r') + "tail");
  close(fd);
}

TEST(ConsoleTest, WriteErrorIsRecorded) {
  // On Linux, each write to this device fails with ENOSPC.
  int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  Console console(fd);
  console.WriteLine("Banner");
  // WriteLine returns nothing, so its error is picked up here: the buffer is already empty, and
  // Flush returns the recorded status.
  const Status failed = console.Flush();
  EXPECT_EQ(failed.code(), Status::Code::kFailed);
  EXPECT_EQ(failed.message(),
            "Cannot write to standard output: No space left on device");
  // After a failure new text is dropped before it reaches the buffer, so the first error stays the
  // reported one.
  console.WriteLine("more");
  EXPECT_EQ(console.Flush().message(), failed.message());
  close(fd);
}

// The display's steps, each run on a fresh screen. Counts show only on
// every tenth line, and only when active; they and the messages at the
// cursor wait in the buffer (`at_once` is what the steps wrote at once)
// until the next message or Show (`screen` is all of it).
TEST(ProgressDisplayTest, Steps) {
  const struct {
    const char* label;
    bool active;
    std::function<void(ProgressDisplay&)> steps;
    std::string at_once;
    std::string screen;
  } cases[] = {
      {"inactive shows messages only", false,
       [](ProgressDisplay& p) {
         p.Start();
         p.CountLine(10);
         p.Message("M");
         p.MessageAtCursor("T");
       },
       "M\n", "M\nT\n"},
      {"start and counts", true,
       [](ProgressDisplay& p) {
         p.Start();
         for (int line = 1; line <= 20; ++line) p.CountLine(line);
       },
       "PROG.BAS(", "PROG.BAS(10)\b\b\b20)\b\b\b"},
      {"message closes and reopens", true,
       [](ProgressDisplay& p) {
         p.Start();
         p.Message("$INCLUDE: 'X' Not Found");
       },
       "PROG.BAS(\n$INCLUDE: 'X' Not Found\nPROG.BAS(",
       "PROG.BAS(\n$INCLUDE: 'X' Not Found\nPROG.BAS("},
      {"message at the cursor stays inside", true,
       [](ProgressDisplay& p) {
         p.Start();
         p.MessageAtCursor("Maximum References Reached");
       },
       "PROG.BAS(", "PROG.BAS(Maximum References Reached\n"},
      {"waiting counts go out before the next message", true,
       [](ProgressDisplay& p) {
         p.Start();
         p.CountLine(10);
         p.MessageAtCursor("Maximum References Reached");
         p.CountLine(100);
         p.Message("$INCLUDE: 'X' Not Found");
       },
       "PROG.BAS(10)\b\b\bMaximum References Reached\n100)\b\b\b\b\n"
       "$INCLUDE: 'X' Not Found\nPROG.BAS(",
       "PROG.BAS(10)\b\b\bMaximum References Reached\n100)\b\b\b\b\n"
       "$INCLUDE: 'X' Not Found\nPROG.BAS("},
  };
  for (const auto& c : cases) {
    ScreenPipe pipe;
    Console screen(pipe.write_fd());
    ProgressDisplay progress(screen, c.active, "PROG.BAS");
    c.steps(progress);
    // Must be taken before Show, which would mix the waiting text into it.
    const std::string at_once = pipe.Take();
    EXPECT_EQ(at_once, c.at_once) << c.label;
    progress.Show();
    EXPECT_EQ(at_once + pipe.Take(), c.screen) << c.label;
  }
}

TEST(ProgressDisplayTest, WaitingCountsAreWrittenInLargePieces) {
  testing::TempDir dir;
  int fd =
      open(dir.File("screen").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  std::string expected = "PROG.BAS(";
  {
    Console screen(fd);
    ProgressDisplay progress(screen, true, "PROG.BAS");
    progress.Start();
    // The counts come to 117788 bytes. The buffer first reaches 65536 at 65538 bytes and is
    // flushed; the remaining 52250 stay below the limit and wait for the destructor.
    for (int line = 1; line <= 100000; ++line) {
      progress.CountLine(line);
      if (line % 10 == 0) {
        const std::string count = std::to_string(line) + ")";
        // One backspace per digit and one for the parenthesis: "10)" is followed by three.
        expected += count + std::string(count.size(), '\b');
      }
    }
    // The counts went out once a large piece had gathered; the rest waits.
    const std::size_t written = dir.Read("screen").size();
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, expected.size());
  }
  // The rest goes out when the screen is done with.
  EXPECT_EQ(dir.Read("screen"), expected);
  close(fd);
}

}  // namespace
}  // namespace srcmap
