// The one interface every output implements: the run opens it, hands it
// each line as the line is read and the whole report model at the end, and
// closes, aborts or discards it. Adding an output is a new ReportOutput and
// one row in the run's table of report kinds (cli/report_kinds.h).
#ifndef SRCMAP_REPORT_REPORT_OUTPUT_H_
#define SRCMAP_REPORT_REPORT_OUTPUT_H_

#include <span>
#include <string>
#include <string_view>

#include "platform/file_id.h"
#include "platform/status.h"
#include "report/report_model.h"

namespace srcmap {

// What every report shows of the program, from the run's settings.
struct ReportContent {
  int TabSize = 4;        // /T
  bool KeyWords = false;  // /K: the keyword section
  bool Listing = true;    // not /C
  bool CrossRef = true;   // not /L
  // A whole program: each module's listing is headed with its name (the
  // text report starts it on a new page).
  bool Modules = false;
};

class ReportOutput {
 public:
  virtual ~ReportOutput() = default;

  // What the model must keep for this output. Asked once, before reading.
  virtual ModelNeeds Needs() const = 0;

  // Opens the output on `out_name`, never on the file `protect` (the
  // source being read).
  virtual Status Open(const std::string& out_name, const FileId& protect) = 0;

  // `line` (with its `text`) was just read, before its scan: `model` holds
  // every line before it (as far as Needs() asked). An output that writes
  // as it reads (the text listing) writes here; the default does nothing.
  virtual void LineRead(const ReportModel& model, const ModelLine& line,
                        std::string_view text) {
    (void)model;
    (void)line;
    (void)text;
  }

  // `line` has been scanned and added to `model` (also when its scan ended
  // the run): `occurrences` are where the scan found its names, with their
  // roles. An output that keeps lines in a form of its own keeps them here;
  // the default does nothing.
  virtual void LineScanned(const ReportModel& model, const ModelLine& line,
                           std::string_view text,
                           std::span<const Occurrence> occurrences) {
    (void)model;
    (void)line;
    (void)text;
    (void)occurrences;
  }

  // An include mark was read after the lines `model` holds (see
  // ModelMark): an output that writes as it reads lists it here; the
  // default does nothing.
  virtual void MarkRead(const ReportModel& model, const ModelMark& mark) {
    (void)model;
    (void)mark;
  }

  // The whole program has been read: writes the rest of the output.
  virtual void WriteReport(const ReportModel& model) = 0;

  // Delivers everything and closes; the first error met, if any.
  virtual Status Close() = 0;
  // After an interrupt: keeps what was written, and (stopped before
  // WriteReport) what `model` holds so far, and puts it in place.
  virtual void Abort(const ReportModel& model) = 0;
  // After a fatal error: drops the output, so that a file it would have
  // replaced keeps its old content.
  virtual void Discard() = 0;

  // The first write error met, if any.
  virtual const Status& status() const = 0;
};

}  // namespace srcmap

#endif  // SRCMAP_REPORT_REPORT_OUTPUT_H_
