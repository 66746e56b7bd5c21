/*
 * Checks name resolution, relative paths and the opening of inputs against real files in temporary
 * directories. Most tests run a table of cases through one function and print the case's label or
 * path when it fails. Expected paths use the spelling on disk, while the names passed in vary
 * letter case and separators. Tests that need another current directory or changed permissions put
 * them back before they end, since the current directory belongs to the whole process. The files
 * differ in letter case alone in places, so the temporary directory must be on a case-sensitive
 * file system.
 */
#include "platform/file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "testing/test_support.h"

namespace srcmap {
namespace {

using Code = Status::Code;

// Builds a fresh tree for each test: names that differ in letter case alone, nested directories
// for folded and backslashed paths, and empty files, since resolving looks at names and not at
// contents.
class FileNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("prog.bas", "");
    dir_.Write("MIXED.BAS", "");
    // There is deliberately no "mixed.bas": asking for it must choose among three inexact entries,
    // while asking for "Mixed.bas" must find the exact one.
    dir_.Write("Mixed.bas", "");
    dir_.Write("mixed.BAS", "");
    // "Two.bi" is written last and must still win for "TWO.BI", so neither the order of creation
    // nor that of the listing can decide. 'T' sorts before 't', which puts it ahead of "tWO.bi"
    // and "two.bi".
    dir_.Write("tWO.bi", "");
    dir_.Write("two.bi", "");
    dir_.Write("Two.bi", "");
    ASSERT_EQ(mkdir(dir_.File("Sub").c_str(), 0755), 0);
    dir_.Write("Sub/inc.bi", "");
    ASSERT_EQ(mkdir(dir_.File("Sub/Deeper").c_str(), 0755), 0);
    dir_.Write("Sub/Deeper/x.bi", "");
    // An ordinary file whose name looks like a drive, to show that the colon has no special
    // meaning.
    dir_.Write("C:", "");
  }

  // `name` under the temporary directory, with the given separator.
  std::string Under(const std::string& name, char separator = '/') const {
    return dir_.path() + separator + name;
  }

  testing::TempDir dir_;
};

// The two kinds of failure must stay apart: NotFound when just the last component is missing,
// Failed when the way to it is broken, be it by a missing directory or by a file standing where a
// directory is needed.
TEST_F(FileNamesTest, ResolvesInputNames) {
  static const struct {
    const char* label;
    const char* name;
    Code code;
    const char* path;  // under the temporary directory
  } cases[] = {
      {"case folded", "PROG.BAS", Code::kOk, "prog.bas"},
      {"exact match wins", "Mixed.bas", Code::kOk, "Mixed.bas"},
      {"first in byte order among inexact", "mixed.bas", Code::kOk, "MIXED.BAS"},
      {"first in byte order, upper first", "TWO.BI", Code::kOk, "Two.bi"},
      {"directory folded", "SUB/INC.BI", Code::kOk, "Sub/inc.bi"},
      {"backslashes", "SUB\\DEEPER\\X.BI", Code::kOk, "Sub/Deeper/x.bi"},
      {"doubled separators skipped", "SUB//\\DEEPER/X.BI", Code::kOk,
       "Sub/Deeper/x.bi"},
      {"dot and dot-dot kept", "SUB/./DEEPER/../INC.BI", Code::kOk,
       "Sub/./Deeper/../inc.bi"},
      {"drive prefix is a plain name", "C:", Code::kOk, "C:"},
      {"last component missing", "NONE.BAS", Code::kNotFound, ""},
      {"last component missing in a subdirectory", "SUB\\NONE.BI",
       Code::kNotFound, ""},
      {"missing directory", "NODIR/PROG.BAS", Code::kFailed, ""},
      {"file used as a directory", "PROG.BAS/X", Code::kFailed, ""},
  };
  for (const auto& c : cases) {
    std::string path = "unchanged";
    Status status = ResolveInputName(Under(c.name), "file", &path);
    EXPECT_EQ(status.code(), c.code) << c.label << ": " << status.message();
    // A path is expected on success alone; a failure has to bring a message instead.
    if (c.code == Code::kOk) {
      EXPECT_EQ(path, Under(c.path)) << c.label;
    } else {
      EXPECT_FALSE(status.message().empty()) << c.label;
    }
  }
}

