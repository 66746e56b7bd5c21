// The table of report kinds: which output a run writes, chosen once from
// the settings, how it is made and what its file is called when /O names
// none. Adding an output is one writer (a ReportOutput) and one row here.
#ifndef SRCMAP_CLI_REPORT_KINDS_H_
#define SRCMAP_CLI_REPORT_KINDS_H_

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cli/settings.h"
#include "platform/clock.h"
#include "platform/report_sink.h"
#include "report/report_output.h"

namespace srcmap {

// What every output is made with besides the settings.
struct OutputContext {
  ReportSink& sink;       // where the output goes, opened on its out name
  std::string base_name;  // the source name without directory, for titles
  Date date;              // for the titles
};

// One row of the table.
struct ReportKind {
  std::string_view Name;  // for messages and tests: "text", "html", ...
  // True when the settings ask for this kind. The rows are asked in order;
  // the last (the text report) is always chosen.
  bool (*Chosen)(const Settings& settings);
  // Makes the output.
  std::unique_ptr<ReportOutput> (*Make)(const Settings& settings,
                                        const OutputContext& context);
  // The name the output is opened on. `source_file` is the main file's
  // name as spelled on disk (the base name when it cannot be found).
  std::string (*OutName)(const Settings& settings,
                         const std::string& source_file);
  // The output's name in messages, given the name it was opened on.
  std::string (*ShownOutName)(const Settings& settings,
                              const std::string& opened);
};

// Every report kind, in the order they are asked.
std::span<const ReportKind> ReportKinds();

// The row the settings choose.
const ReportKind& ChooseReportKind(const Settings& settings);

// The file an output goes to when /O names none: `source_file` (the
// source's name as spelled on disk) with its extension replaced by
// `extension` (".json").
std::string DefaultOutName(const std::string& source_file,
                           std::string_view extension);
// The same for the HTML report: ".html".
std::string DefaultHtmlName(const std::string& source_file);

}  // namespace srcmap

#endif  // SRCMAP_CLI_REPORT_KINDS_H_
