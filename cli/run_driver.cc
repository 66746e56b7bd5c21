#include "cli/run_driver.h"

#include <cstdint>
#include <new>
#include <string>

#include "cli/settings.h"
#include "platform/clock.h"
#include "platform/interrupt.h"
#include "platform/status.h"
#include "report/cross_reference.h"
#include "report/report_writer.h"
#include "report/source_listing.h"
#include "scan/keywords.h"
#include "scan/line_scan.h"
#include "source/source_reader.h"
#include "symbols/symbol_table.h"

namespace srcmap {
namespace {

constexpr char kBanner[] =
    "Tarnwick, BASIC Cross Reference Utility  Version 1.22";

// Everything one run owns, built by RunDriver once the settings are known.
struct Run {
  Run(const Settings& s, Console& console)
      : settings(s),
        screen(console),
        base_name(BaseName(s.SrcName)),
        source(s.IncludeOn, s.CrefOnly, base_name, &screen),
        report(s.PageSize, base_name, Today()) {}

  const Settings& settings;
  Console& screen;
  std::string base_name;
  SymbolTable symbols;
  SourceReader source;
  ReportWriter report;
  LineScanner scanner;
  std::int32_t LineNo = 0;
};

// The first failure among a status and the report channel's, or an
// interrupt noticed by the flag.
Status Check(const Status& status, const Run& run) {
  if (!status.ok()) return status;
  if (!run.report.status().ok()) return run.report.status();
  if (InterruptRequested()) return Status::Interrupted();
  return Status::Ok();
}

// The progress display of /C: the count, ")", and the cursor moved back to
// the count's first digit so that the next count overwrites it.
void ShowProgress(Run& run) {
  std::string count = std::to_string(run.LineNo);
  run.screen.Write(count + ")");
  run.screen.Backspace(static_cast<int>(count.size()) + 1);
}

// Lists and scans every line, then writes the cross reference.
Status ProcessLines(Run& run) {
  const Settings& s = run.settings;
  std::string line;
  for (;;) {
    bool at_end = false;
    Status status = Check(run.source.ReadNextLine(&line, &at_end), run);
    if (!status.ok()) return status;
    if (at_end) break;
    ++run.LineNo;
    if (!s.CrefOnly) ListSourceLine(run.report, line, run.LineNo, s.TabSize);
    status = Check(ScanLine(run.scanner, line, run.LineNo), run);
    if (!status.ok()) return status;
    if (s.CrefOnly && run.LineNo % 10 == 0) ShowProgress(run);
  }
  run.source.CloseSource();
  if (!s.ListOnly) {
    WriteCrossReference(run.report, run.symbols, s.KeyWords, run.base_name);
  }
  return Check(Status::Ok(), run);
}

// From the opening of the source to the closing of the report.
Status ReportOn(Run& run) {
  const Settings& s = run.settings;
  run.scanner.Symbols = &run.symbols;
  run.scanner.Source = &run.source;
  run.scanner.Screen = &run.screen;
  run.scanner.KeyWords = s.KeyWords;
  run.scanner.ListOnly = s.ListOnly;

  Status status = run.source.OpenSource(s.SrcName);
  if (status.not_found()) return status;
  if (!status.ok()) return status;
  status = run.report.OpenReport(s.OutName, s.Wide, run.source.source_id(),
                                 &run.screen);
  if (!status.ok()) return status;
  run.report.page().PageNo = 0;
  run.report.page().LineOnPage = s.PageSize;
  run.LineNo = 0;
  if (s.CrefOnly) run.screen.Write(run.base_name + "(");

  try {
    status = ProcessLines(run);
  } catch (const std::bad_alloc&) {
    status = Status::Failed("Out of memory after line " +
                            std::to_string(run.LineNo) + " of " + s.SrcName);
  }
  if (!status.ok()) return status;
  return run.report.CloseReport();
}

int Fail(Console& screen, const std::string& message) {
  screen.EndOpenLine();
  screen.WriteLine(message);
  return kExitFailed;
}

}  // namespace

std::string BaseName(const std::string& src_name) {
  std::size_t last = src_name.find_last_of("\\/:");
  return last == std::string::npos ? src_name : src_name.substr(last + 1);
}

int RunDriver(const std::vector<std::string>& args, Console& screen) {
  screen.WriteLine(kBanner);

  Settings settings;
  std::vector<std::string> messages;
  bool accepted = false;
  Status status = ParseCommandLine(args, &settings, &messages, &accepted);
  for (const std::string& message : messages) screen.WriteLine(message);
  if (!status.ok()) return Fail(screen, status.message());
  if (!accepted) {
    for (const std::string& line : UsageLines()) screen.WriteLine(line);
    return kExitUsage;
  }

  if (settings.MaxRefs < 0) {
    return Fail(screen, "Cannot make a symbol table for " +
                            std::to_string(settings.MaxRefs) +
                            " names: /R needs a positive number");
  }
  Run run(settings, screen);
  status = run.symbols.Create(settings.MaxRefs);
  if (!status.ok()) return Fail(screen, status.message());

  InterruptGuard interrupt_guard;
  status = ReportOn(run);
  if (status.not_found()) {
    screen.WriteLine(settings.SrcName + " File Not Found");
    return kExitFailed;
  }
  if (status.interrupted()) {
    screen.EndOpenLine();
    screen.WriteLine("Program Aborted..");
    run.report.AbortReport();
    return kExitInterrupted;
  }
  if (!status.ok()) {
    run.report.AbortReport();
    return Fail(screen, status.message());
  }
  screen.EndOpenLine();
  Status flushed = screen.Flush();
  return flushed.ok() ? kExitReportWritten : kExitFailed;
}

}  // namespace srcmap
