// The run core: one pass over a BASIC program that lists and scans its
// lines and writes the report, for the driver, the tests and the fuzzer.
#ifndef SRCMAP_CLI_RUN_H_
#define SRCMAP_CLI_RUN_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cli/report_kinds.h"
#include "cli/settings.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/counts.h"
#include "platform/report_sink.h"
#include "platform/status.h"
#include "report/line_checks.h"
#include "report/report_model.h"
#include "report/report_output.h"
#include "scan/line_scan.h"
#include "source/source_reader.h"
#include "symbols/symbol_table.h"

namespace srcmap {

// What a run is given besides its settings.
struct RunContext {
  Console& screen;     // messages and the progress display
  ReportSink& report;  // where the report goes, opened on Settings::OutName
  Date date;           // for the page titles
  // The directory that relative source and include names are taken from;
  // the current one when empty.
  std::string directory;
  // What the model keeps besides what the output needs: for the tests and
  // the fuzzer, which read the model whole.
  ModelNeeds keep = {};
};

// The source name without drive and directory: the text after the last
// "\", "/" or ":".
std::string BaseName(const std::string& src_name);

// One run. It owns the source reader, the line scanner, the symbol table,
// the report model and the output the table of report kinds chooses, all
// built here from the settings.
class Run {
 public:
  Run(const Settings& settings, const RunContext& context);
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // From the opening of the source to the closing of the report. NotFound
  // when the source does not exist; Interrupted when the interrupt key was
  // pressed; Failed with the message that ends the run (a write to the
  // report or the screen that failed included). The report is left open
  // after a failure or an interrupt: see AbortReport and DiscardReport.
  Status ProduceReport();
  // After an interrupt: keeps what the report holds and puts it in place.
  void AbortReport();
  // After a fatal error: drops the report, so that a file it would have
  // replaced keeps its old content.
  void DiscardReport();

  // Lines read so far.
  LineNumber line_no() const { return LineNo; }
  // The names recorded so far.
  const SymbolTable& symbols() const { return symbols_; }
  // What the run has read so far, as far as its output needs it.
  const ReportModel& model() const { return model_; }

 private:
  // Lists and scans every line, then writes the cross reference.
  Status ProcessLines();
  // The per-line step: the listing, the scan and the progress count.
  // `line` is the source reader's, valid until the next line is read.
  Status ProcessLine(std::string_view line);
  // The first failure among `status`, the report's, the screen's and an
  // interrupt.
  Status Check(const Status& status) const;
  // True while the report and the screen have not failed and the interrupt
  // key has not been pressed: the test made for every line before any
  // Status is built.
  bool Healthy() const;
  // /D: the line that sums up the checks, once the report is closed.
  void ShowLineChecks();
  // Hands the model the files the source reader opened since last asked,
  // and the include marks it left. Inline: most lines bring neither.
  void KeepFiles() {
    if (source_.files().size() != model_.files().size() ||
        source_.has_include_marks()) {
      KeepNewFiles();
    }
  }
  void KeepNewFiles();

  const Settings& settings_;
  Console& screen_;
  ReportSink& sink_;
  std::string base_name_;
  const ReportKind& kind_;
  std::unique_ptr<ReportOutput> output_;
  ModelNeeds needs_;  // the output's, and the line checks'
  ProgressDisplay progress_;
  SymbolTable symbols_;
  SourceReader source_;
  LineScanner scanner_;
  ReportModel model_;
  LineCheckCounts line_checks_;  // /D: what the check sections found
  LineNumber LineNo = 0;
};

}  // namespace srcmap

#endif  // SRCMAP_CLI_RUN_H_
