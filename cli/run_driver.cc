#include "cli/run_driver.h"

#include <new>
#include <string>

#include "cli/run.h"
#include "cli/settings.h"
#include "platform/clock.h"
#include "platform/interrupt.h"
#include "platform/output_channel.h"
#include "platform/status.h"

namespace srcmap {
namespace {

constexpr char kBanner[] =
    "Tarnwick, BASIC Cross Reference Utility  Version 1.22";

int Fail(Console& screen, const std::string& message) {
  screen.EndOpenLine();
  screen.WriteLine(message);
  return kExitFailed;
}

// Runs the report and turns its outcome into the screen's last words and
// the exit status.
int Report(const Settings& settings, Console& screen) {
  OutputChannel channel(screen);
  InterruptGuard interrupt_guard;
  Run run(settings, RunContext{screen, channel, Today(), ""});
  Status status;
  try {
    status = run.ProduceReport();
  } catch (const std::bad_alloc&) {
    status = Status::Failed("Out of memory after line " +
                            std::to_string(run.line_no()) + " of " +
                            settings.SrcName);
  }
  if (status.not_found()) {
    screen.WriteLine(settings.SrcName + " File Not Found");
    return kExitFailed;
  }
  if (status.interrupted()) {
    screen.EndOpenLine();
    screen.WriteLine("Program Aborted..");
    run.AbortReport();
    return kExitInterrupted;
  }
  if (!status.ok()) {
    run.AbortReport();
    return Fail(screen, status.message());
  }
  screen.EndOpenLine();
  Status flushed = screen.Flush();
  return flushed.ok() ? kExitReportWritten : kExitFailed;
}

}  // namespace

int RunDriver(const std::vector<std::string>& args, Console& screen) {
  screen.WriteLine(kBanner);
  const CommandLine command = ParseCommandLine(args);
  for (const std::string& message : command.messages) {
    screen.WriteLine(message);
  }
  switch (command.action) {
    case CommandLine::Action::kFail:
      return Fail(screen, command.failure.message());
    case CommandLine::Action::kShowUsage:
      for (const std::string& line : UsageLines()) screen.WriteLine(line);
      return kExitUsage;
    case CommandLine::Action::kRun:
      break;
  }
  return Report(command.settings, screen);
}

}  // namespace srcmap
