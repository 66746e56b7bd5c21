// The driver of a run: the banner, the command line, the usage text, and the
// failure policy with its exit statuses.
#ifndef SRCMAP_CLI_RUN_DRIVER_H_
#define SRCMAP_CLI_RUN_DRIVER_H_

#include <string>
#include <vector>

#include "platform/console.h"

namespace srcmap {

// Exit statuses of a run.
enum ExitStatus {
  kExitReportWritten = 0,
  kExitShown = 0,        // --help or --version
  kExitFailed = 1,       // source not found, or a fatal error
  kExitUsage = 2,        // the usage text was shown
  kExitSignalled = 128,  // plus the number of the stop signal that came
  kExitInterrupted = 130,
};

// Runs srcmap on the process arguments (without the program name). The
// screen is `standard_output`, or `standard_error` when the report goes to
// standard output (/OCON). Returns the exit status.
int RunDriver(const std::vector<std::string>& args, Console& standard_output,
              Console& standard_error);

}  // namespace srcmap

#endif  // SRCMAP_CLI_RUN_DRIVER_H_
