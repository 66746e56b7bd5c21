// The test binary's main: GoogleTest with a listener that hands every test
// the process as the one before it found it. Tests run one to a process
// under CTest but all in one when the binary is started by hand, shuffled
// or filtered; what a test changes of the process's shared state (the
// interrupt flag, signal actions, the working directory, the environment)
// must not reach the tests after it. A descriptor a test leaves open would
// be inherited by every run of the binary after it, so it fails that test.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/interrupt.h"

extern char** environ;

namespace srcmap::testing {
namespace {

// The signals whose actions tests change: the interrupt key and the stop
// signals the run catches, and SIGPIPE, which a run ignores.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

class ProcessStateListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      sigaction(kSignals[i], nullptr, &actions_[i]);
    }
    char cwd[PATH_MAX];
    cwd_ = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
    descriptors_ = OpenDescriptors();
    environment_.clear();
    for (char** entry = environ; *entry != nullptr; ++entry) {
      environment_.emplace_back(*entry);
    }
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    // An interrupt that came under a test's guard stays noted after the
    // guard has gone, as it does for a run; a new guard starts with none,
    // so making and dropping one leaves the flag clear for the next test.
    { InterruptGuard clear; }
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      sigaction(kSignals[i], &actions_[i], nullptr);
    }
    if (!cwd_.empty()) {
      if (chdir(cwd_.c_str()) != 0) {
        ADD_FAILURE() << "cannot return to " << cwd_ << ": "
                      << std::strerror(errno);
      }
    }
    RestoreEnvironment();
    for (int fd : OpenDescriptors()) {
      if (descriptors_.count(fd) == 0) {
        ADD_FAILURE() << "the test left descriptor " << fd << " open";
        close(fd);
      }
    }
  }

 private:
  // The descriptors open in this process, from /proc/self/fd.
  static std::set<int> OpenDescriptors() {
    std::set<int> open;
    DIR* directory = opendir("/proc/self/fd");
    if (directory == nullptr) return open;
    const int own = dirfd(directory);
    while (const dirent* entry = readdir(directory)) {
      if (entry->d_name[0] == '.') continue;
      const int fd = std::atoi(entry->d_name);
      if (fd != own) open.insert(fd);
    }
    closedir(directory);
    return open;
  }

  void RestoreEnvironment() const {
    std::vector<std::string> names;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string variable(*entry);
      names.push_back(variable.substr(0, variable.find('=')));
    }
    for (const std::string& name : names) unsetenv(name.c_str());
    for (const std::string& variable : environment_) {
      const std::size_t equals = variable.find('=');
      if (equals == std::string::npos) continue;
      setenv(variable.substr(0, equals).c_str(),
             variable.substr(equals + 1).c_str(), 1);
    }
  }

  struct sigaction actions_[std::size(kSignals)] = {};
  std::set<int> descriptors_;
  std::string cwd_;
  std::vector<std::string> environment_;
};

}  // namespace
}  // namespace srcmap::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(
      new srcmap::testing::ProcessStateListener);
  return RUN_ALL_TESTS();
}
