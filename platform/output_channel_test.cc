#include "platform/output_channel.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/ascii.h"
#include "platform/interrupt.h"
#include "testing/test_support.h"

namespace srcmap {
namespace {

// Standard output for the channels that do not write to it.
constexpr int kNoConsole = -1;

FileId IdOf(const std::string& path) {
  struct stat info;
  FileId id;
  if (stat(path.c_str(), &info) == 0) {
    id.valid = true;
    id.device = static_cast<std::uint64_t>(info.st_dev);
    id.inode = static_cast<std::uint64_t>(info.st_ino);
  }
  return id;
}

void WriteReportLines(OutputChannel* channel, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    channel->Write(line);
    channel->Write(channel->is_printer() ? "\r\n" : "\n");
  }
}

TEST(OutputChannelTest, ReplacesAFileMatchedWithoutCase) {
  testing::TempDir dir;
  dir.Write("out.lst", "old contents that are longer than the new ones");
  OutputChannel channel(kNoConsole);
  Status status = channel.Open(dir.File("OUT.LST"), FileId());
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_FALSE(channel.is_printer());
  // More than the channel buffers at a time.
  std::string big(200000, 'b');
  WriteReportLines(&channel, {"first", big});
  EXPECT_TRUE(channel.Close().ok());
  EXPECT_EQ(dir.Read("out.lst"), "first\n" + big + "\n");
  EXPECT_EQ(dir.List(), std::vector<std::string>{"out.lst"});
}

// Pieces that fill the buffer, pass its end, match its size or exceed it
// on their own arrive whole and in order.
TEST(OutputChannelTest, PiecesAroundTheBufferSizeArriveInOrder) {
  testing::TempDir dir;
  OutputChannel channel(kNoConsole);
  ASSERT_TRUE(channel.Open(dir.File("OUT.LST"), FileId()).ok());
  const std::size_t sizes[] = {10, 65530, 65536, 3, 70000, 65535, 1, 1, 65536};
  std::string expected;
  char fill = 'a';
  for (std::size_t size : sizes) {
    const std::string piece(size, fill++);
    channel.Write(piece);
    expected += piece;
  }
  EXPECT_TRUE(channel.Close().ok());
  EXPECT_EQ(dir.Read("OUT.LST"), expected);
}

TEST(OutputChannelTest, CreatesANewFileUnderTheNameAsGiven) {
  testing::TempDir dir;
  ASSERT_EQ(mkdir(dir.File("Out").c_str(), 0755), 0);
  OutputChannel channel(kNoConsole);
  Status status = channel.Open(dir.File("OUT\\NEW.LST"), FileId());
  ASSERT_TRUE(status.ok()) << status.message();
  WriteReportLines(&channel, {"X"});
  EXPECT_TRUE(channel.Close().ok());
  EXPECT_EQ(dir.Read("Out/NEW.LST"), "X\n");
}

// Named exactly, "tags" is another file than "TAGS": both stand side by
// side, and each is replaced under its own name; the directories on the
// way are still matched without case, and devices keep their names.
TEST(OutputChannelTest, ExactNameLeavesOtherCasesAlone) {
  testing::TempDir dir;
  ASSERT_EQ(mkdir(dir.File("Out").c_str(), 0755), 0);
  dir.Write("Out/TAGS", "emacs tags");
  for (const char* contents : {"vim tags", "new vim tags"}) {
    OutputChannel channel(kNoConsole);
    Status status = channel.OpenExactName(dir.File("OUT/tags"), FileId());
    ASSERT_TRUE(status.ok()) << status.message();
    channel.Write(contents);
    EXPECT_TRUE(channel.Close().ok());
    EXPECT_EQ(dir.Read("Out/tags"), contents);
    EXPECT_EQ(dir.Read("Out/TAGS"), "emacs tags");
  }
  OutputChannel null_device(kNoConsole);
  ASSERT_TRUE(null_device.OpenExactName("nul", FileId()).ok());
  null_device.Write("nothing");
  EXPECT_TRUE(null_device.Close().ok());
  EXPECT_FALSE(dir.Exists("nul"));
}

TEST(OutputChannelTest, RefusesToOverwriteTheSource) {
  testing::TempDir dir;
  dir.Write("prog.bas", "10 END\n");
  ASSERT_EQ(link(dir.File("prog.bas").c_str(), dir.File("other.bas").c_str()), 0);
  ASSERT_EQ(symlink("prog.bas", dir.File("alias.bas").c_str()), 0);
  FileId source = IdOf(dir.File("prog.bas"));
  for (const char* name : {"PROG.BAS", "OTHER.BAS", "ALIAS.BAS"}) {
    OutputChannel channel(kNoConsole);
    Status status = channel.Open(dir.File(name), source);
    EXPECT_EQ(status.code(), Status::Code::kFailed) << name;
    EXPECT_EQ(status.message(), "Output file " + AsciiUpper(dir.File(name)) +
                                    " is the source file; it was not "
                                    "overwritten")
        << name;
  }
  EXPECT_EQ(dir.Read("prog.bas"), "10 END\n");
}

TEST(OutputChannelTest, OpenAndWriteFailures) {
  testing::TempDir dir;
  OutputChannel channel(kNoConsole);
  Status status = channel.Open(dir.File("NODIR/X.LST"), FileId());
  EXPECT_EQ(status.code(), Status::Code::kFailed);
  EXPECT_EQ(status.message(), "Cannot open output file " +
                                  AsciiUpper(dir.File("NODIR/X.LST")) +
                                  ": No such file or directory");

  ASSERT_EQ(mkdir(dir.File("lst").c_str(), 0755), 0);
  status = channel.Open(dir.File("LST"), FileId());
  EXPECT_EQ(status.message(), "Cannot open output file " +
                                  AsciiUpper(dir.File("LST")) +
                                  ": Is a directory");

  status = channel.Open("/DEV/FULL", FileId());
  ASSERT_TRUE(status.ok()) << status.message();
  WriteReportLines(&channel, {"a line that does not fit"});
  status = channel.Close();
  EXPECT_EQ(status.code(), Status::Code::kFailed);
  EXPECT_EQ(status.message(),
            "Cannot write output file /DEV/FULL: No space left on device");
  EXPECT_EQ(channel.status().message(), status.message());
}

TEST(OutputChannelTest, ConsoleAndNullDevices) {
  testing::TempDir dir;
  int fd = open(dir.File("stdout").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  for (const char* name : {"CON", "con"}) {
    OutputChannel channel(fd);
    ASSERT_TRUE(channel.Open(name, FileId()).ok()) << name;
    WriteReportLines(&channel, {"report", name});
    EXPECT_TRUE(channel.Close().ok()) << name;
  }
  for (const char* name : {"NUL", "Nul"}) {
    OutputChannel null_channel(fd);
    ASSERT_TRUE(null_channel.Open(name, FileId()).ok()) << name;
    WriteReportLines(&null_channel, {"thrown away"});
    EXPECT_TRUE(null_channel.Close().ok()) << name;
  }
  // Standard output stays open for what follows.
  EXPECT_EQ(write(fd, "after\n", 6), 6);
  close(fd);
  EXPECT_EQ(dir.Read("stdout"), "report\nCON\nreport\ncon\nafter\n");
  // Device names are the whole name: anything else is a file.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"stdout"});
}

// Pieces the size of the buffer or larger are written as they are: in
// order with the buffered ones, to a file and to standard output.
TEST(OutputChannelTest, LargePiecesKeepTheirOrder) {
  const std::string big(200000, 'b');
  const std::string full(64 * 1024, 'f');
  struct Case {
    const char* label;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"large first", {big, "tail"}},
      {"after buffered bytes", {"head", big, "tail"}},
      {"two large in a row", {big, full, "x"}},
      {"buffer just short of full", {std::string(64 * 1024 - 1, 's'), full}},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    std::string expected;
    for (const std::string& piece : c.pieces) expected += piece;
    OutputChannel file_channel(kNoConsole);
    ASSERT_TRUE(file_channel.Open(dir.File("out.lst"), FileId()).ok());
    int fd =
        open(dir.File("stdout").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    OutputChannel console(fd);
    ASSERT_TRUE(console.Open("CON", FileId()).ok());
    for (const std::string& piece : c.pieces) {
      file_channel.Write(piece);
      console.Write(piece);
    }
    EXPECT_TRUE(file_channel.Close().ok()) << c.label;
    EXPECT_TRUE(console.Close().ok()) << c.label;
    close(fd);
    EXPECT_EQ(dir.Read("out.lst"), expected) << c.label;
    EXPECT_EQ(dir.Read("stdout"), expected) << c.label;
  }
}

// A large piece to standard output whose reader has left: the channel
// stops with the closed pipe, and what follows is dropped.
TEST(OutputChannelTest, LargePieceToAClosedPipe) {
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previous);
  for (const bool buffered_first : {false, true}) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    close(fds[0]);
    OutputChannel channel(fds[1]);
    ASSERT_TRUE(channel.Open("CON", FileId()).ok());
    if (buffered_first) channel.Write("head");
    channel.Write(std::string(200000, 'b'));
    EXPECT_TRUE(channel.status().pipe_closed()) << buffered_first;
    channel.Write("dropped");
    EXPECT_TRUE(channel.Close().pipe_closed()) << buffered_first;
    channel.Abort();
    close(fds[1]);
  }
  sigaction(SIGPIPE, &previous, nullptr);
}

