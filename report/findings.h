// What the checks of a run find, each at the token it is about, and the
// line a finding takes in a quickfix list, in the form compilers print and
// editors read (vim's quickfix list, emacs' compilation mode):
// FILE:LINE:COLUMN: warning: TEXT.
#ifndef SRCMAP_REPORT_FINDINGS_H_
#define SRCMAP_REPORT_FINDINGS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/counts.h"
#include "report/report_model.h"

namespace srcmap {

// How grave a finding is, as its line says it.
enum class Severity { kWarning, kNote };

// One finding, at the token it is about.
struct Finding {
  std::string File;         // as opened
  LineNumber Line = 0;      // within that file, from 1
  ColumnNumber Column = 0;  // from 1, in bytes of the line
  Severity Grade = Severity::kWarning;
  std::string Text;
  LineNumber LineNo = 0;  // the running line number, for the order
};

// The finding's line, with its line end.
std::string QuickfixLine(const Finding& finding);

// The texts of the line-number findings: "jump to line 999, which does not
// exist", "line number 20 used again, first at PROG.BAS:3" (a label that is
// a name reads "label Retry").
std::string MissingLineText(std::string_view label);
std::string DuplicateLineText(std::string_view label,
                              std::string_view first_file,
                              LineNumber first_line);

// The occurrences behind the line checks (/D), by the label's record: for a
// label with a Missing Line Numbers entry its references, for one with a
// Duplicate Line Numbers entry the labels that start its lines; each in
// reading order. Empty without the checks.
// A label local to a module of a whole program (see ModulePart) is
// checked in that module: its places are found under KeyOf(record,
// module), every other label's under KeyOf(record, -1).
struct CheckedLabels {
  using Places = std::vector<PlacedOccurrence>;
  std::unordered_map<std::int64_t, Places> Missing;
  std::unordered_map<std::int64_t, Places> Duplicate;

  static std::int64_t KeyOf(std::int32_t record, std::int32_t module) {
    return static_cast<std::int64_t>(record) * (std::int64_t{1} << 32) +
           (static_cast<std::int64_t>(module) + 1);
  }
};
// Needs the model's occurrences.
CheckedLabels FindCheckedLabels(const ReportModel& model);

// Every finding of the run, in reading order: each reference to a missing
// line label, each line that starts a label used before, and in a whole
// program the procedure findings. Needs the model's occurrences and line
// checks.
std::vector<Finding> CollectFindings(const ReportModel& model);

}  // namespace srcmap

#endif  // SRCMAP_REPORT_FINDINGS_H_
