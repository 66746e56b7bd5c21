// The whole run: banner, settings, the pass over the source lines, the
// cross reference, and the failure policy with its exit statuses.
#ifndef SRCMAP_CLI_RUN_DRIVER_H_
#define SRCMAP_CLI_RUN_DRIVER_H_

#include <string>
#include <vector>

#include "platform/console.h"

namespace srcmap {

// Exit statuses of a run.
enum ExitStatus {
  kExitReportWritten = 0,
  kExitFailed = 1,       // source not found, or a fatal error
  kExitUsage = 2,        // the usage text was shown
  kExitInterrupted = 130,
};

// Runs srcmap on the process arguments (without the program name), with
// `screen` as the screen. Returns the exit status.
int RunDriver(const std::vector<std::string>& args, Console& screen);

// The source name without drive and directory: the text after the last
// "\", "/" or ":".
std::string BaseName(const std::string& src_name);

}  // namespace srcmap

#endif  // SRCMAP_CLI_RUN_DRIVER_H_