// The messages must repeat the name as it was given, backslashes and letter case included, not the
// partly resolved path.
TEST_F(FileNamesTest, FailureMessagesNameTheRoleAndFile) {
  std::string path;
  Status status =
      ResolveInputName(Under("NODIR\\PROG.BAS"), "source file", &path);
  EXPECT_EQ(status.message(), "Cannot open source file " +
                                  Under("NODIR\\PROG.BAS") +
                                  ": No such file or directory");
  // "PROG.BAS" matches the file "prog.bas", and listing that as a directory is what fails, so the
  // reason differs from that of a missing directory.
  status = ResolveInputName(Under("PROG.BAS/X.BI"), "$INCLUDE file", &path);
  EXPECT_EQ(status.message(), "Cannot open $INCLUDE file " +
                                  Under("PROG.BAS/X.BI") +
                                  ": Not a directory");
  status = ResolveOutputName(Under("OUT/X.LST"), "output file", &path);
  EXPECT_EQ(status.message(), "Cannot open output file " + Under("OUT/X.LST") +
                                  ": No such file or directory");
}

// Unlike for inputs, an unmatched last component succeeds and keeps its typed spelling:
// "SUB\NEW.LST" becomes "Sub/NEW.LST", with just the directory corrected. An existing entry still
// lends its own spelling, so "Prog.Bas" leads to "prog.bas" and not to a second file.
TEST_F(FileNamesTest, ResolvesOutputNames) {
  static const struct {
    const char* label;
    const char* name;
    Code code;
    const char* path;
  } cases[] = {
      {"existing file replaced", "PROG.BAS", Code::kOk, "prog.bas"},
      {"existing file typed in another case", "Prog.Bas", Code::kOk,
       "prog.bas"},
      {"exact match wins", "Mixed.bas", Code::kOk, "Mixed.bas"},
      {"first in byte order among inexact", "mixed.bas", Code::kOk,
       "MIXED.BAS"},
      {"new file under the name as given", "SUB\\NEW.LST", Code::kOk,
       "Sub/NEW.LST"},
      {"new file spelled as typed", "prog.lst", Code::kOk, "prog.lst"},
      {"new file in mixed case, directories matched", "sub/deeper\\New.Lst",
       Code::kOk, "Sub/Deeper/New.Lst"},
      {"missing directory", "OUT/X.LST", Code::kFailed, ""},
      {"missing directory typed in lower case", "out/x.lst", Code::kFailed,
       ""},
  };
  for (const auto& c : cases) {
    std::string path;
    Status status = ResolveOutputName(Under(c.name), "file", &path);
    EXPECT_EQ(status.code(), c.code) << c.label << ": " << status.message();
    if (c.code == Code::kOk) {
      EXPECT_EQ(path, Under(c.path)) << c.label;
    }
  }
}

