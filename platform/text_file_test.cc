#include "platform/text_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/interrupt.h"
#include "testing/test_support.h"

namespace srcmap {
namespace {

using Lines = std::vector<std::string>;

Status ReadAll(TextFileReader* reader, Lines* lines) {
  for (;;) {
    std::string_view line;
    bool at_end = false;
    Status status = reader->ReadLine(&line, &at_end);
    if (!status.ok()) return status;
    if (at_end) {
      EXPECT_TRUE(line.empty());
      return status;
    }
    lines->emplace_back(line);
  }
}

TEST(TextFileReaderTest, SplitsBytesIntoLines) {
  // The reader's buffer holds 8 KiB: `before_boundary` puts the next byte
  // last in the first buffer.
  const std::string before_boundary(8191, 'a');
  const std::string long_line(20000, 'x');
  // Lines of megabytes, gathered in pieces: every byte must come back in
  // its place.
  std::string huge_line;
  for (std::size_t i = 0; i < (3u << 20) + 12345; ++i) {
    huge_line += static_cast<char>('a' + i % 23);
  }
  // Lines of 0 to 33 bytes made of near misses of the break bytes (one bit
  // off, or the high bit set), ending in LF, CR and CR LF in turn: a break
  // at every place of the first two sixteen-byte steps and of the bytes
  // after them.
  std::string near_bytes;
  Lines near_lines;
  const std::string misses("\x0b\x0c\x0e\x19\x1b\x8a\x8d\x9a");
  for (std::size_t length = 0; length < 34; ++length) {
    std::string line;
    for (std::size_t i = 0; i < length; ++i) line += misses[(length + i) % 8];
    near_lines.push_back(line);
    near_bytes += line + (length % 3 == 0   ? "\n"
                          : length % 3 == 1 ? "\r"
                                            : "\r\n");
  }
  const struct {
    const char* label;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"LF", "A\nB\n", {"A", "B"}},
      {"CR LF", "A\r\nB\r\n", {"A", "B"}},
      {"lone CR", "A\rB\r", {"A", "B"}},
      {"CR CR is an empty line between", "A\r\rB", {"A", "", "B"}},
      {"LF CR is two terminators", "A\n\rB", {"A", "", "B"}},
      {"empty lines", "\n\r\n\r", {"", "", ""}},
      {"no final terminator", "A\nB", {"A", "B"}},
      {"empty file", "", {}},
      {"CR LF across buffers", before_boundary + "\r\nB", {before_boundary, "B"}},
      {"CR ends first buffer, CR follows", before_boundary + "\r\rB",
       {before_boundary, "", "B"}},
      {"Ctrl-Z mid-line", "A\nBC\x1a" "DE\nF\n", {"A", "BC"}},
      {"Ctrl-Z at line start", "A\n\x1a" "B\n", {"A"}},
      {"Ctrl-Z first", "\x1a" "A\n", {}},
      {"Ctrl-Z after CR", "A\r\x1a\nB", {"A"}},
      {"NUL and high bytes kept", std::string("A\0B\x80\xff\t\f\x1b", 8) + "\n",
       {std::string("A\0B\x80\xff\t\f\x1b", 8)}},
      {"line longer than the buffer", long_line + "\r\n" + long_line,
       {long_line, long_line}},
      {"breaks at every place of a word", near_bytes, near_lines},
      {"lines of megabytes",
       huge_line + "\r" + huge_line + "\nB\n" + huge_line,
       {huge_line, huge_line, "B", huge_line}},
      {"Ctrl-Z ends a line of megabytes",
       huge_line + '\x1a' + "B\n",
       {huge_line}},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    dir.Write("in.bas", c.bytes);
    TextFileReader reader;
    ASSERT_TRUE(reader.Open(dir.File("in.bas")).ok()) << c.label;
    Lines lines;
    EXPECT_TRUE(ReadAll(&reader, &lines).ok()) << c.label;
    EXPECT_EQ(lines, c.lines) << c.label;
    // The end stays the end.
    std::string_view line = "junk";
    bool at_end = false;
    EXPECT_TRUE(reader.ReadLine(&line, &at_end).ok()) << c.label;
    EXPECT_TRUE(at_end) << c.label;
    EXPECT_EQ(line, "") << c.label;
  }
}

// Each line's offset is where its first byte stands in the file, whatever
// ended the line before it, across the buffer's end too.
TEST(TextFileReaderTest, LineOffsets) {
  const std::string before_boundary(8191, 'a');
  const struct {
    const char* label;
    std::string bytes;
    std::vector<std::int64_t> offsets;
  } cases[] = {
      {"LF", "AB\nC\n\nD", {0, 3, 5, 6}},
      {"CR LF", "AB\r\nC\r\n\r\nD\r\n", {0, 4, 7, 9}},
      {"lone CR and LF CR", "A\rB\n\rC", {0, 2, 4, 5}},
      {"CR LF across buffers", before_boundary + "\r\nB\r\nC", {0, 8193, 8196}},
      {"Ctrl-Z", "A\nB\x1a" "C\n", {0, 2}},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    dir.Write("in.bas", c.bytes);
    TextFileReader reader;
    ASSERT_TRUE(reader.Open(dir.File("in.bas")).ok()) << c.label;
    std::vector<std::int64_t> offsets;
    for (;;) {
      std::string_view line;
      bool at_end = false;
      ASSERT_TRUE(reader.ReadLine(&line, &at_end).ok()) << c.label;
      if (at_end) break;
      offsets.push_back(reader.line_offset());
    }
    EXPECT_EQ(offsets, c.offsets) << c.label;
  }
}

TEST(TextFileReaderTest, HookRunsBeforeReadsThatMayWait) {
  testing::TempDir dir;
  dir.Write("in.bas", "A\n");
  const struct {
    const char* label;
    std::string path;
    bool calls;
  } cases[] = {
      {"regular file", dir.File("in.bas"), false},
      {"FIFO", dir.File("fifo.bas"), true},
  };
  // The FIFO holds its line before the reader opens it.
  ASSERT_EQ(mkfifo(dir.File("fifo.bas").c_str(), 0600), 0);
  int writer = open(dir.File("fifo.bas").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "A\n", 2), 2);
  for (const auto& c : cases) {
    TextFileReader reader;
    int calls = 0;
    reader.SetBeforeWait([&calls] { ++calls; });
    ASSERT_TRUE(reader.Open(c.path).ok()) << c.label;
    if (c.path == dir.File("fifo.bas")) close(writer);  // it ends there
    Lines lines;
    EXPECT_TRUE(ReadAll(&reader, &lines).ok()) << c.label;
    EXPECT_EQ(calls > 0, c.calls) << c.label;
  }
}

