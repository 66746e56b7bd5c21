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
  kExitPipeClosed = 141,  // the reader of standard output went away
};

// Runs srcmap on the process arguments (without the program name). The
// screen is `screen` (standard error); `standard_output` carries a report
// sent to CON and the text of --help and --version. Returns the exit
// status.
int RunDriver(const std::vector<std::string>& args, Console& standard_output,
              Console& screen);

}  // namespace srcmap

#endif  // SRCMAP_CLI_RUN_DRIVER_H_
