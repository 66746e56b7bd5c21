// The run core: one pass over a BASIC program that lists and scans its
// lines and writes the report, for the driver, the tests and the fuzzer.
#ifndef SRCMAP_CLI_RUN_H_
#define SRCMAP_CLI_RUN_H_

#include <cstdint>
#include <string>

#include "cli/settings.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/counts.h"
#include "platform/report_sink.h"
#include "platform/status.h"
#include "report/line_checks.h"
#include "report/html_report.h"
#include "report/report_writer.h"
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
};

// The source name without drive and directory: the text after the last
// "\", "/" or ":".
std::string BaseName(const std::string& src_name);

// The file an HTML report goes to when /O names none: `source_file`
// (the source's name as spelled on disk) with its extension replaced by
// ".html".
std::string DefaultHtmlName(const std::string& source_file);

// One run. It owns the source reader, the line scanner, the symbol table
// and the report writer, all built here from the settings.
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

 private:
  // Lists and scans every line, then writes the cross reference.
  Status ProcessLines();
  // The per-line step: the listing, the scan and the progress count.
  Status ProcessLine(const std::string& line);
  // The first failure among `status`, the report's, the screen's and an
  // interrupt.
  Status Check(const Status& status) const;
  // /D: the line that sums up the checks, once the report is closed.
  void ShowLineChecks();
  // With /H: the document's file, /O's name as typed or the default one.
  std::string HtmlOutName();
  // With /H: keeps the include marks the source reader left.
  void KeepIncludeMarks();
  // Without the HTML listing: takes the include marks, and lists the lines
  // that stand for included files not read again.
  void ListSkippedIncludes();
  // A whole program: a module begins on a new page whose headers name it.
  void StartModule();

  const Settings& settings_;
  Console& screen_;
  std::string base_name_;
  ProgressDisplay progress_;
  SymbolTable symbols_;
  SourceReader source_;
  LineScanner scanner_;
  ReportWriter report_;
  LabelStarts label_starts_;     // /D: the lines each label begins
  LineCheckCounts line_checks_;  // /D: what the check sections found
  HtmlReport html_;
  LineNumber LineNo = 0;
  int module_ = -1;               // the module of the last line listed
  std::string listing_subtitle_;  // names that module in a whole program
};

}  // namespace srcmap

#endif  // SRCMAP_CLI_RUN_H_