TEST_F(FileNamesTest, RootAndRelativeNames) {
  std::string path;
  // An empty name has no components at all, yet must count as not found rather than as the current
  // directory.
  EXPECT_TRUE(ResolveInputName("", "file", &path).not_found());
  // A leading backslash starts at the root like a slash. The device is resolved here but not
  // opened.
  EXPECT_TRUE(ResolveInputName("\\DEV\\NULL", "file", &path).ok());
  EXPECT_EQ(path, "/dev/null");

  // A relative name is looked up in the current directory.
  int saved = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The directory is held by descriptor, so fchdir can return to it without knowing its path.
  ASSERT_GE(saved, 0);
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  Status input = ResolveInputName("SUB\\INC.BI", "file", &path);
  // Copied because the following calls use the same `path`.
  std::string input_path = path;
  Status missing = ResolveInputName("NONE.BI", "file", &path);
  Status output = ResolveOutputName("OUT.LST", "file", &path);
  std::string output_path = path;
  // The results are checked after the return, with the process already back in its old directory.
  ASSERT_EQ(fchdir(saved), 0);
  close(saved);
  EXPECT_TRUE(input.ok()) << input.message();
  // No "./" and no absolute prefix: a relative name gives a relative path.
  EXPECT_EQ(input_path, "Sub/inc.bi");
  EXPECT_TRUE(missing.not_found());
  EXPECT_TRUE(output.ok()) << output.message();
  EXPECT_EQ(output_path, "OUT.LST");
}

TEST_F(FileNamesTest, UnlistableDirectory) {
  // Root may list a directory whatever its mode, so the calls expected to fail would succeed.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  // Searchable but not readable: only the exact name can be found.
  ASSERT_EQ(chmod(dir_.File("Sub").c_str(), 0111), 0);
  std::string path;
  Status exact = ResolveInputName(Under("Sub/inc.bi"), "file", &path);
  // With mode 0111 the directory cannot be listed, so "INC.BI" can be tried only as written. No
  // entry has that spelling, and the result is the permission error, not NotFound.
  Status folded = ResolveInputName(Under("SUB/INC.BI"), "file", &path);
  // Without search permission even the exact name cannot be tested.
  ASSERT_EQ(chmod(dir_.File("Sub").c_str(), 0), 0);
  Status unsearchable = ResolveInputName(Under("Sub/inc.bi"), "file", &path);
  // Restored before the expectations, so that a failing one does not leave the directory closed.
  ASSERT_EQ(chmod(dir_.File("Sub").c_str(), 0755), 0);
  EXPECT_TRUE(exact.ok()) << exact.message();
  EXPECT_EQ(folded.code(), Code::kFailed);
  EXPECT_EQ(unsearchable.code(), Code::kFailed);
}

// Runs `body` with `dir` as the current directory, then goes back.
template <typename Body>
void InDirectory(const std::string& dir, Body body) {
  // A failed ASSERT inside `body` returns from `body` alone, so the way back below still runs.
  int saved = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  body();
  ASSERT_EQ(fchdir(saved), 0);
  close(saved);
}

