/*
 * Checks how a report reaches its final name. FindOutputTarget looks at the place a name leads to,
 * TemporaryOutput::Create opens a temporary in that file's directory, bytes go straight to fd(),
 * and Commit puts them under the name; Discard or destruction drops them instead. The tests run
 * this order against real files in a fresh temporary directory and then compare the listing,
 * content and mode. The last test adds CheckNotOutputTarget, which compares file identities so
 * that a report cannot replace its own input.
 */
#include "platform/safe_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/file_names.h"
#include "testing/test_support.h"

namespace srcmap {
namespace {

using Strings = std::vector<std::string>;

// Follows symbolic links, as stat does, so a link and its file give the same identity. When stat
// fails, the id goes back as default-constructed.
FileId IdOf(const std::string& path) {
  struct stat info;
  FileId id;
  if (stat(path.c_str(), &info) != 0) return id;
  id.valid = true;
  id.device = static_cast<std::uint64_t>(info.st_dev);
  id.inode = static_cast<std::uint64_t>(info.st_ino);
  return id;
}

// The mask drops the file type bits and keeps the permission, set-id and sticky bits. A failed
// stat gives 0, which matches none of the modes expected here.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A short write counts as a failure. The ASSERT leaves only this helper, so the calling test runs
// on unless it checks for fatal failures.
void WriteAll(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()),
            static_cast<ssize_t>(bytes.size()));
}

// The directory that holds the file open on `fd`, as the system names it
// (also for a file that has no name yet).
std::string DirectoryOfOpenFile(int fd) {
  std::string link(4096, '\0');
  // readlink writes no terminating NUL and returns the length, hence the resize below. For an
  // unnamed file Linux gives a made-up last part such as "/tmp/d/#123 (deleted)", but the
  // directory before it is real.
  ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(),
                       link.data(), link.size());
  // An empty result cannot equal a canonical path, so a failed readlink shows up in the caller's
  // comparison.
  if (n <= 0) return "";
  link.resize(static_cast<std::size_t>(n));
  return DirectoryOf(link);
}

// The system reports open files by their resolved path, so the expected directory must have its
// symbolic links resolved too. It throws when the path does not exist.
std::string Canonical(const std::string& path) {
  return std::filesystem::canonical(path).string();
}

// Sets the umask for one test and puts the old one back.
class ScopedUmask {
 public:
  // umask returns the mask it replaces, so one call both sets the new mask and saves the old one.
  explicit ScopedUmask(mode_t mask) : saved_(umask(mask)) {}
  ~ScopedUmask() { umask(saved_); }

 private:
  mode_t saved_;
};

TEST(SafeOutputTest, NewFileAppearsOnlyWhenCommitted) {
  ScopedUmask mask(027);
  testing::TempDir dir;
  OutputTarget target;
  ASSERT_TRUE(FindOutputTarget(dir.File("prog.lst"), "PROG.LST", &target).ok());
  EXPECT_FALSE(target.exists);
  TemporaryOutput temporary;
  Status created = temporary.Create(target);
  ASSERT_TRUE(created.ok()) << created.message();
  EXPECT_EQ(DirectoryOfOpenFile(temporary.fd()), Canonical(dir.path()));
  WriteAll(temporary.fd(), "report\n");
  EXPECT_FALSE(dir.Exists("prog.lst"));
  // Killed now, the run would leave nothing behind.
  if (testing::UnnamedFilesWork(dir.path())) {
    // Elsewhere the temporary may need a name of its own, which would show in this listing.
    EXPECT_EQ(dir.List(), Strings{});
  }
  ASSERT_TRUE(temporary.Commit().ok());
  EXPECT_EQ(dir.List(), Strings{"prog.lst"});
  EXPECT_EQ(dir.Read("prog.lst"), "report\n");
  // 0666 under the umask 027 leaves 0640: the group loses write and others lose everything.
  EXPECT_EQ(ModeOf(dir.File("prog.lst")), 0640u);
}

