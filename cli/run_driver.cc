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

// The run's last words on the screen.
int Fail(Console& screen, const std::string& message) {
  screen.EndOpenLine();
  screen.WriteLine(message);
  return kExitFailed;
}

// Runs the report and turns its outcome into the screen's last words and
// the exit status.
int Report(const Settings& settings, Console& screen) {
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
  if (!status.ok() && StopSignal() != 0) {
    // Asked to stop (kill, a closed terminal): the report is dropped, so
    // that a file it would have replaced keeps its old content; whatever
    // else went wrong meanwhile (the screen gone with its terminal) is the
    // signal's doing.
    screen.EndOpenLine();
    run.DiscardReport();
    return kExitSignalled + StopSignal();
  }
  if (status.interrupted()) {
    screen.EndOpenLine();
    screen.WriteLine("Program Aborted..");
    run.AbortReport();
    return kExitInterrupted;
  }
  if (status.pipe_closed()) {
    // The reader went away, as with `| head`: the run ends quietly, an open
    // progress line ended.
    screen.EndOpenLine();
    run.DiscardReport();
    return kExitPipeClosed;
  }
  if (!status.ok()) {
    // The message first: dropping the report may wait for the spooler to
    // take what it was sent.
    const int exit_status = Fail(screen, status.message());
    run.DiscardReport();
    return exit_status;
  }
  screen.EndOpenLine();
  Status flushed = screen.Flush();
  if (flushed.pipe_closed()) return kExitPipeClosed;
  if (!flushed.ok()) return Fail(screen, flushed.message());
  return kExitReportWritten;
}

// The status of a run that showed --help or --version on standard output;
// a write there that failed is said on the screen.
int Shown(const Console& standard_output, Console& screen) {
  const Status& status = standard_output.status();
  if (status.pipe_closed()) return kExitPipeClosed;
  if (!status.ok()) return Fail(screen, status.message());
  return kExitShown;
}

}  // namespace

int RunDriver(const std::vector<std::string>& args, Console& standard_output,
              Console& screen) {
  const CommandLine command = ParseCommandLine(args);
  if (command.action == CommandLine::Action::kShowVersion) {
    standard_output.WriteLine(kVersion);
    return Shown(standard_output, screen);
  }
  // The text of --help is what was asked for: it goes to standard output.
  const bool help = command.action == CommandLine::Action::kShowHelp;
  Console& usage = help ? standard_output : screen;
  usage.WriteLine(kBanner);
  for (const std::string& message : command.messages) {
    screen.WriteLine(message);
  }
  switch (command.action) {
    case CommandLine::Action::kFail:
      return Fail(screen, command.failure.message());
    case CommandLine::Action::kShowUsage:
    case CommandLine::Action::kShowHelp:
      for (const std::string& line : UsageLines()) usage.WriteLine(line);
      return help ? Shown(standard_output, screen) : kExitUsage;
    case CommandLine::Action::kShowVersion:
    case CommandLine::Action::kRun:
      break;
  }
  return Report(command.settings, screen);
}

}  // namespace srcmap