TEST(TextFileReaderTest, OpenOutcomes) {
  testing::TempDir dir;
  dir.Write("prog.bas", "10 END\n");
  ASSERT_EQ(mkdir(dir.File("Sub").c_str(), 0755), 0);

  TextFileReader reader;
  Status status = reader.Open(dir.File("PROG.BAS"), "source file");
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_TRUE(reader.is_open());
  struct stat info;
  ASSERT_EQ(stat(dir.File("prog.bas").c_str(), &info), 0);
  EXPECT_TRUE(reader.id().valid);
  EXPECT_EQ(reader.id().device, static_cast<std::uint64_t>(info.st_dev));
  EXPECT_EQ(reader.id().inode, static_cast<std::uint64_t>(info.st_ino));
  reader.Close();
  EXPECT_FALSE(reader.is_open());

  status = reader.Open(dir.File("NONE.BAS"), "source file");
  EXPECT_TRUE(status.not_found()) << status.message();
  EXPECT_FALSE(reader.is_open());

  status = reader.Open(dir.File("SUB"), "source file");
  EXPECT_EQ(status.code(), Status::Code::kFailed);
  EXPECT_EQ(status.message(),
            "Cannot read source file " + dir.File("SUB") + ": Is a directory");
  EXPECT_FALSE(reader.is_open());

  // A device is refused before anything is read from it: /dev/zero would
  // never end its first line.
  for (const char* device : {"/dev/zero", "/dev/null"}) {
    status = reader.Open(device, "source file");
    EXPECT_EQ(status.message(), "Cannot read source file " +
                                    std::string(device) + ": Is a device");
    EXPECT_FALSE(reader.is_open()) << device;
  }

  status = reader.Open(dir.File("NODIR/X.BI"), "$INCLUDE file");
  EXPECT_EQ(status.code(), Status::Code::kFailed);
  EXPECT_EQ(status.message(), "Cannot open $INCLUDE file " +
                                  dir.File("NODIR/X.BI") +
                                  ": No such file or directory");
}