TEST(SafeOutputTest, ReplacedFileKeepsItsContentUntilCommitAndItsRights) {
  testing::TempDir dir;
  dir.Write("prog.lst", "old report\n");
  // With 0604 others may read but the group may not, which a usual umask would not produce, so
  // finding it after the commit shows that the mode came from the old file.
  ASSERT_EQ(chmod(dir.File("prog.lst").c_str(), 0604), 0);
  OutputTarget target;
  ASSERT_TRUE(FindOutputTarget(dir.File("prog.lst"), "PROG.LST", &target).ok());
  EXPECT_TRUE(target.exists);
  EXPECT_TRUE(target.regular);
  TemporaryOutput temporary;
  ASSERT_TRUE(temporary.Create(target).ok());
  WriteAll(temporary.fd(), "new report\n");
  EXPECT_EQ(dir.Read("prog.lst"), "old report\n");
  ASSERT_TRUE(temporary.Commit().ok());
  EXPECT_EQ(dir.List(), Strings{"prog.lst"});
  EXPECT_EQ(dir.Read("prog.lst"), "new report\n");
  EXPECT_EQ(ModeOf(dir.File("prog.lst")), 0604u);
}

// Starts to replace prog.lst in `dir`, which holds "old report", with "new
// report".
void StartReplacing(const testing::TempDir& dir, TemporaryOutput* temporary) {
  // This target is gone when the helper returns, yet the callers commit later, so Create has to
  // take from it whatever Commit needs.
  OutputTarget target;
  ASSERT_TRUE(FindOutputTarget(dir.File("prog.lst"), "PROG.LST", &target).ok());
  ASSERT_TRUE(target.exists);
  ASSERT_TRUE(temporary->Create(target).ok());
  WriteAll(temporary->fd(), "new report\n");
}

TEST(SafeOutputTest, AnotherLinkToTheReplacedFileKeepsTheOldContent) {
  testing::TempDir dir;
  dir.Write("prog.lst", "old report\n");
  // Both names now share one inode. Writing into the old file in place would change saved.lst as
  // well; giving prog.lst a new file does not.
  ASSERT_EQ(link(dir.File("prog.lst").c_str(), dir.File("saved.lst").c_str()),
            0);
  TemporaryOutput temporary;
  // Stops the test when an ASSERT inside the helper failed.
  ASSERT_NO_FATAL_FAILURE(StartReplacing(dir, &temporary));
  ASSERT_TRUE(temporary.Commit().ok());
  EXPECT_EQ(dir.List(), (Strings{"prog.lst", "saved.lst"}));
  EXPECT_EQ(dir.Read("prog.lst"), "new report\n");
  EXPECT_EQ(dir.Read("saved.lst"), "old report\n");
}

TEST(SafeOutputTest, ADirectoryPutInTheFilesPlaceIsNotReplaced) {
  testing::TempDir dir;
  dir.Write("prog.lst", "old report\n");
  TemporaryOutput temporary;
  ASSERT_NO_FATAL_FAILURE(StartReplacing(dir, &temporary));
  // While the report is written, the file gives way to a directory.
  ASSERT_EQ(unlink(dir.File("prog.lst").c_str()), 0);
  ASSERT_EQ(mkdir(dir.File("prog.lst").c_str(), 0755), 0);
  dir.Write("prog.lst/inside", "kept\n");
  const Status committed = temporary.Commit();
  EXPECT_FALSE(committed.ok());
  // Only the start of the message is compared; the reason after the colon is left open.
  EXPECT_EQ(
      committed.message().rfind("Cannot replace output file PROG.LST: ", 0), 0u)
      << committed.message();
  // `temporary` is still alive here, so the failed Commit itself must have left no temporary
  // behind, not the destructor.
  EXPECT_EQ(dir.List(), Strings{"prog.lst"});
  EXPECT_EQ(dir.Read("prog.lst/inside"), "kept\n");
}

