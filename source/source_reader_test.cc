/*
 * Drives a real SourceReader over small source trees written to temporary directories and compares
 * what it hands back with literal expectations. The usual path is OpenSource, ReadNextLine until
 * it reports the end, and CloseSource; the loops here play the scanner's part, calling OpenInclude
 * as soon as a line starts with "INC ". Console output goes to a file or to no descriptor at all,
 * so messages can be compared as text. Some tests change state of the whole process, namely the
 * current directory and the limit on open files, and put it back before they end.
 */
#include "source/source_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/test_support.h"

namespace srcmap {
namespace {

using Lines = std::vector<std::string>;

// Counts the process's open descriptors from the entries of /proc/self/fd, or gives -1 when that
// directory cannot be opened. The tests compare two counts taken around an operation, so what else
// the process holds open does not matter.
int OpenFileCount() {
  int count = 0;
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  while (dirent* entry = readdir(fds)) {
    // Skips "." and "..", which readdir lists along with the descriptors.
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(fds);
  return count - 1;  // the directory stream itself
}

// What a whole run of the reader delivered. A line "INC <name>" stands for
// a $INCLUDE metacommand: it is handed to OpenInclude as the scanner would.
struct Delivery {
  Lines lines;
  // Greatest include depth seen after any line; stays 0 when the reader opens includes without
  // reading them.
  int deepest = 0;
  // Counts the not_found results of OpenInclude, which do not stop the run; other errors of that
  // call go to failure and do.
  int includes_not_found = 0;
  Status failure;  // the status that stopped the run, if any
};

// Reads until the end or the first error and returns what was gathered so far in either case. The
// source is left open, so the caller can still ask the reader for its depth or count descriptors
// before calling CloseSource.
Delivery ReadEverything(SourceReader* reader) {
  Delivery delivery;
  for (;;) {
    std::string_view line;
    bool at_end = false;
    Status status = reader->ReadNextLine(&line, &at_end);
    if (!status.ok()) {
      delivery.failure = status;
      return delivery;
    }
    if (at_end) return delivery;
    // Copied before OpenInclude runs: line is a view into memory of the reader, and the copy is
    // what the view is compared with afterwards. It also means that a line whose include fails is
    // still among the delivered ones.
    delivery.lines.emplace_back(line);
    // With a start position of 0, rfind can match at the front alone, so this is a prefix test.
    // The name is the rest after four characters; for a bare "INC " it is the empty string, which
    // a test below relies on.
    if (line.rfind("INC ", 0) == 0) {
      status = reader->OpenInclude(std::string(line.substr(4)));
      // The reader hands its lines out in place: the line that opened the
      // include still reads as it did.
      EXPECT_EQ(line, delivery.lines.back());
      if (status.not_found()) {
        ++delivery.includes_not_found;
      } else if (!status.ok()) {
        delivery.failure = status;
        return delivery;
      }
    }
    // Sampled after the include has been opened, so "INC C.BI" in the main file already counts as
    // depth 1.
    delivery.deepest = std::max(delivery.deepest, reader->include_depth());
  }
}

// Runs each test in its own temporary directory, since include names are
// relative to the current directory.
class SourceReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old directory is kept as a descriptor, so that TearDown can return to it with fchdir
    // without knowing its path.
    saved_cwd_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(saved_cwd_, 0);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    screen_fd_ = open(dir_.File("screen").c_str(),
                      O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(screen_fd_, 0);
  }
  // Runs even when SetUp or the test failed. The process leaves the temporary directory here,
  // while dir_ still exists; dir_ is destroyed with the fixture, after this.
  void TearDown() override {
    close(screen_fd_);
    EXPECT_EQ(fchdir(saved_cwd_), 0);
    close(saved_cwd_);
  }

  // Reads the file by its name, since screen_fd_ is open for writing only.
  std::string Screen() const { return dir_.Read("screen"); }

  testing::TempDir dir_;
  int saved_cwd_ = -1;
  int screen_fd_ = -1;
};

// Compares the full sequence of lines for several shapes of nesting. Files are written in lower
// case and named in upper case, so each case also depends on names being matched without regard to
// case. Line ends of both kinds, LF and CR LF, must be gone from the delivered text.
TEST_F(SourceReaderTest, IncludedLinesComeWhereTheyAreNamed) {
  dir_.Write("a.bi", "a1\nINC B.BI\na3\n");
  dir_.Write("b.bi", "b1\r\nINC C.BI\r\nb3\r\n");
  dir_.Write("c.bi", "c1\nc2\n");
  dir_.Write("empty.bi", "");
  dir_.Write("noterm.bi", "n1\nn2");
  std::string big;
  Lines big_lines;
  for (int i = 0; i < 4000; ++i) {
    big_lines.push_back(i == 2000 ? "INC C.BI" : "line " + std::to_string(i));
    big += big_lines.back() + "\n";
    // Must follow the line above, which takes back() as the text of the file. The two lines of
    // C.BI belong to the expected delivery but not to the main file, so the file has 4000 lines
    // and the expectation 4002.
    if (i == 2000) big_lines.insert(big_lines.end(), {"c1", "c2"});
  }
  static const struct {
    const char* label;
    std::string main;
    Lines lines;
    int deepest;
  } cases[] = {
      {"nested three deep, empty and unterminated includes",
       "m1\nINC A.BI\nm3\r\nINC EMPTY.BI\nm5\nINC NOTERM.BI\nm7",
       {"m1", "INC A.BI", "a1", "INC B.BI", "b1", "INC C.BI", "c1", "c2", "b3",
        "a3", "m3", "INC EMPTY.BI", "m5", "INC NOTERM.BI", "n1", "n2", "m7"},
       3},
      {"include on the last line",
       "m1\nINC C.BI",
       {"m1", "INC C.BI", "c1", "c2"},
       1},
      {"include in the middle of a large file", big, big_lines, 1},
      // The reader's buffer holds 8 KiB: each INC line spans two of them.
      {"include lines across the reader's buffer, nested",
       std::string(8186, 'x') + "\nINC SPAN.BI\nm3\n",
       {std::string(8186, 'x'), "INC SPAN.BI", std::string(8186, 'y'),
        "INC C.BI", "c1", "c2", "s3", "m3"},
       2},
  };
  // The 8186 letters and their newline fill bytes 0 to 8186, so "INC C.BI" starts at 8187. Its
  // first five characters, "INC C", end at byte 8191 and ".BI" begins the next 8 KiB. The main
  // file of the last case splits "INC SPAN.BI" after "INC S" in the same way.
  dir_.Write("span.bi", std::string(8186, 'y') + "\nINC C.BI\ns3\n");
  for (const auto& c : cases) {
    dir_.Write("main.bas", c.main);
    Console console(screen_fd_);
    ProgressDisplay progress(console, false, "MAIN.BAS");
    SourceReader reader(true, progress);
    Status status = reader.OpenSource("MAIN.BAS");
    ASSERT_TRUE(status.ok()) << c.label << ": " << status.message();
    Delivery delivery = ReadEverything(&reader);
    EXPECT_TRUE(delivery.failure.ok()) << c.label << ": "
                                       << delivery.failure.message();
    EXPECT_EQ(delivery.lines, c.lines) << c.label;
    EXPECT_EQ(delivery.deepest, c.deepest) << c.label;
    // Every include must have been left again by the time the end is reported, also one opened by
    // the last line of the main file.
    EXPECT_EQ(reader.include_depth(), 0) << c.label;
    reader.CloseSource();
  }
  EXPECT_EQ(Screen(), "");
}

// Each line delivered as "file:text/offset" (the offset in its own file),
// and the include marks between them as "+name" and "-name".
TEST_F(SourceReaderTest, LinesKnowTheirFileAndIncludesLeaveMarks) {
  // The main file is opened as MAIN.BAS below, yet SourceFileName must give the spelling found in
  // the directory, Main.Bas.
  dir_.Write("Main.Bas", "m1\nINC a.Bi\nm3\nINC c.bi");
  dir_.Write("a.bi", "a1\nINC C.BI\na3\n");
  dir_.Write("c.bi", "c1\n");
  Console console(screen_fd_);
  ProgressDisplay progress(console, false, "MAIN.BAS");
  SourceReader reader(true, progress);
  reader.KeepIncludeMarks(true);
  ASSERT_TRUE(reader.OpenSource("MAIN.BAS").ok());
  EXPECT_EQ(reader.SourceFileName(), "Main.Bas");
  Lines seen;
  // Moves the marks waiting in the reader into seen. It has to run after each read and after each
  // OpenInclude, or the marks would end up behind lines they should precede.
  auto take_marks = [&] {
    for (const IncludeMark& mark : reader.TakeIncludeMarks()) {
      seen.push_back((mark.Begins ? "+" : "-") + mark.Name + "@" +
                     std::to_string(mark.File));
    }
  };
  for (;;) {
    std::string_view line;
    bool at_end = false;
    ASSERT_TRUE(reader.ReadNextLine(&line, &at_end).ok());
    // Taken before at_end is looked at, because the read that finds an include exhausted goes on
    // to the next line or to the end. The final "-c.bi@3" arrives with the very call that reports
    // the end.
    take_marks();
    if (at_end) break;
    seen.push_back(std::to_string(reader.file_index()) + ":" +
                   std::string(line) + "/" +
                   std::to_string(reader.line_offset()));
    if (line.rfind("INC ", 0) == 0) {
      const std::string written(line.substr(4));
      std::string upper = written;
      for (char& c : upper) c = static_cast<char>(std::toupper(c));
      // The first argument is the name to look up, the second the spelling the marks carry: A.BI
      // is looked for, but the mark reads "+a.Bi".
      ASSERT_TRUE(reader.OpenInclude(upper, written).ok());
      take_marks();
    }
  }
  // Offsets count bytes in the line's own file, line ends included: "m1\n" is 3 bytes and "INC
  // a.Bi\n" is 9, so m3 is at 12 and the next line at 15. Each opening takes a new file index,
  // which is why c.bi is file 2 inside a.bi and file 3 when the main file includes it.
  EXPECT_EQ(seen, (Lines{"0:m1/0", "0:INC a.Bi/3", "+a.Bi@1", "1:a1/0",
                         "1:INC C.BI/3", "+C.BI@2", "2:c1/0", "-C.BI@2",
                         "1:a3/12", "-a.Bi@1", "0:m3/12", "0:INC c.bi/15",
                         "+c.bi@3", "3:c1/0", "-c.bi@3"}));
  EXPECT_FALSE(reader.has_include_marks());
  reader.CloseSource();
}

// Include names are taken from the reader's directory first, then from the
// directory of the file whose line names them, at every depth. The reader
// is given the directory, so nothing here depends on the current one.
TEST(SourceReaderDirectoryTest, IncludesBesideTheIncludingFile) {
  testing::TempDir dir;
  // TOP.BI exists in both places and must come from the reader's directory. BESIDE.BI is found
  // only next to main.bas, and NESTED.BI only next to inner.bi, so the search has to follow the
  // including file and not stay with the main one.
  dir.Write("src/main.bas", "INC TOP.BI\nINC BESIDE.BI\nINC SUB/INNER.BI\n");
  dir.Write("top.bi", "top from the reader's directory");
  dir.Write("src/top.bi", "top beside main");
  dir.Write("src/beside.bi", "beside main");
  dir.Write("src/sub/inner.bi", "INC NESTED.BI\n");
  dir.Write("src/sub/nested.bi", "nested beside inner");
  // There is no screen file here: -1 is no open descriptor, and the test looks at lines and
  // statuses alone.
  Console screen(-1);
  ProgressDisplay progress(screen, false, "MAIN.BAS");
  SourceReader reader(true, progress, dir.path());
  ASSERT_TRUE(reader.OpenSource("SRC/MAIN.BAS").ok());
  Delivery delivery = ReadEverything(&reader);
  EXPECT_TRUE(delivery.failure.ok()) << delivery.failure.message();
  EXPECT_EQ(delivery.includes_not_found, 0);
  EXPECT_EQ(delivery.lines,
            (Lines{"INC TOP.BI", "top from the reader's directory",
                   "INC BESIDE.BI", "beside main", "INC SUB/INNER.BI",
                   "INC NESTED.BI", "nested beside inner"}));
}

// With the first constructor argument false, an include is still opened, so that a missing or
// unreadable one is noticed, but none of its lines are delivered and the depth stays 0.
TEST_F(SourceReaderTest, WithoutIncludeOnFilesAreOpenedAndClosedUnread) {
  dir_.Write("main.bas", "m1\nINC A.BI\nm3\nINC SUB\n");
  dir_.Write("a.bi", "a1\n");
  ASSERT_EQ(mkdir("sub", 0755), 0);
  Console console(screen_fd_);
  ProgressDisplay progress(console, false, "MAIN.BAS");
  SourceReader reader(false, progress);
  ASSERT_TRUE(reader.OpenSource("MAIN.BAS").ok());
  // Taken with the main file already open. The run below ends on an error and leaves that file
  // open too, so equal counts mean that A.BI and SUB were both closed again.
  int open_files = OpenFileCount();
  Delivery delivery = ReadEverything(&reader);
  EXPECT_EQ(OpenFileCount(), open_files);
  EXPECT_EQ(delivery.lines, (Lines{"m1", "INC A.BI", "m3", "INC SUB"}));
  EXPECT_EQ(delivery.deepest, 0);
  // The directory shows that the file is really opened.
  EXPECT_EQ(delivery.failure.message(),
            "Cannot read $INCLUDE file SUB: Is a directory");
  EXPECT_EQ(Screen(), "");
}

TEST_F(SourceReaderTest, MissingIncludeIsReportedAndTheRunGoesOn) {
  static const struct {
    const char* label;
    bool include_on;
    bool cref_only;
    const char* screen_before;
    const char* name;
    const char* screen;
  } cases[] = {
      {"listing", true, false, "", "NONE.BI",
       "$INCLUDE: 'NONE.BI' Not Found\n"},
      {"without /I", false, false, "", "NONE.BI",
       "$INCLUDE: 'NONE.BI' Not Found\n"},
      {"empty name", true, false, "", "", "$INCLUDE: '' Not Found\n"},
      {"missing in an existing directory", true, false, "", "SUB\\NONE.BI",
       "$INCLUDE: 'SUB\\NONE.BI' Not Found\n"},
      {"progress display after line 40", true, true, "BASE.BAS(40)\b\b\b",
       "NONE.BI",
       "BASE.BAS(40)\b\b\b\n$INCLUDE: 'NONE.BI' Not Found\nBASE.BAS("},
      {"progress display just started", false, true, "BASE.BAS(", "NONE.BI",
       "BASE.BAS(\n$INCLUDE: 'NONE.BI' Not Found\nBASE.BAS("},
  };
  // Makes SUB\NONE.BI a missing file in a directory that exists, which counts as not found. A
  // missing directory is a failure instead, as the next test shows.
  ASSERT_EQ(mkdir("sub", 0755), 0);
  for (const auto& c : cases) {
    dir_.Write("main.bas", std::string("m1\nINC ") + c.name + "\nm3\n");
    ASSERT_EQ(ftruncate(screen_fd_, 0), 0);
    // Truncating does not move the descriptor's position. Without the seek, the next case would
    // write at the old position and the file would begin with a gap of zero bytes.
    ASSERT_EQ(lseek(screen_fd_, 0, SEEK_SET), 0);
    Console console(screen_fd_);
    // Goes through the same Console that the reader's messages use, not straight to the
    // descriptor, so the console has seen the text that precedes the message.
    console.Write(c.screen_before);
    ProgressDisplay progress(console, c.cref_only, "BASE.BAS");
    SourceReader reader(c.include_on, progress);
    ASSERT_TRUE(reader.OpenSource("MAIN.BAS").ok()) << c.label;
    Delivery delivery = ReadEverything(&reader);
    EXPECT_TRUE(delivery.failure.ok()) << c.label;
    EXPECT_EQ(delivery.includes_not_found, 1) << c.label;
    EXPECT_EQ(delivery.lines, (Lines{"m1", std::string("INC ") + c.name, "m3"}))
        << c.label;
    EXPECT_EQ(Screen(), c.screen) << c.label;
  }
}

// These errors come back as a kFailed status with the system's reason and print nothing, even with
// the progress display on. One reader serves all the cases, so a failed open must leave its depth
// at 0 for the next one.
TEST_F(SourceReaderTest, OpenFailuresNameTheFile) {
  dir_.Write("main.bas", "");
  ASSERT_EQ(mkdir("sub", 0755), 0);
  static const struct {
    const char* label;
    const char* name;
    const char* message;
  } cases[] = {
      {"directory", "SUB", "Cannot read $INCLUDE file SUB: Is a directory"},
      {"missing directory", "NODIR\\X.BI",
       "Cannot open $INCLUDE file NODIR\\X.BI: No such file or directory"},
      {"file as a directory", "MAIN.BAS\\X.BI",
       "Cannot open $INCLUDE file MAIN.BAS\\X.BI: Not a directory"},
  };
  Console console(screen_fd_);
  ProgressDisplay progress(console, true, "MAIN.BAS");
  SourceReader reader(true, progress);
  ASSERT_TRUE(reader.OpenSource("MAIN.BAS").ok());
  for (const auto& c : cases) {
    Status status = reader.OpenInclude(c.name);
    EXPECT_EQ(status.code(), Status::Code::kFailed) << c.label;
    EXPECT_EQ(status.message(), c.message) << c.label;
    EXPECT_EQ(reader.include_depth(), 0) << c.label;
  }
  EXPECT_EQ(Screen(), "");
}

// One reader goes through a missing file, a directory and a readable file in turn: a failed
// OpenSource must not keep a later one from working. The identity becomes valid with the
// successful open and has the inode that stat reports.
TEST_F(SourceReaderTest, MainFileOutcomes) {
  Console console(screen_fd_);
  ProgressDisplay progress(console, false, "NOPE.BAS");
  SourceReader reader(true, progress);
  EXPECT_TRUE(reader.OpenSource("NOPE.BAS").not_found());
  EXPECT_FALSE(reader.source_id().valid);

  ASSERT_EQ(mkdir("dir.bas", 0755), 0);
  Status status = reader.OpenSource("DIR.BAS");
  EXPECT_EQ(status.message(), "Cannot read source file DIR.BAS: Is a directory");

  dir_.Write("prog.bas", "10 END\n");
  ASSERT_TRUE(reader.OpenSource("PROG.BAS").ok());
  struct stat info;
  ASSERT_EQ(stat("prog.bas", &info), 0);
  EXPECT_TRUE(reader.source_id().valid);
  EXPECT_EQ(reader.source_id().inode, static_cast<std::uint64_t>(info.st_ino));
  // Counted while the main file is open, so closing must bring the number down by exactly one.
  int open_files = OpenFileCount();
  reader.CloseSource();
  EXPECT_EQ(OpenFileCount(), open_files - 1);
  EXPECT_EQ(Screen(), "");
}

// A file that includes itself nests until no more files can be opened; the
// run then ends with the system's reason.
TEST_F(SourceReaderTest, SelfInclusionEndsAtTheOpenFileLimit) {
  dir_.Write("main.bas", "m1\nINC SELF.BI\nm3\n");
  dir_.Write("self.bi", "s1\nINC SELF.BI\ns3\n");
  int open_files = OpenFileCount();
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  // Lowers the soft limit alone. The hard limit stays as it was, so the process may raise the soft
  // one again without privileges.
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  Delivery delivery;
  int depth_at_failure = 0;
  {
    Console console(screen_fd_);
    ProgressDisplay progress(console, false, "MAIN.BAS");
    SourceReader reader(true, progress);
    Status status = reader.OpenSource("MAIN.BAS");
    // A plain test instead of an ASSERT, which would return from the function with the limit still
    // at 64 for the tests that follow.
    if (status.ok()) {
      delivery = ReadEverything(&reader);
      depth_at_failure = reader.include_depth();
    }
    // Closes the source while dozens of includes are still nested. The count at the end of the
    // test checks that all their descriptors were given back.
    reader.CloseSource();
    EXPECT_TRUE(status.ok()) << status.message();
  }
  // Put back before the checks on the outcome, so that none of them runs under the low limit.
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(delivery.failure.code(), Status::Code::kFailed);
  EXPECT_EQ(delivery.failure.message(),
            "Cannot open $INCLUDE file SELF.BI: Too many open files");
  // Each nested include holds a descriptor, so the depth is bounded by what was free. With 5 files
  // open beforehand the lower bound is 64 - 5 - 5 = 54, and a depth of 55 to 63 passes; the 5
  // subtracted last leaves room for the main file and a few others.
  EXPECT_GT(depth_at_failure, 64 - open_files - 5);
  EXPECT_LT(depth_at_failure, 64);
  EXPECT_EQ(OpenFileCount(), open_files);
  EXPECT_EQ(Screen(), "");
}

// A module list is known by its name ending in .MAK in any case, with nothing required before the
// dot and nothing allowed after the extension.
TEST(SourceReaderNamesTest, ModuleListsAndTheIncludeOnceMetacommand) {
  static const struct {
    const char* name;
    bool module_list;
  } names[] = {
      {"PROG.MAK", true}, {"prog.mak", true},      {"Sub\\Prog.Mak", true},
      {".MAK", true},     {"PROG.BAS", false},     {"PROG.MAKE", false},
      {"MAK", false},     {"PROG.MAK.BAS", false},
  };
  for (const auto& c : names) {
    EXPECT_EQ(IsModuleListName(c.name), c.module_list) << c.name;
  }
  // The metacommand counts when it comes first on the line, after optional blanks and an optional
  // comment mark, either ' or REM as a whole word. It must be a whole word itself, so
  // $INCLUDEONCEMORE fails, and a comment behind a statement does not count.
  static const struct {
    const char* line;
    bool holds;
  } lines[] = {
      {"$INCLUDEONCE", true},
      {"  $includeonce", true},
      {"\t$IncludeOnce ' the guard", true},
      {"'$INCLUDEONCE", true},
      {"' $INCLUDEONCE", true},
      {"REM $INCLUDEONCE", true},
      {"rem\t$includeonce", true},
      {"$INCLUDEONCEMORE", false},
      {"$INCLUDE: 'x.bi'", false},
      {"PRINT \"$INCLUDEONCE\"", false},
      {"REMARK $INCLUDEONCE", false},
      {"X = 1 ' $INCLUDEONCE", false},
      {"", false},
  };
  for (const auto& c : lines) {
    EXPECT_EQ(HoldsIncludeOnce(c.line), c.holds) << c.line;
  }
}

// A module list: the modules one after another, each line with its file
// index and module, "INC" lines opening includes as the scanner would.
TEST(SourceReaderModulesTest, ModulesAreReadInTheOrderListed) {
  testing::TempDir dir;
  // The list mixes an empty line, blanks around a name and a backslash path; the first is skipped,
  // the second trimmed and the third followed as a directory. The modules lie beside the list in
  // src, not in the directory given to the reader.
  dir.Write("src/Prog.Mak",
            "MAIN.BAS\r\n\r\n  two.bas  \r\nSUB\\Three.Bas\r\n");
  dir.Write("src/main.bas", "m1\nINC COMMON.BI\nm3\n");
  dir.Write("src/two.bas", "t1\nINC COMMON.BI\n");
  dir.Write("src/sub/three.bas", "h1");
  dir.Write("src/common.bi", "c1\n");
  Console screen(-1);
  ProgressDisplay progress(screen, false, "PROG.MAK");
  SourceReader reader(true, progress, dir.path());
  ASSERT_TRUE(reader.OpenSource("SRC/PROG.MAK").ok());
  Lines seen;
  for (;;) {
    std::string_view line;
    bool at_end = false;
    ASSERT_TRUE(reader.ReadNextLine(&line, &at_end).ok());
    if (at_end) break;
    // The line number starts at 1 in each file and resumes after an include: main.bas gives 0/2,
    // COMMON.BI gives 1/1, then main.bas goes on with 0/3. Indices run on across modules, so
    // two.bas is file 2 and its own COMMON.BI file 3.
    seen.push_back(std::to_string(reader.file_index()) + "/" +
                   std::to_string(reader.file_line()) + ":" +
                   std::string(line));
    if (line.rfind("INC ", 0) == 0) {
      ASSERT_TRUE(reader.OpenInclude(std::string(line.substr(4))).ok());
    }
  }
  EXPECT_EQ(seen, (Lines{"0/1:m1", "0/2:INC COMMON.BI", "1/1:c1", "0/3:m3",
                         "2/1:t1", "2/2:INC COMMON.BI", "3/1:c1", "4/1:h1"}));
  // Each module is a file of its own, included by none.
  Lines files;
  for (const ReadFile& file : reader.files()) {
    // Cuts off the temporary directory, whose name differs from run to run. Name keeps the
    // spelling of the list or the include line, while Path has the one on disk.
    files.push_back(file.Name + " " + std::to_string(file.Parent) + " " +
                    file.Path.substr(dir.path().size()));
  }
  EXPECT_EQ(files,
            (Lines{"MAIN.BAS -1 /src/main.bas", "COMMON.BI 0 /src/common.bi",
                   "two.bas -1 /src/two.bas", "COMMON.BI 2 /src/common.bi",
                   "SUB\\Three.Bas -1 /src/sub/three.bas"}));
  reader.CloseSource();
}

// The errors must come from OpenSource itself, before any line is read, even where the first
// module listed is readable. A missing module is kFailed, unlike a missing main file, which is
// not_found.
TEST(SourceReaderModulesTest, AModuleThatCannotBeReadEndsTheOpen) {
  static const struct {
    const char* label;
    const char* list;
    const char* message;
  } cases[] = {
      {"missing module", "MAIN.BAS\r\nNONE.BAS\r\n",
       "Module NONE.BAS of PROG.MAK Not Found"},
      {"binary save", "MAIN.BAS\r\nBINARY.BAS\r\n",
       "Module BINARY.BAS of PROG.MAK is not text: it was saved in the binary "
       "format; save it as text"},
      {"directory", "SUB\r\n", "Cannot read module SUB: Is a directory"},
      {"no module", "\r\n  \r\n", "Module list PROG.MAK names no module"},
  };
  testing::TempDir dir;
  dir.Write("main.bas", "m1\n");
  // The length is given because the literal holds a zero byte; without it the string would end
  // after the first byte.
  dir.Write("binary.bas", std::string("\xFC\x00\x01", 3));
  // Written for the sake of its directory: SUB has to exist as one for the directory case.
  dir.Write("sub/x.bas", "");
  for (const auto& c : cases) {
    dir.Write("prog.mak", c.list);
    Console screen(-1);
    ProgressDisplay progress(screen, false, "PROG.MAK");
    SourceReader reader(true, progress, dir.path());
    Status status = reader.OpenSource("PROG.MAK");
    EXPECT_EQ(status.code(), Status::Code::kFailed) << c.label;
    EXPECT_EQ(status.message(), c.message) << c.label;
  }
}

// A file that holds $INCLUDEONCE is read the first time only: included
// again directly, nested, or from inside itself it leaves a skip mark
// instead. In a whole program each module reads it once.
TEST(SourceReaderIncludeOnceTest, AGuardedFileIsReadOncePerModule) {
  testing::TempDir dir;
  dir.Write("once.bi", "'$INCLUDEONCE\no2\nINC ONCE.BI\n");
  dir.Write("outer.bi", "u1\nINC ONCE.BI\n");
  dir.Write("plain.bi", "p1\n");
  dir.Write("main.bas",
            "INC ONCE.BI\nINC PLAIN.BI\nINC OUTER.BI\nINC PLAIN.BI\n"
            "INC ONCE.BI\n");
  dir.Write("two.bas", "INC once.bi\n");
  dir.Write("prog.mak", "MAIN.BAS\r\nTWO.BAS\r\n");
  static const struct {
    const char* label;
    const char* source;
    bool once;
    Lines seen;
  } cases[] = {
      {"honoured",
       "MAIN.BAS",
       true,
       {"INC ONCE.BI", "+ONCE.BI",     "'$INCLUDEONCE", "o2",
        "INC ONCE.BI", "=ONCE.BI@1",   "-ONCE.BI",      "INC PLAIN.BI",
        "+PLAIN.BI",   "p1",           "-PLAIN.BI",     "INC OUTER.BI",
        "+OUTER.BI",   "u1",           "INC ONCE.BI",   "=ONCE.BI@1",
        "-OUTER.BI",   "INC PLAIN.BI", "+PLAIN.BI",     "p1",
        "-PLAIN.BI",   "INC ONCE.BI",  "=ONCE.BI@1"}},
      {"each module", "PROG.MAK", true, {"INC ONCE.BI",
                                         "+ONCE.BI",
                                         "'$INCLUDEONCE",
                                         "o2",
                                         "INC ONCE.BI",
                                         "=ONCE.BI@1",
                                         "-ONCE.BI",
                                         "INC PLAIN.BI",
                                         "+PLAIN.BI",
                                         "p1",
                                         "-PLAIN.BI",
                                         "INC OUTER.BI",
                                         "+OUTER.BI",
                                         "u1",
                                         "INC ONCE.BI",
                                         "=ONCE.BI@1",
                                         "-OUTER.BI",
                                         "INC PLAIN.BI",
                                         "+PLAIN.BI",
                                         "p1",
                                         "-PLAIN.BI",
                                         "INC ONCE.BI",
                                         "=ONCE.BI@1",
                                         "INC once.bi",
                                         "+once.bi",
                                         "'$INCLUDEONCE",
                                         "o2",
                                         "INC ONCE.BI",
                                         "=ONCE.BI@6",
                                         "-once.bi"}},
  };
  for (const auto& c : cases) {
    Console screen(-1);
    ProgressDisplay progress(screen, false, "MAIN.BAS");
    SourceReader reader(true, progress, dir.path());
    reader.KeepIncludeMarks(true);
    // Set before OpenSource, together with the marks, so that both hold from the first include on.
    reader.HonourIncludeOnce(c.once);
    ASSERT_TRUE(reader.OpenSource(c.source).ok()) << c.label;
    Lines seen;
    // Shows a begun include as "+", an ended one as "-" and a skipped one as "=" with a file
    // index. That index is the one of the reading that was kept: 1 in the first module, and 6 in
    // the second, where main.bas and its includes took 0 to 4 and two.bas 5. A skipped include
    // takes no index of its own.
    auto take_marks = [&] {
      for (const IncludeMark& mark : reader.TakeIncludeMarks()) {
        // Skipped is tested first, so a skip shows as "=" whatever Begins holds.
        std::string shown(1, mark.Skipped ? '=' : mark.Begins ? '+' : '-');
        shown += mark.Name;
        if (mark.Skipped) {
          shown += '@';
          shown += std::to_string(mark.File);
        }
        seen.push_back(shown);
      }
    };
    for (;;) {
      std::string_view line;
      bool at_end = false;
      ASSERT_TRUE(reader.ReadNextLine(&line, &at_end).ok()) << c.label;
      take_marks();
      if (at_end) break;
      seen.emplace_back(line);
      if (line.rfind("INC ", 0) == 0) {
        // Copied out of the view so that the name is a string of its own during OpenInclude. It
        // serves as both the name looked up and the name shown, and once.bi and ONCE.BI must still
        // be taken for the same file.
        const std::string name(line.substr(4));
        ASSERT_TRUE(reader.OpenInclude(name, name).ok()) << c.label;
        take_marks();
      }
    }
    EXPECT_EQ(seen, c.seen) << c.label;
    reader.CloseSource();
  }
}

}  // namespace
}  // namespace srcmap