TEST(TextFileReaderTest, MovedReaderGoesOnWhereItStopped) {
  testing::TempDir dir;
  dir.Write("a.bas", "1\r");
  dir.Write("b.bas", "\n2\n3");
  TextFileReader first;
  ASSERT_TRUE(first.Open(dir.File("A.BAS")).ok());
  std::string_view line;
  bool at_end = false;
  ASSERT_TRUE(first.ReadLine(&line, &at_end).ok());
  EXPECT_EQ(line, "1");
  TextFileReader second(std::move(first));
  EXPECT_FALSE(first.is_open());
  Lines lines;
  EXPECT_TRUE(ReadAll(&second, &lines).ok());
  EXPECT_EQ(lines, Lines{});

  // Move assignment closes what the target held.
  ASSERT_TRUE(first.Open(dir.File("B.BAS")).ok());
  second = std::move(first);
  lines.clear();
  EXPECT_TRUE(ReadAll(&second, &lines).ok());
  EXPECT_EQ(lines, (Lines{"", "2", "3"}));
}

// A parked reader gives its buffer back and later delivers exactly the lines
// it had not delivered, from a regular file (read again) and from a FIFO
// (kept).
TEST(TextFileReaderTest, ParkKeepsThePlace) {
  testing::TempDir dir;
  std::string bytes;
  Lines expected;
  for (int i = 0; i < 3000; ++i) {
    expected.push_back("line " + std::to_string(i));
    bytes += expected.back() + (i % 2 ? "\r" : "\r\n");
  }
  dir.Write("big.bas", bytes);
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);

  for (const char* name : {"BIG.BAS", "FIFO"}) {
    int writer = -1;
    if (std::string(name) == "FIFO") {
      // Opening for reading and writing does not wait for a reader.
      writer = open(dir.File("fifo").c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(writer, 0);
    }
    TextFileReader reader;
    ASSERT_TRUE(reader.Open(dir.File(name)).ok()) << name;
    std::thread feeder;
    if (writer >= 0) {
      feeder = std::thread([&] {
        std::size_t done = 0;
        while (done < bytes.size()) {
          ssize_t n = write(writer, bytes.data() + done, bytes.size() - done);
          if (n <= 0) break;
          done += static_cast<std::size_t>(n);
        }
        close(writer);
      });
    }
    Lines lines;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      std::string_view line;
      bool at_end = false;
      ASSERT_TRUE(reader.ReadLine(&line, &at_end).ok()) << name;
      ASSERT_FALSE(at_end) << name << " line " << i;
      lines.emplace_back(line);
      if (i % 7 == 0) reader.Park();
    }
    std::string_view line;
    bool at_end = false;
    EXPECT_TRUE(reader.ReadLine(&line, &at_end).ok()) << name;
    EXPECT_TRUE(at_end) << name;
    EXPECT_EQ(lines, expected) << name;
    if (feeder.joinable()) feeder.join();
  }
}

// Sends SIGINT to `target` (the constructing thread) whenever it is seen
// blocked in a system call, until told to stop, so that a blocked call is
// interrupted whenever it starts.
class InterruptSender {
 public:
  explicit InterruptSender(pthread_t target)
      : thread_([this, target, tid = testing::CurrentThreadId()] {
          while (!stop_) {
            if (testing::WaitUntilBlocked(getpid(), tid, 50)) {
              pthread_kill(target, SIGINT);
            }
          }
        }) {}
  ~InterruptSender() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(TextFileReaderTest, InterruptStopsABlockedRead) {
  testing::TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  int writer = open(dir.File("fifo").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "A\nB", 3), 3);
  TextFileReader reader;
  ASSERT_TRUE(reader.Open(dir.File("FIFO")).ok());
  std::string_view line;
  bool at_end = false;
  {
    InterruptGuard guard;
    InterruptSender sender(pthread_self());
    ASSERT_TRUE(reader.ReadLine(&line, &at_end).ok());
    EXPECT_EQ(line, "A");
    // "B" waits for its terminator, which never comes.
    Status status = reader.ReadLine(&line, &at_end);
    EXPECT_TRUE(status.interrupted()) << status.message();
    sender.Stop();
  }
  close(writer);
}

}  // namespace
}  // namespace srcmap
