#include "platform/file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"
#include "testing/test_support.h"

namespace srcmap {
namespace {

using Code = Status::Code;

class FileNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("prog.bas", "");
    dir_.Write("MIXED.BAS", "");
    dir_.Write("Mixed.bas", "");
    dir_.Write("mixed.BAS", "");
    dir_.Write("tWO.bi", "");
    dir_.Write("two.bi", "");
    dir_.Write("Two.bi", "");
    ASSERT_EQ(mkdir(dir_.File("Sub").c_str(), 0755), 0);
    dir_.Write("Sub/inc.bi", "");
    ASSERT_EQ(mkdir(dir_.File("Sub/Deeper").c_str(), 0755), 0);
    dir_.Write("Sub/Deeper/x.bi", "");
    dir_.Write("C:", "");
  }

  // `name` under the temporary directory, with the given separator.
  std::string Under(const std::string& name, char separator = '/') const {
    return dir_.path() + separator + name;
  }

  testing::TempDir dir_;
};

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
    Status status = ResolveInputName(Under(c.name), &path);
    EXPECT_EQ(status.code(), c.code) << c.label << ": " << status.message();
    if (c.code == Code::kOk) {
      EXPECT_EQ(path, Under(c.path)) << c.label;
    } else {
      EXPECT_FALSE(status.message().empty()) << c.label;
    }
  }
}

TEST_F(FileNamesTest, FailureMessagesNameTheRoleAndFile) {
  std::string path;
  Status status =
      ResolveInputName(Under("NODIR\\PROG.BAS"), "source file", &path);
  EXPECT_EQ(status.message(), "Cannot open source file " +
                                  Under("NODIR\\PROG.BAS") +
                                  ": No such file or directory");
  status = ResolveInputName(Under("PROG.BAS/X.BI"), "$INCLUDE file", &path);
  EXPECT_EQ(status.message(), "Cannot open $INCLUDE file " +
                                  Under("PROG.BAS/X.BI") +
                                  ": Not a directory");
  status = ResolveOutputName(Under("OUT/X.LST"), "output file", &path);
  EXPECT_EQ(status.message(), "Cannot open output file " + Under("OUT/X.LST") +
                                  ": No such file or directory");
}

TEST_F(FileNamesTest, ResolvesOutputNames) {
  static const struct {
    const char* label;
    const char* name;
    Code code;
    const char* path;
  } cases[] = {
      {"existing file replaced", "PROG.BAS", Code::kOk, "prog.bas"},
      {"new file under the name as given", "SUB\\NEW.LST", Code::kOk,
       "Sub/NEW.LST"},
      {"missing directory", "OUT/X.LST", Code::kFailed, ""},
  };
  for (const auto& c : cases) {
    std::string path;
    Status status = ResolveOutputName(Under(c.name), &path);
    EXPECT_EQ(status.code(), c.code) << c.label << ": " << status.message();
    if (c.code == Code::kOk) {
      EXPECT_EQ(path, Under(c.path)) << c.label;
    }
  }
}

TEST_F(FileNamesTest, RootAndRelativeNames) {
  std::string path;
  EXPECT_TRUE(ResolveInputName("", &path).not_found());
  EXPECT_TRUE(ResolveInputName("\\DEV\\NULL", &path).ok());
  EXPECT_EQ(path, "/dev/null");

  // A relative name is looked up in the current directory.
  int saved = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  Status input = ResolveInputName("SUB\\INC.BI", &path);
  std::string input_path = path;
  Status missing = ResolveInputName("NONE.BI", &path);
  Status output = ResolveOutputName("OUT.LST", &path);
  std::string output_path = path;
  ASSERT_EQ(fchdir(saved), 0);
  close(saved);
  EXPECT_TRUE(input.ok()) << input.message();
  EXPECT_EQ(input_path, "Sub/inc.bi");
  EXPECT_TRUE(missing.not_found());
  EXPECT_TRUE(output.ok()) << output.message();
  EXPECT_EQ(output_path, "OUT.LST");
}

TEST_F(FileNamesTest, UnlistableDirectory) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  // Searchable but not readable: only the exact name can be found.
  ASSERT_EQ(chmod(dir_.File("Sub").c_str(), 0111), 0);
  std::string path;
  Status exact = ResolveInputName(Under("Sub/inc.bi"), &path);
  Status folded = ResolveInputName(Under("SUB/INC.BI"), &path);
  ASSERT_EQ(chmod(dir_.File("Sub").c_str(), 0), 0);
  Status unsearchable = ResolveInputName(Under("Sub/inc.bi"), &path);
  ASSERT_EQ(chmod(dir_.File("Sub").c_str(), 0755), 0);
  EXPECT_TRUE(exact.ok()) << exact.message();
  EXPECT_EQ(folded.code(), Code::kFailed);
  EXPECT_EQ(unsearchable.code(), Code::kFailed);
}

}  // namespace
}  // namespace srcmap