// "work" is the current directory and "src" that of the including file. "both.bi" is in both, to
// show which wins. The "keep" files make "work/inc" and "work/only" exist without the wanted file,
// so that the first lookup ends in NotFound there, whereas "LIB" and "NODIR" make it end in
// Failed.
TEST(IncludeNamesTest, CurrentDirectoryFirstThenTheIncludingFilesOne) {
  testing::TempDir dir;
  dir.Write("work/a.bi", "");
  dir.Write("work/both.bi", "");
  dir.Write("work/inc/keep", "");
  dir.Write("work/only/keep", "");
  dir.Write("src/b.bi", "");
  dir.Write("src/both.bi", "");
  dir.Write("src/lib/c.bi", "");
  dir.Write("src/inc/d.bi", "");
  const std::string src = dir.File("src");
  static const struct {
    const char* label;
    const char* name;
    const char* including_dir;  // "SRC" stands for the absolute src path
    Code code;
    const char* path;  // "SRC/..." under the absolute src path
  } cases[] = {
      {"in the current directory", "A.BI", "../src", Code::kOk, "a.bi"},
      {"the current directory wins", "BOTH.BI", "../src", Code::kOk,
       "both.bi"},
      {"beside the including file", "B.BI", "../src", Code::kOk,
       "../src/b.bi"},
      {"beside it, absolute directory", "B.BI", "SRC", Code::kOk,
       "SRC/b.bi"},
      {"directory missing here, found there", "LIB\\C.BI", "../src",
       Code::kOk, "../src/lib/c.bi"},
      {"file missing here, found there", "INC/D.BI", "SRC", Code::kOk,
       "SRC/inc/d.bi"},
      {"no including directory", "B.BI", "", Code::kNotFound, ""},
      {"missing in both", "NONE.BI", "../src", Code::kNotFound, ""},
      {"missing here, directory missing there", "ONLY/X.BI", "../src",
       Code::kNotFound, ""},
      {"directory missing in both: the first error", "NODIR/X.BI", "../src",
       Code::kFailed, ""},
  };
  InDirectory(dir.File("work"), [&] {
    for (const auto& c : cases) {
      std::string including = c.including_dir;
      // The path of the temporary directory is known only at run time, so the static table holds a
      // placeholder. Dropping three characters keeps the slash: "SRC/b.bi" becomes `src` followed
      // by "/b.bi".
      if (including == "SRC") including = src;
      std::string expected = c.path;
      if (expected.rfind("SRC/", 0) == 0) expected = src + expected.substr(3);
      std::string path = "unchanged";
      Status status =
          ResolveIncludeName(c.name, including, "$INCLUDE file", &path);
      EXPECT_EQ(status.code(), c.code) << c.label << ": " << status.message();
      if (c.code == Code::kOk) {
        EXPECT_EQ(path, expected) << c.label;
      }
    }
    std::string path;
    // Both lookups fail, and the message shows the name as written, without the including
    // directory.
    EXPECT_EQ(ResolveIncludeName("NODIR/X.BI", "../src", "$INCLUDE file",
                                 &path)
                  .message(),
              "Cannot open $INCLUDE file NODIR/X.BI: No such file or "
              "directory");
  });
}

// "src/b.bi" exists, so a second lookup of "/B.BI" beside the including file would find it;
// NotFound proves that none was made. This relies on the root holding no such file.
TEST(IncludeNamesTest, AbsoluteNameLookedUpOnce) {
  testing::TempDir dir;
  dir.Write("src/b.bi", "");
  std::string path;
  EXPECT_TRUE(ResolveIncludeName(dir.File("SRC/B.BI"), dir.File("src"),
                                 "$INCLUDE file", &path)
                  .ok());
  EXPECT_EQ(path, dir.File("src/b.bi"));
  // Not found at the root, and not looked for beside the including file.
  Status missing = ResolveIncludeName("/B.BI", dir.File("src"),
                                      "$INCLUDE file", &path);
  EXPECT_TRUE(missing.not_found()) << missing.message();
}

// The path is cut at its last slash and not tidied, so "Sub/./x.bi" gives "Sub/.".
TEST(IncludeNamesTest, DirectoryOf) {
  static const struct {
    const char* path;
    const char* dir;
  } cases[] = {
      {"prog.bas", ""},        {"Sub/inc.bi", "Sub"},
      {"/prog.bas", "/"},      {"../src/a/b.bi", "../src/a"},
      {"Sub/./x.bi", "Sub/."},
  };
  for (const auto& c : cases) EXPECT_EQ(DirectoryOf(c.path), c.dir) << c.path;
}

