// Findings as the lines compilers print and editors read (vim's quickfix
// list, emacs' compilation mode): FILE:LINE:COLUMN: warning: TEXT.
#ifndef SRCMAP_REPORT_QUICKFIX_LIST_H_
#define SRCMAP_REPORT_QUICKFIX_LIST_H_

#include <string>
#include <string_view>

#include "platform/counts.h"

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

}  // namespace srcmap

#endif  // SRCMAP_REPORT_QUICKFIX_LIST_H_