TEST(SafeOutputTest, DiscardLeavesTheOldFileAndNoTemporary) {
  testing::TempDir dir;
  dir.Write("prog.lst", "old report\n");
  OutputTarget target;
  ASSERT_TRUE(FindOutputTarget(dir.File("prog.lst"), "PROG.LST", &target).ok());
  {
    TemporaryOutput discarded;
    ASSERT_TRUE(discarded.Create(target).ok());
    WriteAll(discarded.fd(), "half a rep");
    discarded.Discard();
    EXPECT_EQ(discarded.fd(), -1);
    // Its destructor runs at the end of this block, before the listing is checked. Both
    // temporaries come from one target, so Create can be repeated on it.
    TemporaryOutput abandoned;  // neither committed nor discarded
    ASSERT_TRUE(abandoned.Create(target).ok());
    WriteAll(abandoned.fd(), "half a rep");
  }
  EXPECT_EQ(dir.List(), Strings{"prog.lst"});
  EXPECT_EQ(dir.Read("prog.lst"), "old report\n");
}

TEST(SafeOutputTest, SymbolicLinksAreFollowedToTheFileTheyName) {
  testing::TempDir dir;
  dir.Write("real/prog.lst", "old report\n");
  ASSERT_EQ(mkdir(dir.File("links").c_str(), 0755), 0);
  ASSERT_EQ(symlink("../real/prog.lst", dir.File("links/hop").c_str()), 0);
  ASSERT_EQ(symlink("hop", dir.File("links/prog.lst").c_str()), 0);
  ASSERT_EQ(symlink("../real/new.lst", dir.File("links/dangling").c_str()), 0);

  OutputTarget target;
  ASSERT_TRUE(
      FindOutputTarget(dir.File("links/prog.lst"), "PROG.LST", &target).ok());
  // Two hops lead here: links/prog.lst gives links/hop, and that gives "../real/prog.lst" taken
  // from the link's own directory. The ".." stays in the path as written.
  EXPECT_EQ(target.path, dir.File("links/../real/prog.lst"));
  TemporaryOutput temporary;
  ASSERT_TRUE(temporary.Create(target).ok());
  // The temporary belongs beside the real file, not beside the link, because a rename cannot cross
  // file systems.
  EXPECT_EQ(DirectoryOfOpenFile(temporary.fd()), Canonical(dir.File("real")));
  WriteAll(temporary.fd(), "new report\n");
  ASSERT_TRUE(temporary.Commit().ok());
  EXPECT_EQ(dir.Read("real/prog.lst"), "new report\n");
  EXPECT_EQ(dir.Read("links/prog.lst"), "new report\n");
  struct stat link;
  // lstat looks at the link itself. Reading through the name would give the new report even if a
  // plain file had taken the link's place.
  ASSERT_EQ(lstat(dir.File("links/prog.lst").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));

  // A link to a name not yet there makes the file it names.
  ASSERT_TRUE(
      FindOutputTarget(dir.File("links/dangling"), "DANGLING", &target).ok());
  EXPECT_FALSE(target.exists);
  // The same object is used again, so a Commit must leave it ready for another Create.
  ASSERT_TRUE(temporary.Create(target).ok());
  WriteAll(temporary.fd(), "report\n");
  ASSERT_TRUE(temporary.Commit().ok());
  EXPECT_EQ(dir.Read("real/new.lst"), "report\n");
  EXPECT_EQ(dir.List(), (Strings{"links", "real"}));
}

TEST(SafeOutputTest, TargetsThatCannotBeReplaced) {
  testing::TempDir dir;
  ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
  // The link names itself, so following it never reaches a file.
  ASSERT_EQ(symlink("loop", dir.File("loop").c_str()), 0);
  static const struct {
    const char* path;
    const char* message;
  } cases[] = {
      {"sub", "Cannot open output file NAME: Is a directory"},
      {"loop", "Cannot open output file NAME: Too many levels of symbolic "
               "links"},
      {"nodir/x.lst", ""},  // found missing when the temporary is made
  };
  for (const auto& c : cases) {
    OutputTarget target;
    Status status = FindOutputTarget(dir.File(c.path), "NAME", &target);
    // An empty message marks a case that FindOutputTarget accepts and that fails only in Create.
    if (*c.message != '\0') {
      EXPECT_EQ(status.message(), c.message) << c.path;
      continue;
    }
    ASSERT_TRUE(status.ok()) << c.path;
    TemporaryOutput temporary;
    EXPECT_EQ(temporary.Create(target).message(),
              "Cannot open output file NAME: No such file or directory")
        << c.path;
  }
}

