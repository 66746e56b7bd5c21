// Runs the commands of the README's shell blocks, as written, in a scratch
// copy of the repository: the built srcmap is build/srcmap there and on the
// PATH, and the stand-in print spooler takes what goes to the printer. The
// build commands (cmake, ctest, the fuzzer, the benchmark) are left to the
// build itself.
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/test_support.h"

namespace srcmap::testing {
namespace {

namespace fs = std::filesystem;

struct ShellBlock {
  int line = 0;  // of the README, where the block starts
  std::string script;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool IsBuildCommand(const std::string& line) {
  for (const char* tool :
       {"cmake ", "ctest ", "fuzz/run.sh ", "build/bench/srcmap_bench "}) {
    if (line.rfind(tool, 0) == 0) return true;
  }
  return false;
}

// `line` without the build commands it starts with: "cmake -B build &&
// build/srcmap x" runs "build/srcmap x"; a line of build commands alone
// leaves nothing.
std::string WithoutBuildSteps(std::string line) {
  while (IsBuildCommand(line)) {
    const std::size_t next = line.find(" && ");
    if (next == std::string::npos) return "";
    line.erase(0, next + 4);
  }
  return line;
}

// The ```sh blocks of `readme`, each without its build commands; blocks
// left with nothing to run are skipped.
std::vector<ShellBlock> ShellBlocks(const std::string& readme) {
  std::vector<ShellBlock> blocks;
  const std::vector<std::string> lines = Lines(readme);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "```sh") continue;
    ShellBlock block{static_cast<int>(i + 1), ""};
    bool runs = false;
    for (++i; i < lines.size() && lines[i] != "```"; ++i) {
      const std::string command = WithoutBuildSteps(lines[i]);
      if (command.empty() && !lines[i].empty()) continue;
      block.script += command + "\n";
      runs = runs || (!command.empty() && command[0] != '#' &&
                      command.rfind("cd ", 0) != 0);
    }
    if (runs) blocks.push_back(block);
  }
  return blocks;
}

// The repository without its build folders and git's own files.
void CopyRepository(const fs::path& from, const fs::path& to) {
  for (const auto& entry : fs::directory_iterator(from)) {
    const std::string name = entry.path().filename().string();
    if (name == ".git" || name.rfind("build", 0) == 0) continue;
    fs::copy(entry.path(), to / name,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
}

// Every file under `root`, as paths relative to it.
std::set<std::string> FilesUnder(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files.insert(fs::relative(entry.path(), root).string());
    }
  }
  return files;
}

// Whether `path` matches a pattern of the .gitignore text `ignore`: a
// pattern with a slash is matched from the top against the path (ending in
// "/", against one of its directories), one without against each of its
// components.
bool Ignored(const std::string& ignore, const std::string& path) {
  for (std::string pattern : Lines(ignore)) {
    if (pattern.empty() || pattern[0] == '#') continue;
    const bool directory = pattern.back() == '/';
    if (directory) pattern.pop_back();
    std::vector<std::string> candidates;
    if (pattern.find('/') != std::string::npos) {
      if (pattern[0] == '/') pattern.erase(0, 1);
      if (directory) {
        for (std::size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
          candidates.push_back(path.substr(0, slash));
        }
      } else {
        candidates.push_back(path);
      }
    } else {
      std::istringstream parts(path);
      for (std::string part; std::getline(parts, part, '/');) {
        candidates.push_back(part);
      }
      if (directory && !candidates.empty()) candidates.pop_back();
    }
    for (const std::string& candidate : candidates) {
      if (fnmatch(pattern.c_str(), candidate.c_str(), FNM_PATHNAME) == 0) {
        return true;
      }
    }
  }
  return false;
}

struct ShellRun {
  int status = -1;
  std::string errors;
};

// Runs `script` with `sh -e` in `cwd`, standard output thrown away and
// standard error kept in `errors_file`.
ShellRun RunShell(const std::string& script, const std::string& cwd,
                  const std::vector<std::string>& env,
                  const std::string& errors_file) {
  std::vector<char*> envp;
  std::vector<std::string> strings = env;
  for (std::string& e : strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string sh = "sh";
  std::string exit_on_error = "-ec";
  std::string text = script;
  char* argv[] = {sh.data(), exit_on_error.data(), text.data(), nullptr};
  ShellRun run;
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open("/dev/null", O_WRONLY);
    int err = ::open(errors_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || ::chdir(cwd.c_str()) != 0) _exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execve("/bin/sh", argv, envp.data());
    _exit(127);
  }
  int wait_status = 0;
  if (pid > 0 && ::waitpid(pid, &wait_status, 0) == pid) {
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                                        : 128 + WTERMSIG(wait_status);
  }
  run.errors = ReadFileBytes(errors_file);
  return run;
}

TEST(ReadmeTest, EveryCommandRunsAsWritten) {
  TempDir scratch;
  TempDir spool;
  const fs::path repo = fs::path(scratch.path()) / "repo";
  fs::create_directory(repo);
  CopyRepository(SourceDir(), repo);
  fs::create_directory(repo / "build");
  fs::create_symlink(SrcmapBinary(), repo / "build" / "srcmap");
  const std::set<std::string> before = FilesUnder(repo);

  const char* path = std::getenv("PATH");
  std::vector<std::string> env = {
      "PATH=" + (repo / "build").string() + ":" + SourceDir() +
          "/testing/fake_lp:" + (path ? path : "/usr/bin:/bin"),
      "HOME=" + scratch.path(), "LC_ALL=C",
      "SRCMAP_TEST_LP_OUT=" + spool.File("printer")};

  const std::vector<ShellBlock> blocks =
      ShellBlocks(ReadFileBytes(SourceDir() + "/README.md"));
  ASSERT_FALSE(blocks.empty());
  for (const ShellBlock& block : blocks) {
    ShellRun run =
        RunShell(block.script, repo.string(), env, spool.File("errors"));
    EXPECT_EQ(run.status, 0) << "README line " << block.line << ":\n"
                             << block.script << run.errors;
    for (const char* failure :
         {"Not Found", "Cannot", "Illegal Option", "Unknown Option", "Usage"}) {
      EXPECT_EQ(run.errors.find(failure), std::string::npos)
          << "README line " << block.line << ":\n"
          << block.script << run.errors;
    }
  }
  EXPECT_NE(spool.Read("printer").find("BASIC Cross Reference of PAYROLL.BAS"),
            std::string::npos)
      << "the printer example printed nothing";

  // What the commands leave behind is ignored by git.
  const std::string ignore = ReadFileBytes(SourceDir() + "/.gitignore");
  for (const std::string& file : FilesUnder(repo)) {
    if (before.count(file) == 0) {
      EXPECT_TRUE(Ignored(ignore, file)) << file << " is not ignored by git";
    }
  }
}

}  // namespace
}  // namespace srcmap::testing
