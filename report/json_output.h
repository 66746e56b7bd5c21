// The cross reference as one JSON document (/J): the files read, every
// entry with each of its occurrences (file, line, column and role), and
// with /D the line checks. The keys and their order are fixed, so that two
// runs over the same program give the same bytes; doc/srcmap.schema.json
// describes the document.
#ifndef SRCMAP_REPORT_JSON_OUTPUT_H_
#define SRCMAP_REPORT_JSON_OUTPUT_H_

#include <string>
#include <vector>

#include "platform/report_sink.h"
#include "report/whole_output.h"

namespace srcmap {

class JsonOutput : public WholeOutput {
 public:
  // Writes through `sink`; `version` is srcmap's.
  JsonOutput(ReportSink& sink, std::string version);

  ModelNeeds Needs() const override;
  // Notes whether the line's file is UTF-8: the text of a file that is not
  // is read as code page 437.
  void LineRead(const ReportModel& model, const ModelLine& line,
                std::string_view text) override;
  void WriteReport(const ReportModel& model) override;

 private:
  bool FileIsUtf8(std::int32_t file) const;

  std::string version_;
  std::vector<bool> file_is_utf8_;  // by file index; true until shown not
};

}  // namespace srcmap

#endif  // SRCMAP_REPORT_JSON_OUTPUT_H_
