#include "cli/run.h"

#include "platform/interrupt.h"

namespace srcmap {

std::string BaseName(const std::string& src_name) {
  std::size_t last = src_name.find_last_of("\\/:");
  return last == std::string::npos ? src_name : src_name.substr(last + 1);
}

namespace {

// What the run keeps: what the output needs, what the caller asks for, and
// with /D the label starts that the line checks are found from.
ModelNeeds NeedsOf(const ReportOutput& output, const Settings& settings,
                   const ModelNeeds& keep) {
  ModelNeeds needs = output.Needs();
  needs |= keep;
  if (settings.CheckLines && !settings.ListOnly) needs.LabelStarts = true;
  // Every report of a whole program has the procedure index, found from
  // every occurrence.
  if (settings.WholeProgram && !settings.ListOnly) {
    needs.Procedures = needs.LineTexts = needs.Occurrences = true;
    needs.Definitions = true;
  }
  return needs;
}

}  // namespace

Run::Run(const Settings& settings, const RunContext& context)
    : settings_(settings),
      screen_(context.screen),
      sink_(context.report),
      base_name_(BaseName(settings.SrcName)),
      kind_(ChooseReportKind(settings)),
      output_(kind_.Make(
          settings, OutputContext{context.report, base_name_, context.date})),
      needs_(NeedsOf(*output_, settings, context.keep)),
      progress_(context.screen, settings.CrefOnly, base_name_),
      source_(settings.IncludeOn, progress_, context.directory),
      scanner_(symbols_, source_, progress_, settings.KeyWords,
               settings.ListOnly,
               needs_.Occurrences || needs_.Definitions || needs_.LabelStarts,
               settings.ExactScan),
      model_(symbols_, needs_, settings.KeyWords, base_name_) {
  source_.KeepIncludeMarks(model_.needs().Lines || model_.needs().IncludeMarks);
  source_.HonourIncludeOnce(settings.ExactScan || settings.WholeProgram);
  scanner_.HoldNames();
}

void Run::AbortReport() {
  // The look-ups serve what was read so far.
  scanner_.Finish();
  model_.FinishReading();
  output_->Abort(model_);
}

void Run::DiscardReport() { output_->Discard(); }

void Run::KeepNewFiles() {
  const std::vector<ReadFile>& files = source_.files();
  for (auto file = model_.files().size(); file < files.size(); ++file) {
    const ReadFile& read = files[file];
    if (read.Parent < 0) {
      model_.AddModule(read.Name, read.Path);
    } else {
      model_.AddFile(read.Name, read.Path, read.Parent);
    }
  }
  if (!source_.has_include_marks()) return;
  for (const IncludeMark& mark : source_.TakeIncludeMarks()) {
    output_->MarkRead(model_, model_.AddIncludeMark(mark.Begins, mark.File,
                                                    mark.Name, mark.Skipped));
  }
}

bool Run::Healthy() const {
  return output_->status().ok() && screen_.status().ok() &&
         !InterruptRequested();
}

Status Run::Check(const Status& status) const {
  if (!status.ok()) return status;
  if (!output_->status().ok()) return output_->status();
  if (!screen_.status().ok()) return screen_.status();
  if (InterruptRequested()) return Status::Interrupted();
  return Status::Ok();
}

Status Run::ProduceReport() {
  // A whole program, or a program read with the exact rules, may hold more
  // names than /R asks for: the table then grows as needed.
  Status status = symbols_.Create(
      settings_.MaxRefs, settings_.WholeProgram || settings_.ExactScan);
  if (!status.ok()) return status;
  status = source_.OpenSource(settings_.SrcName);
  if (!status.ok()) return status;
  KeepFiles();
  std::string source_file = source_.SourceFileName();
  if (source_file.empty()) source_file = base_name_;
  const std::string out_name = kind_.OutName(settings_, source_file);
  status = output_->Open(out_name, source_.source_id());
  if (!status.ok()) return status;
  source_.ProtectOutput(sink_.replaced_file(),
                        kind_.ShownOutName(settings_, out_name));
  LineNo = 0;
  progress_.Start();
  status = ProcessLines();
  if (!status.ok()) return status;
  status = output_->Close();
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
  std::string_view line;
  for (;;) {
    bool at_end = false;
    Status status = source_.ReadNextLine(&line, &at_end);
    if (!status.ok() || !Healthy()) return Check(status);
    if (at_end) break;
    status = ProcessLine(line);
    if (!status.ok()) return status;
  }
  source_.CloseSource();
  KeepFiles();
  scanner_.Finish();
  model_.FinishReading();
  if (settings_.CheckLines && !settings_.ListOnly) {
    LineChecks checks = FindLineChecks(model_);
    line_checks_ = checks.Counts();
    model_.SetLineChecks(std::move(checks));
  }
  output_->WriteReport(model_);
  return Check(Status::Ok());
}

Status Run::ProcessLine(std::string_view line) {
  ++LineNo;
  // The files and marks of included files that ended come before the line;
  // the mark of one the line opens after it.
  KeepFiles();
  const ModelLine placed{LineNo, source_.file_index(), source_.file_line(),
                         source_.line_offset()};
  output_->LineRead(model_, placed, line);
  if (!Healthy()) return Check(Status::Ok());
  // A line whose scan ends the run is still kept, as the listing shows it.
  Status status = scanner_.ScanLine(line, LineNo);
  if (!status.ok() || !Healthy()) status = Check(status);
  model_.AddLine(line, placed.LineNo, placed.File, placed.FileLine,
                 scanner_.occurrences(), placed.FileOffset);
  output_->LineScanned(model_, placed, line, scanner_.occurrences());
  KeepFiles();
  if (!status.ok()) return status;
  progress_.CountLine(LineNo);
  return Status::Ok();
}

}  // namespace srcmap
