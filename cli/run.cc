#include "cli/run.h"

#include "platform/interrupt.h"
#include "report/cross_reference.h"
#include "report/source_listing.h"

namespace srcmap {

std::string BaseName(const std::string& src_name) {
  std::size_t last = src_name.find_last_of("\\/:");
  return last == std::string::npos ? src_name : src_name.substr(last + 1);
}

std::string DefaultHtmlName(const std::string& source_file) {
  const std::size_t dot = source_file.find_last_of('.');
  return (dot == std::string::npos ? source_file : source_file.substr(0, dot)) +
         ".html";
}

namespace {

HtmlContent HtmlContentOf(const Settings& settings) {
  HtmlContent content;
  content.TabSize = settings.TabSize;
  content.KeyWords = settings.KeyWords;
  content.Listing = !settings.CrefOnly;
  content.CrossRef = !settings.ListOnly;
  return content;
}

}  // namespace

Run::Run(const Settings& settings, const RunContext& context)
    : settings_(settings),
      screen_(context.screen),
      base_name_(BaseName(settings.SrcName)),
      progress_(context.screen, settings.CrefOnly, base_name_),
      source_(settings.IncludeOn, progress_, context.directory),
      scanner_(symbols_, source_, progress_, settings.KeyWords,
               settings.ListOnly,
               settings.CheckLines ||
                   (settings.HtmlReport && !settings.CrefOnly),
               settings.ExactScan),
      report_(context.report, settings.PageSize, base_name_, context.date),
      html_(context.report, base_name_, context.date,
            HtmlContentOf(settings)) {
  source_.KeepIncludeMarks(settings.HtmlReport && !settings.CrefOnly);
  source_.HonourIncludeOnce(settings.ExactScan || settings.WholeProgram);
}

void Run::AbortReport() {
  if (settings_.HtmlReport) {
    html_.AbortReport();
  } else {
    report_.AbortReport();
  }
}

std::string Run::HtmlOutName() {
  if (!settings_.OutNameTyped.empty()) return settings_.OutNameTyped;
  std::string source_file = source_.SourceFileName();
  if (source_file.empty()) source_file = base_name_;
  return DefaultHtmlName(source_file);
}

void Run::DiscardReport() {
  if (settings_.HtmlReport) {
    html_.DiscardReport();
  } else {
    report_.DiscardReport();
  }
}

void Run::KeepIncludeMarks() {
  if (!source_.has_include_marks()) return;
  for (const IncludeMark& mark : source_.TakeIncludeMarks()) {
    html_.AddIncludeMark(mark.Begins, mark.Name, mark.Skipped);
  }
}

void Run::ListSkippedIncludes() {
  if (!source_.has_include_marks()) return;
  const bool listing = !settings_.CrefOnly && !settings_.HtmlReport;
  for (const IncludeMark& mark : source_.TakeIncludeMarks()) {
    if (mark.Skipped && listing) {
      ListSkippedInclude(report_, mark.Name, listing_subtitle_);
    }
  }
}

void Run::StartModule() {
  module_ = source_.module_index();
  if (!settings_.WholeProgram) return;
  listing_subtitle_ = ModuleSubtitle(source_.modules()[module_].Name);
  report_.StartNewPage();
}

Status Run::Check(const Status& status) const {
  if (!status.ok()) return status;
  const Status& written =
      settings_.HtmlReport ? html_.status() : report_.status();
  if (!written.ok()) return written;
  if (!screen_.status().ok()) return screen_.status();
  if (InterruptRequested()) return Status::Interrupted();
  return Status::Ok();
}

Status Run::ProduceReport() {
  Status status = symbols_.Create(settings_.MaxRefs);
  if (!status.ok()) return status;
  status = source_.OpenSource(settings_.SrcName);
  if (!status.ok()) return status;
  const std::string out_name =
      settings_.HtmlReport ? HtmlOutName() : TypedOutName(settings_);
  status = settings_.HtmlReport
               ? html_.OpenReport(out_name, source_.source_id())
               : report_.OpenReport(out_name, settings_.Wide,
                                    source_.source_id());
  if (!status.ok()) return status;
  source_.ProtectOutput(report_.replaced_file(),
                        settings_.HtmlReport ? out_name : settings_.OutName);
  LineNo = 0;
  progress_.Start();
  status = ProcessLines();
  if (!status.ok()) return status;
  status = settings_.HtmlReport ? html_.CloseReport() : report_.CloseReport();
  if (status.ok() && settings_.CheckLines) ShowLineChecks();
  return status;
}

void Run::ShowLineChecks() {
  std::string summary = LineCheckSummary(line_checks_);
  if (summary.empty()) return;
  screen_.EndOpenLine();  // after the progress display of /C
  screen_.WriteLine(summary);
}

Status Run::ProcessLines() {
  std::string line;
  for (;;) {
    bool at_end = false;
    Status status = Check(source_.ReadNextLine(&line, &at_end));
    if (!status.ok()) return status;
    if (at_end) break;
    status = ProcessLine(line);
    if (!status.ok()) return status;
  }
  source_.CloseSource();
  const bool check_lines = settings_.CheckLines && !settings_.ListOnly;
  LineChecks checks;
  if (check_lines) {
    checks = FindLineChecks(symbols_, label_starts_);
    line_checks_ = checks.Counts();
  }
  if (settings_.HtmlReport) {
    KeepIncludeMarks();
    html_.WriteDocument(symbols_, check_lines ? &checks : nullptr);
  } else if (!settings_.ListOnly) {
    WriteCrossReference(report_, symbols_, settings_.KeyWords, base_name_);
    if (check_lines) WriteLineChecks(report_, checks);
  }
  return Check(Status::Ok());
}

Status Run::ProcessLine(const std::string& line) {
  ++LineNo;
  const bool html_listing = settings_.HtmlReport && !settings_.CrefOnly;
  const bool text_listing = !settings_.CrefOnly && !settings_.HtmlReport;
  if (source_.module_index() != module_) StartModule();
  if (text_listing) {
    ListSourceLine(report_, line, LineNo, settings_.TabSize, listing_subtitle_);
    Status listed = Check(Status::Ok());
    if (!listed.ok()) return listed;
  }
  // The HTML listing shows where the scan found each name, so it takes the
  // line after the scan; the marks of included files that ended come before
  // it, the mark of one the line opens after it. A line whose scan ends the
  // run is still listed, as the text report lists it before the scan.
  if (html_listing) KeepIncludeMarks();
  Status status = Check(scanner_.ScanLine(line, LineNo));
  if (html_listing) {
    html_.AddLine(line, LineNo, source_.file_index(), scanner_.occurrences());
    KeepIncludeMarks();
  }
  if (!html_listing) ListSkippedIncludes();
  if (!status.ok()) return status;
  if (settings_.CheckLines) label_starts_.Add(scanner_.occurrences(), LineNo);
  progress_.CountLine(LineNo);
  return Status::Ok();
}

}  // namespace srcmap
