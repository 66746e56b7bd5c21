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
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/counts.h"
#include "platform/report_sink.h"
#include "platform/status.h"
#include "platform/text_file.h"
#include "report/line_checks.h"
#include "symbols/occurrence.h"
#include "symbols/symbol_table.h"

namespace srcmap {

// What the document holds, from the run's settings.
struct HtmlContent {
  int TabSize = 4;          // /T
  bool KeyWords = false;    // /K: the keyword section
  bool Listing = true;      // not /C
  bool CrossRef = true;     // not /L
};

class HtmlReport {
 public:
  // Writes through `sink`; `base_name` titles the document, dated `date`.
  HtmlReport(ReportSink& sink, std::string base_name, Date date,
             HtmlContent content);

  // Opens the document on `out_name` (see ReportSink::Open).
  Status OpenReport(const std::string& out_name, const FileId& protect);

  // Keeps a listed line for the document: its running number, the file it
  // comes from (0 the main file, see SourceReader::file_index) and where the
  // scan found its names. Lines are written when the whole program has been
  // read, because a reference may name a label that starts a later line.
  void AddLine(std::string_view text, LineNumber line_no, int file,
               const LineOccurrences& occurrences);
  // Keeps the line that marks where an included file, named as written,
  // begins or ends, after the lines added so far.
  void AddIncludeMark(bool begins, std::string_view name);

  // Writes the whole document: the listing, then the cross reference of
  // `symbols`. With `checks` (/D, null without), the check sections follow
  // the references, and a reference to a label with a Missing Line Numbers
  // entry is marked and linked to that entry.
  void WriteDocument(const SymbolTable& symbols, const LineChecks* checks);

  Status CloseReport();
  // After an interrupt or a failure: what was written is kept; stopped
  // before WriteDocument, the document holds the lines kept so far.
  void AbortReport();
  // After a fatal error: drops the document, so that a file it would have
  // replaced keeps its old content.
  void DiscardReport() { sink_.Discard(); }
  // The first write error met, if any.
  const Status& status() const { return sink_.status(); }

  // Ids: listing line n is "L" and n; the entry of record r is "S" and r;
  // the Missing Line Numbers entry of a label (/D) is MissingId(label), its
  // Duplicate Line Numbers entry DuplicateId(label).
  static std::string MissingId(std::string_view label);
  static std::string DuplicateId(std::string_view label);

 private:
  // A name on a kept line that becomes a link.
  struct Link {
    ColumnNumber Column;  // from 1, in source bytes
    ColumnNumber Length;
    std::int32_t Target;  // a record, or a label index
    std::uint8_t To;      // one of the LinkTo values in the .cc
  };
  struct KeptLine {
    LineNumber LineNo;
    std::int32_t File;
    std::size_t TextEnd;   // the text runs from the previous line's end
    std::size_t LinksEnd;  // likewise in links_
  };
  struct KeptMark {
    std::size_t BeforeLine;  // index in lines_ of the line it precedes
    bool Begins;
    std::string Name;
  };

  int LabelIndex(const SymbolName& name);
  void WriteHead();
  void WriteListing();
  // Before each line, mark or entry: opens a new block of rows when needed.
  void StartRow();
  // Closes the open block of rows, if any.
  void EndRows();
  void WriteLine(std::size_t index);
  void WriteMark(const KeptMark& mark);
  void WriteCrossReference(const SymbolTable& symbols);
  void WriteLineChecks(const LineChecks& checks);
  // Notes which labels have a Missing Line Numbers entry.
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

  std::vector<KeptLine> lines_;
  std::string text_;
  std::vector<Link> links_;
  std::vector<KeptMark> marks_;
  std::vector<bool> file_is_utf8_;
  // Labels as written (no padding), each with the first line it starts.
  std::unordered_map<std::string, int> label_index_;
  std::vector<std::string> labels_;
  std::vector<LineNumber> label_first_line_;  // 0 when it starts none
  std::vector<bool> label_missing_;  // by label index: has a Missing entry
};

}  // namespace srcmap

#endif  // SRCMAP_REPORT_HTML_REPORT_H_
