// The tags file (/G) and the TAGS file (/E) as outputs of a run: every
// definition the model found, where it stands in its own file.
#ifndef SRCMAP_REPORT_TAGS_OUTPUT_H_
#define SRCMAP_REPORT_TAGS_OUTPUT_H_

#include <string>
#include <vector>

#include "platform/report_sink.h"
#include "report/report_model.h"
#include "report/tags_file.h"
#include "report/whole_output.h"

namespace srcmap {

// The definitions that become tags, in reading order: every label that
// starts a line, each SUB, FUNCTION, DEF FN, TYPE and CONST name, and the
// first declaration of each module-level variable (DIM, REDIM, COMMON,
// SHARED outside a procedure), each named as its line writes it. `files`
// gets the name of each of the model's files as seen from `directory`.
// Needs the model's line texts and definitions.
std::vector<TagDefinition> CollectTags(const ReportModel& model,
                                       const std::string& directory,
                                       std::vector<TagFileName>* files);

class TagsOutput : public WholeOutput {
 public:
  enum class Format { kVim, kEmacs };

  // Writes through `sink` in `format`; `version` is srcmap's. With
  // `exact_name` the file is opened under exactly the name given (the
  // default names `tags` and `TAGS`).
  TagsOutput(ReportSink& sink, Format format, std::string version,
             bool exact_name);

  ModelNeeds Needs() const override;
  // Notes the file's directory: the tags name their files from there.
  Status Open(const std::string& out_name, const FileId& protect) override;
  void WriteReport(const ReportModel& model) override;

 private:
  Format format_;
  std::string version_;
  std::string directory_;  // where the file goes: file names are from here
};

}  // namespace srcmap

#endif  // SRCMAP_REPORT_TAGS_OUTPUT_H_