TEST(SafeOutputTest, ReadOnlyFileIsRefusedAndKept) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  testing::TempDir dir;
  dir.Write("prog.lst", "old report\n");
  ASSERT_EQ(chmod(dir.File("prog.lst").c_str(), 0444), 0);
  OutputTarget target;
  // Replacing a file by rename needs rights on the directory alone, so the refusal has to come
  // from looking at the file's own permissions.
  EXPECT_EQ(FindOutputTarget(dir.File("prog.lst"), "PROG.LST", &target)
                .message(),
            "Cannot open output file PROG.LST: Permission denied");
  EXPECT_EQ(dir.Read("prog.lst"), "old report\n");
}

TEST(SafeOutputTest, DevicesAndFifosAreWrittenDirectly) {
  testing::TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  // Nothing has the FIFO open for reading, so a plain open for writing would block here.
  for (const std::string& path : {std::string("/dev/null"), dir.File("fifo")}) {
    OutputTarget target;
    ASSERT_TRUE(FindOutputTarget(path, "NAME", &target).ok()) << path;
    EXPECT_TRUE(target.exists) << path;
    EXPECT_FALSE(target.regular) << path;
    TemporaryOutput temporary;
    // Create refuses these targets, since a commit would put a regular file where the device or
    // FIFO stands.
    EXPECT_FALSE(temporary.Create(target).ok()) << path;
  }
  EXPECT_EQ(dir.List(), Strings{"fifo"});
}

// The output name is resolved as the user typed it; an input reached under
// any of these names is the file the report would replace.
TEST(SafeOutputTest, AnInputThatIsTheOutputIsRefused) {
  testing::TempDir dir;
  dir.Write("Defs.Bi", "CONST A = 1\n");
  dir.Write("other.bi", "CONST B = 2\n");
  ASSERT_EQ(symlink("Defs.Bi", dir.File("soft.bi").c_str()), 0);
  ASSERT_EQ(link(dir.File("Defs.Bi").c_str(), dir.File("hard.bi").c_str()), 0);
  const FileId input = IdOf(dir.File("Defs.Bi"));
  // `same` is true where the typed name leads to the inode of Defs.Bi: by another letter case, a
  // symbolic link or a hard link. hard.bi shows why paths are not enough, as it is a different
  // name for the same file. new.lst does not exist yet, so it can match no input.
  static const struct {
    const char* typed;
    bool same;
  } cases[] = {
      {"Defs.Bi", true}, {"DEFS.BI", true},  {"defs.bi", true},
      {"soft.bi", true}, {"SOFT.BI", true},  {"hard.bi", true},
      {"other.bi", false}, {"new.lst", false},
  };
  for (const auto& c : cases) {
    std::string path;
    ASSERT_TRUE(
        ResolveOutputName(dir.File(c.typed), "output file", &path).ok());
    OutputTarget target;
    ASSERT_TRUE(FindOutputTarget(path, c.typed, &target).ok()) << c.typed;
    Status status = CheckNotOutputTarget(target, input, "$INCLUDE file DEFS.BI");
    if (c.same) {
      // The message gives the output name as typed, not the path it resolved to.
      EXPECT_EQ(status.message(), std::string("Output file ") + c.typed +
                                      " is the $INCLUDE file DEFS.BI; it was "
                                      "not overwritten");
    } else {
      EXPECT_TRUE(status.ok()) << c.typed;
    }
  }
  // A target and an id that were never filled in must not count as the same file, though neither
  // names a different one.
  EXPECT_TRUE(CheckNotOutputTarget(OutputTarget(), FileId(), "x").ok());
  EXPECT_EQ(dir.Read("Defs.Bi"), "CONST A = 1\n");
}

}  // namespace
}  // namespace srcmap
