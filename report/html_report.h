// The report as one self-contained HTML document: the listing with every
// recorded name linked to its cross-reference entry and every line-number
// reference linked to its line, then the cross reference with every line
// number linked back to the listing. No pages, no script, no outside files.
#ifndef SRCMAP_REPORT_HTML_REPORT_H_
#define SRCMAP_REPORT_HTML_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/counts.h"
#include "platform/report_sink.h"
#include "platform/status.h"
#include "platform/text_file.h"
#include "report/line_checks.h"
#include "report/report_model.h"
#include "report/report_output.h"
#include "symbols/occurrence.h"
#include "symbols/symbol_table.h"

namespace srcmap {

// What the document holds, from the run's settings.
struct HtmlContent : ReportContent {};

class HtmlReport : public ReportOutput {
 public:
  // Writes through `sink`; `base_name` titles the document, dated `date`.
  HtmlReport(ReportSink& sink, std::string base_name, Date date,
             HtmlContent content);

  // With the listing: every line, its text, its occurrences and the
  // definitions (for the label links).
  ModelNeeds Needs() const override;
  // Opens the document on `out_name` (see ReportSink::Open).
  Status Open(const std::string& out_name, const FileId& protect) override;
  // Writes the whole document: the listing, then the cross reference. With
  // the model's line checks (/D), the check sections follow the
  // references, and a reference to a label with a Missing Line Numbers
  // entry is marked and linked to that entry. Lines are written only now,
  // because a reference may name a label that starts a later line.
  void WriteReport(const ReportModel& model) override;
  Status Close() override;
  // After an interrupt or a failure: what was written is kept; stopped
  // before WriteReport, the document holds the lines read so far.
  void Abort(const ReportModel& model) override;
  void Discard() override { sink_.Discard(); }
  const Status& status() const override { return sink_.status(); }

  // Ids: listing line n is "L" and n; the entry of record r is "S" and r;
  // the Missing Line Numbers entry of a label (/D) is MissingId(label), its
  // Duplicate Line Numbers entry DuplicateId(label).
  static std::string MissingId(std::string_view label);
  static std::string DuplicateId(std::string_view label);

 private:
  void WriteHead();
  void WriteListing(const ReportModel& model);
  // Before each line, mark or entry: opens a new block of rows when needed.
  void StartRow();
  // Closes the open block of rows, if any.
  void EndRows();
  void WriteLine(const ReportModel& model, std::size_t index);
  void WriteMark(const ModelMark& mark);
  void WriteCrossReference(const ReportModel& model);
  void WriteLineChecks(const LineChecks& checks);
  // The first line the label `found` (`written` so) refers to starts, 0
  // when none.
  LineNumber LabelLine(const ReportModel& model, const ModelOccurrence& found,
                       std::string_view written) const;
  // Notes, by record, which labels have a Missing Line Numbers entry.
  void MarkMissing(const LineChecks& checks);
  // Starts a section of entries under `title`, ending the one before.
  void StartSection(std::string_view title);
  // Ends the open section, if any.
  void EndSection();
  // One entry of a section, with the element id `id`; each line as often
  // as its run says.
  void WriteEntry(std::string_view id, std::string_view name, RefRuns lines);
  // The line's text from byte `from` up to `to`, tabs expanded from `*col`.
  void WriteText(std::string_view text, std::size_t from, std::size_t to,
                 bool utf8, std::int64_t* col);
  void Put(std::string_view bytes) { out_ += bytes; }
  void PutNumber(std::int64_t n);
  void PutEscaped(std::string_view text);
  void Flush(bool always);

  ReportSink& sink_;
  std::string base_name_;
  Date date_;
  HtmlContent content_;
  std::string out_;  // written to the sink in large pieces
  bool opened_ = false;   // the sink was opened
  bool started_ = false;  // the document is being written
  int rows_in_chunk_ = 0;  // rows in the open block, 0 when none is open
  bool in_section_ = false;   // a section of entries is open
  bool link_entries_ = true;  // names link to entries that will be written

  std::vector<bool> file_is_utf8_;  // by file: its lines read as UTF-8
  // By record: the first line its label starts (0: none), and whether it
  // has a Missing Line Numbers entry.
  std::vector<LineNumber> label_line_;
  std::vector<bool> label_missing_;
};

}  // namespace srcmap

#endif  // SRCMAP_REPORT_HTML_REPORT_H_
