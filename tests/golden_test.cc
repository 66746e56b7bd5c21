// Runs every case under tests/golden through the real binary. A case is a
// directory holding:
//   args            the command arguments, one a line (may be empty)
//   env             optional NAME=VALUE lines added to the environment
//   input/          files copied into the run's working directory
//   inputs_from     optional: a folder of the source tree (such as
//                   examples) whose files are copied there as well
//   expected/screen optional: what the run writes to standard output (a
//                   report on CON, --help, --version; without the file,
//                   nothing)
//   expected/errors optional: what it writes to standard error, the screen
//                   (without the file, nothing)
//   expected/status its exit status
//   expected/files/ every file the run leaves beside its inputs, byte for
//                   byte; no other file may appear and no input may change
//   expected/printer  what the print spooler received, when it ran
//   keeps_stylesheet  optional, empty: the HTML documents of this case keep
//                   their stylesheet; in every other case the text between
//                   "<style>" and "</style>" is masked, so that the bytes of
//                   the stylesheet are kept in one expected file
// Page-header dates are masked as MM-DD-YYYY on both sides. With
// SRCMAP_UPDATE_GOLDEN=1 the runner writes what it got into expected/.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/test_support.h"

namespace srcmap::testing {
namespace {

namespace fs = std::filesystem;

std::string GoldenDir() { return SourceDir() + "/tests/golden"; }

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(GoldenDir(), error)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::map<std::string, std::string> FilesIn(const std::string& dir) {
  std::map<std::string, std::string> files;
  std::error_code error;
  if (!fs::is_directory(dir, error)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    files[fs::relative(entry.path(), dir).string()] =
        ReadFileBytes(entry.path().string());
  }
  return files;
}

// `document` with the text of its first stylesheet replaced by a mark.
std::string MaskStylesheet(const std::string& document) {
  static const std::string kOpen = "<style>\n";
  static const std::string kClose = "</style>";
  const std::size_t begin = document.find(kOpen);
  if (begin == std::string::npos) return document;
  const std::size_t from = begin + kOpen.size();
  const std::size_t end = document.find(kClose, from);
  if (end == std::string::npos) return document;
  std::string masked = document;
  masked.replace(from, end - from, "(the stylesheet: see html_stylesheet)\n");
  return masked;
}

class GoldenTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenTest, MatchesExpected) {
  const std::string dir = GoldenDir() + "/" + GetParam();
  const bool update = std::getenv("SRCMAP_UPDATE_GOLDEN") != nullptr;
  TempDir work;
  TempDir spool;

  std::map<std::string, std::string> inputs = FilesIn(dir + "/input");
  for (const std::string& from : Lines(ReadFileBytes(dir + "/inputs_from"))) {
    inputs.merge(FilesIn(SourceDir() + "/" + from));
  }
  for (const auto& [name, bytes] : inputs) work.Write(name, bytes);

  RunOptions options;
  options.cwd = work.path();
  options.env.emplace_back("SRCMAP_TEST_LP_OUT", spool.File("printer"));
  for (const std::string& line : Lines(ReadFileBytes(dir + "/env"))) {
    std::size_t eq = line.find('=');
    if (eq != std::string::npos) {
      options.env.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
  }
  RunResult run = RunSrcmap(Lines(ReadFileBytes(dir + "/args")), options);

  const bool keeps_stylesheet = fs::exists(dir + "/keeps_stylesheet");
  std::map<std::string, std::string> produced;
  for (const auto& [name, bytes] : FilesIn(work.path())) {
    auto input = inputs.find(name);
    if (input == inputs.end() || input->second != bytes) {
      const bool html = name.ends_with(".html");
      produced[name] =
          MaskDates(html && !keeps_stylesheet ? MaskStylesheet(bytes) : bytes);
    }
  }
  const std::string screen = MaskDates(run.screen);
  const std::string errors = MaskDates(run.errors);
  const std::string status = std::to_string(run.status) + "\n";
  const bool printed = spool.Exists("printer");
  const std::string printer = MaskDates(spool.Read("printer"));

  if (update) {
    fs::remove_all(dir + "/expected");
    if (!screen.empty()) WriteFileBytes(dir + "/expected/screen", screen);
    if (!errors.empty()) WriteFileBytes(dir + "/expected/errors", errors);
    WriteFileBytes(dir + "/expected/status", status);
    for (const auto& [name, bytes] : produced) {
      WriteFileBytes(dir + "/expected/files/" + name, bytes);
    }
    if (printed) WriteFileBytes(dir + "/expected/printer", printer);
    return;
  }

  EXPECT_EQ(screen, ReadFileBytes(dir + "/expected/screen"));
  EXPECT_EQ(errors, ReadFileBytes(dir + "/expected/errors"));
  EXPECT_EQ(status, ReadFileBytes(dir + "/expected/status"));
  std::map<std::string, std::string> expected = FilesIn(dir + "/expected/files");
  for (const auto& [name, bytes] : expected) {
    auto got = produced.find(name);
    if (got == produced.end()) {
      ADD_FAILURE() << "missing output file " << name;
    } else {
      EXPECT_EQ(got->second, bytes) << "in output file " << name;
    }
  }
  for (const auto& [name, bytes] : produced) {
    EXPECT_TRUE(expected.count(name)) << "unexpected or changed file " << name;
  }
  const bool expect_printer = fs::exists(dir + "/expected/printer");
  EXPECT_EQ(printed, expect_printer) << "print spooler use";
  if (expect_printer) {
    EXPECT_EQ(printer, ReadFileBytes(dir + "/expected/printer"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenTest, ::testing::ValuesIn(CaseNames()),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(
                                   static_cast<unsigned char>(c)); },
                               '_');
                           return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoldenTest);

}  // namespace
}  // namespace srcmap::testing
