/*
 * Compares the whole line QuickfixLine returns with the expected text, for warnings and a note.
 * Most messages come from MissingLineText and DuplicateLineText, so a change in their wording
 * fails here too.
 */
#include "report/findings.h"

#include "gtest/gtest.h"

namespace srcmap {
namespace {

TEST(QuickfixLineTest, CompilerForm) {
  // Each of the two texts is tried with a number and with a name. LineNo keeps its default of 0,
  // as the line does not show it.
  static const struct {
    Finding finding;
    const char* line;
  } cases[] = {
      {{"prog.bas", 3, 9, Severity::kWarning, MissingLineText("999")},
       "prog.bas:3:9: warning: jump to line 999, which does not exist\n"},
      {{"sub/lib.bi", 12, 1, Severity::kWarning,
        DuplicateLineText("20", "prog.bas", 2)},
       "sub/lib.bi:12:1: warning: line number 20 used again, first at "
       "prog.bas:2\n"},
      {{"p.bas", 1, 6, Severity::kWarning, MissingLineText("Retry")},
       "p.bas:1:6: warning: jump to label Retry, which does not exist\n"},
      {{"p.bas", 4, 1, Severity::kWarning,
        DuplicateLineText("Retry", "p.bas", 2)},
       "p.bas:4:1: warning: label Retry used again, first at p.bas:2\n"},
      {{"p.bas", 7, 6, Severity::kNote, "CALL ABSOLUTE: a library routine"},
       "p.bas:7:6: note: CALL ABSOLUTE: a library routine\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuickfixLine(c.finding), c.line);
}

}  // namespace
}  // namespace srcmap