// The report file appears only when the report is closed or interrupted; a
// failure leaves the file it would replace as it was, and no temporary.
TEST(OutputChannelTest, ReportFileIsPutInPlaceOnlyAtTheEnd) {
  const struct {
    const char* label;
    void (*finish)(OutputChannel&);
    const char* content;  // what prog.lst holds afterwards
  } cases[] = {
      {"closed", [](OutputChannel& c) { EXPECT_TRUE(c.Close().ok()); },
       "new\n"},
      {"interrupted", [](OutputChannel& c) { c.Abort(); }, "new\n"},
      {"failed", [](OutputChannel& c) { c.Discard(); }, "old\n"},
      {"dropped unclosed", [](OutputChannel&) {}, "old\n"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    dir.Write("Prog.Lst", "old\n");
    ASSERT_EQ(chmod(dir.File("Prog.Lst").c_str(), 0640), 0);
    {
      OutputChannel channel(kNoConsole);
      ASSERT_TRUE(channel.Open(dir.File("prog.lst"), FileId()).ok()) << c.label;
      EXPECT_TRUE(SameFile(channel.replaced_file(), IdOf(dir.File("Prog.Lst"))))
          << c.label;
      WriteReportLines(&channel, {"new"});
      EXPECT_EQ(dir.Read("Prog.Lst"), "old\n") << c.label;
      c.finish(channel);
    }
    EXPECT_EQ(dir.Read("Prog.Lst"), c.content) << c.label;
    EXPECT_EQ(dir.List(), std::vector<std::string>{"Prog.Lst"}) << c.label;
    struct stat info;
    ASSERT_EQ(stat(dir.File("Prog.Lst").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << c.label;
  }
}

// Puts `path` in PATH for the lifetime of the object.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& path) {
    const char* old = std::getenv("PATH");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("PATH", path.c_str(), 1);
  }
  ~ScopedPath() {
    if (had_) {
      setenv("PATH", old_.c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }

 private:
  bool had_ = false;
  std::string old_;
};

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir(dir_.File("bin").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir_.File("empty").c_str(), 0755), 0);
  }

  // A stand-in spooler running `body` under /bin/sh.
  void MakeSpooler(const std::string& body) {
    dir_.Write("bin/lp", "#!/bin/sh\n" + body + "\n");
    ASSERT_EQ(chmod(dir_.File("bin/lp").c_str(), 0755), 0);
  }

  std::string BinPath() const { return dir_.File("bin"); }

  testing::TempDir dir_;
};

