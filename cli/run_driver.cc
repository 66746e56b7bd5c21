#include "cli/run_driver.h"

#include <new>
#include <string>

#include "cli/run.h"
#include "cli/settings.h"
#include "cli/version.h"
#include "platform/clock.h"
#include "platform/interrupt.h"
#include "platform/output_channel.h"
#include "platform/status.h"

namespace srcmap {
namespace {

constexpr char kBanner[] =
    "Tarnwick, BASIC Cross Reference Utility  Version " SRCMAP_VERSION;
constexpr char kVersion[] = "srcmap " SRCMAP_VERSION;

// The run's last words on the screen. When the screen itself failed they go
// to `fallback` (standard error), so that the failure is seen.
int Fail(Console& screen, Console& fallback, const std::string& message) {
  screen.EndOpenLine();
  Console& shown = screen.status().ok() ? screen : fallback;
  shown.WriteLine(message);
  return kExitFailed;
}

// Runs the report and turns its outcome into the screen's last words and
// the exit status.
int Report(const Settings& settings, Console& screen, Console& fallback) {
  OutputChannel channel;
  channel.SetBeforeWait([&screen] { screen.Flush(); });
  InterruptGuard interrupt_guard;
  BrokenPipeGuard broken_pipe_guard;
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
    // The message first: dropping the report may wait for the spooler to
    // take what it was sent.
    const int exit_status = Fail(screen, fallback, status.message());
    run.DiscardReport();
    return exit_status;
  }
  screen.EndOpenLine();
  Status flushed = screen.Flush();
  if (!flushed.ok()) return Fail(screen, fallback, flushed.message());
  return kExitReportWritten;
}

}  // namespace

int RunDriver(const std::vector<std::string>& args, Console& standard_output,
              Console& standard_error) {
  const CommandLine command = ParseCommandLine(args);
  if (command.action == CommandLine::Action::kShowVersion) {
    standard_output.WriteLine(kVersion);
    return kExitShown;
  }
  // With the report on standard output, everything the screen shows goes
  // to standard error, so that standard output carries the report alone.
  const bool report_on_stdout = command.settings.OutName == "CON";
  Console& screen = report_on_stdout ? standard_error : standard_output;
  Console& fallback = standard_error;
  screen.WriteLine(kBanner);
  for (const std::string& message : command.messages) {
    screen.WriteLine(message);
  }
  switch (command.action) {
    case CommandLine::Action::kFail:
      return Fail(screen, fallback, command.failure.message());
    case CommandLine::Action::kShowUsage:
    case CommandLine::Action::kShowHelp:
      for (const std::string& line : UsageLines()) screen.WriteLine(line);
      return command.action == CommandLine::Action::kShowHelp ? kExitShown
                                                              : kExitUsage;
    case CommandLine::Action::kShowVersion:
    case CommandLine::Action::kRun:
      break;
  }
  return Report(command.settings, screen, fallback);
}

}  // namespace srcmap
