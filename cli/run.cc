#include "cli/run.h"

#include "platform/interrupt.h"
#include "report/cross_reference.h"
#include "report/source_listing.h"

namespace srcmap {

std::string BaseName(const std::string& src_name) {
  std::size_t last = src_name.find_last_of("\\/:");
  return last == std::string::npos ? src_name : src_name.substr(last + 1);
}

Run::Run(const Settings& settings, const RunContext& context)
    : settings_(settings),
      screen_(context.screen),
      base_name_(BaseName(settings.SrcName)),
      progress_(context.screen, settings.CrefOnly, base_name_),
      source_(settings.IncludeOn, progress_, context.directory),
      scanner_(symbols_, source_, progress_, settings.KeyWords,
               settings.ListOnly),
      report_(context.report, settings.PageSize, base_name_, context.date) {}

Status Run::Check(const Status& status) const {
  if (!status.ok()) return status;
  if (!report_.status().ok()) return report_.status();
  if (!screen_.status().ok()) return screen_.status();
  if (InterruptRequested()) return Status::Interrupted();
  return Status::Ok();
}

Status Run::ProduceReport() {
  Status status = symbols_.Create(settings_.MaxRefs);
  if (!status.ok()) return status;
  status = source_.OpenSource(settings_.SrcName);
  if (!status.ok()) return status;
  status = report_.OpenReport(TypedOutName(settings_), settings_.Wide,
                              source_.source_id());
  if (!status.ok()) return status;
  source_.ProtectOutput(report_.replaced_file(), settings_.OutName);
  LineNo = 0;
  progress_.Start();
  status = ProcessLines();
  if (!status.ok()) return status;
  return report_.CloseReport();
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
  if (!settings_.ListOnly) {
    WriteCrossReference(report_, symbols_, settings_.KeyWords, base_name_);
  }
  return Check(Status::Ok());
}

Status Run::ProcessLine(const std::string& line) {
  ++LineNo;
  if (!settings_.CrefOnly) {
    ListSourceLine(report_, line, LineNo, settings_.TabSize);
    Status listed = Check(Status::Ok());
    if (!listed.ok()) return listed;
  }
  Status status = Check(scanner_.ScanLine(line, LineNo));
  if (!status.ok()) return status;
  progress_.CountLine(LineNo);
  return Status::Ok();
}

}  // namespace srcmap