TEST_F(PrinterTest, SpoolerGetsRawBytesWithCrLf) {
  MakeSpooler("printf '%s\\n' \"$@\" > '" + dir_.File("args") + "'\n/bin/cat > '" +
              dir_.File("printed") + "'");
  ScopedPath path(BinPath());
  OutputChannel channel(kNoConsole);
  Status status = channel.Open("PRN", FileId());
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_TRUE(channel.is_printer());
  std::string big(100000, 'p');
  channel.Write("\x1bM");
  WriteReportLines(&channel, {"line 1", big});
  channel.Write("\f\x1b@");
  status = channel.Close();
  EXPECT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(dir_.Read("printed"), "\x1bMline 1\r\n" + big + "\r\n\f\x1b@");
  EXPECT_EQ(dir_.Read("args"), "-s\n-o\nraw\n");
}

TEST_F(PrinterTest, SpoolerFailures) {
  static const struct {
    const char* label;
    const char* body;
    std::size_t bytes;  // how much report to send
    const char* message;
  } cases[] = {
      {"exit status after reading", "/bin/cat > /dev/null; exit 1", 10,
       "Printer not available: the print spooler lp failed (exit status 1); "
       "use /OFile to write the report to a file"},
      {"quits without reading a large report", "exit 3", 300000,
       "Printer not available: the print spooler lp failed (exit status 3); "
       "use /OFile to write the report to a file"},
      {"killed", "kill -9 $$", 10,
       "Printer not available: the print spooler lp failed (exit status 137); "
       "use /OFile to write the report to a file"},
  };
  ScopedPath path(BinPath());
  for (const auto& c : cases) {
    MakeSpooler(c.body);
    OutputChannel channel(kNoConsole);
    Status status = channel.Open("PRN", FileId());
    ASSERT_TRUE(status.ok()) << c.label << ": " << status.message();
    channel.Write(std::string(c.bytes, 'x'));
    status = channel.Close();
    EXPECT_EQ(status.code(), Status::Code::kFailed) << c.label;
    EXPECT_EQ(status.message(), c.message) << c.label;
  }
}