// Paths as a file written in `directory` names them: relative to it, by the
// names alone (nothing here needs to exist).
TEST(PathFromTest, RelativeToTheDirectory) {
  // In `seen`, "here/" stands for the name of the current directory and "here-abs/" for its path
  // without the leading slash. The long row of ".." has ten of them: it reaches the root, and must
  // not climb past it, when the current directory is at most ten names deep.
  static const struct {
    const char* path;
    const char* directory;
    const char* seen;
  } cases[] = {
      {"prog.bas", "", "prog.bas"},
      {"lib/tools.bi", "", "lib/tools.bi"},
      {"prog.bas", "out", "../prog.bas"},
      {"lib/tools.bi", "out/deep", "../../lib/tools.bi"},
      {"out/sub/x.bi", "out", "sub/x.bi"},
      {"./lib/../prog.bas", ".", "prog.bas"},
      {"prog.bas", "..", "here/prog.bas"},
      {"/usr/share/basic/lib.bi", "out", "/usr/share/basic/lib.bi"},
      {"lib//tools.bi", "out/", "../lib/tools.bi"},
      {"prog.bas", "/", "here-abs/prog.bas"},
      {"../../../../../../../../../../x.bi", "/", "x.bi"},
  };
  const std::string here = std::filesystem::current_path().filename().string();
  for (const auto& c : cases) {
    std::string seen = c.seen;
    // Dropping four characters leaves "/prog.bas", which follows the real name; the longer
    // placeholder drops eight for the same reason.
    if (seen.rfind("here/", 0) == 0) seen = here + seen.substr(4);
    if (seen.rfind("here-abs/", 0) == 0)
      seen = std::filesystem::current_path().relative_path().string() +
             seen.substr(8);
    EXPECT_EQ(PathFrom(c.path, c.directory), seen) << c.path;
  }
}

TEST(OpenRegularFileTest, OpensARegularFileForBlockingReads) {
  testing::TempDir dir;
  dir.Write("inc.bi", "X = 1\n");
  int fd = -1;
  FileId id;
  Status status =
      OpenRegularFile(dir.File("inc.bi"), "INC.BI", "$INCLUDE file", &fd, &id);
  ASSERT_TRUE(status.ok()) << status.message();
  // The open itself uses O_NONBLOCK, so this checks that the flag was cleared again.
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  char bytes[16];
  // "X = 1" and its newline are six bytes, so the descriptor still stands at the start of the
  // file.
  EXPECT_EQ(read(fd, bytes, sizeof bytes), 6);
  // A stat of the path made separately must agree with the identity that was returned.
  struct stat info;
  ASSERT_EQ(stat(dir.File("inc.bi").c_str(), &info), 0);
  EXPECT_TRUE(id.valid);
  EXPECT_EQ(id.device, static_cast<std::uint64_t>(info.st_dev));
  EXPECT_EQ(id.inode, static_cast<std::uint64_t>(info.st_ino));
  close(fd);
}

// None of these may block: the FIFO has no writer, /dev/zero never ends.
TEST(OpenRegularFileTest, RefusesWhatIsNoRegularFileAtOnce) {
  testing::TempDir dir;
  ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  // The kind is judged by what a link leads to, so this one must be refused as a FIFO.
  ASSERT_EQ(symlink("fifo", dir.File("link").c_str()), 0);
  // "Cannot read" is for files that exist but are of the wrong kind; "none" fails earlier, at the
  // stat, and so says "Cannot open".
  static const struct {
    const char* path;  // under the temporary directory unless absolute
    const char* message;
  } cases[] = {
      {"sub", "Cannot read $INCLUDE file NAME: Is a directory"},
      {"fifo", "Cannot read $INCLUDE file NAME: Is a FIFO"},
      {"link", "Cannot read $INCLUDE file NAME: Is a FIFO"},
      {"/dev/zero", "Cannot read $INCLUDE file NAME: Is a device"},
      {"/dev/null", "Cannot read $INCLUDE file NAME: Is a device"},
      {"none", "Cannot open $INCLUDE file NAME: No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string path = c.path[0] == '/' ? c.path : dir.File(c.path);
    int fd = -1;
    FileId id;
    // The path and the name are passed apart, and the message must use the name.
    Status status = OpenRegularFile(path, "NAME", "$INCLUDE file", &fd, &id);
    EXPECT_EQ(status.code(), Code::kFailed) << c.path;
    EXPECT_EQ(status.message(), c.message) << c.path;
    // A refused file must leave both outputs as the caller set them, so no descriptor is handed
    // over for closing.
    EXPECT_EQ(fd, -1) << c.path;
    EXPECT_FALSE(id.valid) << c.path;
  }
}

}  // namespace
}  // namespace srcmap