TEST_F(PrinterTest, NoSpoolerOnPath) {
  ScopedPath path(dir_.File("empty"));
  OutputChannel channel(kNoConsole);
  Status status = channel.Open("PRN", FileId());
  EXPECT_EQ(status.code(), Status::Code::kFailed);
  EXPECT_EQ(status.message(),
            "Printer not available: cannot start the print spooler lp (No "
            "such file or directory); use /OFile to write the report to a "
            "file");
  channel.Write("dropped");
  EXPECT_EQ(channel.Close().message(), status.message());
}

// After the interrupt key the spooler keeps what it was sent; the channel
// does not wait for it to finish.
TEST_F(PrinterTest, AbortDeliversWhatWasWritten) {
  testing::Handshake hold(dir_.File("hold"));
  testing::Handshake notify(dir_.File("notify"));
  MakeSpooler("read -r _ < '" + hold.path() + "'\n/bin/cat > '" +
              dir_.File("printed") + "'\necho done > '" + notify.path() + "'");
  ScopedPath path(BinPath());
  OutputChannel channel(kNoConsole);
  ASSERT_TRUE(channel.Open("PRN", FileId()).ok());
  WriteReportLines(&channel, {"part of a report"});
  channel.Abort();  // returns while the spooler still waits to be released
  hold.Send("go");
  ASSERT_TRUE(notify.Await("done", 30000));
  EXPECT_EQ(dir_.Read("printed"), "part of a report\r\n");
}

// Runs `writes` under an interrupt guard, pressing the interrupt key each
// time this thread blocks, until `writes` returns.
template <typename Writes>
void InterruptWhenBlocked(Writes writes) {
  InterruptGuard guard;
  std::atomic<bool> stop{false};
  pthread_t target = pthread_self();
  const int target_tid = testing::CurrentThreadId();
  std::thread sender([&] {
    while (!stop) {
      if (testing::WaitUntilBlocked(getpid(), target_tid, 50)) {
        pthread_kill(target, SIGINT);
      }
    }
  });
  writes();
  stop = true;
  sender.join();
}

// What `channel`'s Abort delivers into the FIFO read by `reader`, together
// with what the FIFO held before; closes `reader`.
std::string DeliveredByAbort(OutputChannel& channel, int reader) {
  std::string received;
  std::thread drain([&] {
    fcntl(reader, F_SETFL, 0);
    char buffer[65536];
    ssize_t n;
    while ((n = read(reader, buffer, sizeof buffer)) > 0) {
      received.append(buffer, static_cast<std::size_t>(n));
    }
  });
  channel.Abort();
  drain.join();
  close(reader);
  return received;
}

// An interrupt during a write that blocks stops the channel; Abort then
// delivers everything written before it.
TEST(OutputChannelInterruptTest, BlockedWriteStopsAndAbortDelivers) {
  testing::TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  int reader = open(dir.File("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  OutputChannel channel(kNoConsole);
  ASSERT_TRUE(channel.Open(dir.File("FIFO"), FileId()).ok());
  const std::string report(1 << 20, 'r');
  InterruptWhenBlocked([&] {
    // Nobody reads yet: the pipe fills and the write blocks.
    channel.Write(report);
    channel.Write("later");
    EXPECT_TRUE(channel.status().interrupted()) << channel.status().message();
    EXPECT_TRUE(channel.Close().interrupted());
  });
  const std::string received = DeliveredByAbort(channel, reader);
  EXPECT_EQ(received.size(), report.size());
  EXPECT_EQ(received, report);
}

// An interrupt while the buffer is sent ahead of a large piece keeps that
// piece too: Abort delivers both, in order.
TEST(OutputChannelInterruptTest, PieceBehindAnInterruptedFlushIsKept) {
  testing::TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  int reader = open(dir.File("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  // The pipe is full before the channel writes, so its first write blocks.
  int filler = open(dir.File("fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(filler, 0);
  std::string before;
  const std::string chunk(4096, 'f');
  while (write(filler, chunk.data(), chunk.size()) > 0) before += chunk;
  close(filler);
  OutputChannel channel(kNoConsole);
  ASSERT_TRUE(channel.Open(dir.File("FIFO"), FileId()).ok());
  const std::string head = "head of the report\n";
  const std::string piece(1 << 17, 'p');
  InterruptWhenBlocked([&] {
    channel.Write(head);   // buffered
    channel.Write(piece);  // sends the buffer first, which blocks
    EXPECT_TRUE(channel.status().interrupted()) << channel.status().message();
  });
  const std::string received = DeliveredByAbort(channel, reader);
  EXPECT_EQ(received.size(), before.size() + head.size() + piece.size());
  EXPECT_TRUE(received == before + head + piece);
}

}  // namespace
}  // namespace srcmap
