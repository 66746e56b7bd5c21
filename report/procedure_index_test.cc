/*
 * Feeds hand-made mentions to BuildProcedureIndex and checks the result at three levels: the
 * sentences of the findings, the gathered entries, and the finished pages. Mention stands in for
 * the caller that normally derives keys and places, and FindingsOf turns an index into comparable
 * lines. Module numbers in all the tests are positions in kModules, and a mention's file number
 * equals its module unless one is given.
 */
#include "report/procedure_index.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/report_test_util.h"

namespace srcmap {
namespace {

using Texts = std::vector<std::string>;

// The order matters: module 0 is MAIN.BAS, 1 is TWO.BAS and 2 is THREE.BAS in every expected text
// below.
const std::vector<std::string> kModules = {"MAIN.BAS", "TWO.BAS", "THREE.BAS"};

// A mention in module `module` on its file line `line`.
ProcedureMention Mention(const char* name, MentionRole role, int module,
                         LineNumber line,
                         ProcedureKind kind = ProcedureKind::kSub,
                         int file = -1) {
  ProcedureMention mention;
  mention.Name = name;
  std::string key = name;
  // Forms the key as the builder expects it: ASCII letters go to upper case (97 - 32 = 65 turns a
  // into A), and one trailing % or $ is dropped, so Total% and TOTAL share the key TOTAL. The name
  // must not be empty, because back() is called on it.
  for (char& c : key) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (key.back() == '%' || key.back() == '$') key.pop_back();
  mention.Key = key;
  mention.Role = role;
  mention.Kind = kind;
  mention.Place.Module = module;
  // A negative `file` means the module's own file; the tests pass 9 for an include that several
  // modules share.
  mention.Place.File = file < 0 ? module : file;
  mention.Place.FileLine = line;
  mention.Place.Column = 5;
  mention.Place.LineNo = 100 * module + line;
  return mention;
}

constexpr MentionRole kDef = MentionRole::kDefinition;
constexpr MentionRole kDecl = MentionRole::kDeclaration;
constexpr MentionRole kCall = MentionRole::kCall;

// One line a finding, as "MODULE LINE: sentence", with " (note)" after those that are no warning.
// The place is shown by module, so a finding in a shared include appears under the module that
// read it first.
Texts FindingsOf(const std::vector<ProcedureMention>& mentions) {
  ProcedureIndex index = BuildProcedureIndex(mentions);
  Texts texts;
  for (const ProcedureFinding& finding : index.Findings) {
    texts.push_back(kModules[finding.Place.Module] + " " +
                    std::to_string(finding.Place.FileLine) + ": " +
                    FindingText(index, finding, kModules) +
                    (finding.Warning() ? "" : " (note)"));
  }
  return texts;
}

TEST(ProcedureIndexTest, FindingsOfEachKind) {
  static const struct {
    const char* label;
    std::vector<ProcedureMention> mentions;
    Texts findings;
  } cases[] = {
      {"defined in one module, called from two others",
       {Mention("Show", kDef, 2, 4), Mention("Show", kCall, 0, 9),
        Mention("Show", kCall, 1, 3)},
       {}},
      {"declared in a shared include, never defined",
       {Mention("Audit", kDecl, 0, 5, ProcedureKind::kSub, 9),
        Mention("Audit", kDecl, 1, 5, ProcedureKind::kSub, 9)},
       {"MAIN.BAS 5: SUB Audit is declared but defined in no module"}},
      {"defined in two modules and in one twice",
       {Mention("Twice", kDef, 1, 14), Mention("Twice", kDef, 2, 12),
        Mention("Twice", kCall, 0, 1), Mention("Again", kDef, 2, 1),
        Mention("Again", kDef, 2, 8), Mention("Again", kCall, 0, 2)},
       {"THREE.BAS 8: SUB Again is defined twice in THREE.BAS",
        "THREE.BAS 12: SUB Twice is defined in TWO.BAS and again in "
        "THREE.BAS"}},
      {"called after CALL, known nowhere; a library routine is a note",
       {Mention("Refill", kCall, 2, 9), Mention("ABSOLUTE", kCall, 1, 10),
        Mention("Interrupt", kCall, 0, 3)},
       {"THREE.BAS 9: Refill is called but neither defined nor declared",
        "TWO.BAS 10: ABSOLUTE is a Quick-library routine: called here, "
        "defined outside the program (note)",
        "MAIN.BAS 3: Interrupt is a Quick-library routine: called here, "
        "defined outside the program (note)"}},
      {"defined, never called; a type suffix names the same function",
       {Mention("Unused", kDef, 1, 14),
        Mention("Total%", kDecl, 0, 4, ProcedureKind::kFunction),
        Mention("Total", kDef, 1, 9, ProcedureKind::kFunction),
        Mention("TOTAL%", kCall, 0, 10),
        Mention("FNTwice", kDef, 2, 3, ProcedureKind::kDefFn)},
       {"THREE.BAS 3: DEF FN FNTwice is defined but never called",
        "TWO.BAS 14: SUB Unused is defined but never called"}},
  };
  for (const auto& c : cases) {
    // The label tells which case failed, as all of them share this line.
    EXPECT_EQ(FindingsOf(c.mentions), c.findings) << c.label;
  }
}

TEST(ProcedureIndexTest, EntriesGatherTheirPlacesByName) {
  // Total is mentioned first and Show is called before it is defined, so neither the order of
  // entries nor their names can come from the order of reading alone.
  std::vector<ProcedureMention> mentions = {
      Mention("Total%", kDecl, 0, 4, ProcedureKind::kFunction, 9),
      Mention("Total%", kDecl, 1, 4, ProcedureKind::kFunction, 9),
      Mention("Show", kCall, 2, 1),
      Mention("Total", kDef, 1, 9, ProcedureKind::kFunction),
      Mention("Show", kDef, 1, 20),
      Mention("total%", kCall, 2, 10),
      Mention("TOTAL", kCall, 0, 10),
      Mention("Total%", kCall, 2, 11),
  };
  ProcedureIndex index = BuildProcedureIndex(mentions);
  // Total%, Total, total% and TOTAL fall together under one key. ASSERT stops the test here, since
  // the lines below index both entries.
  ASSERT_EQ(index.Entries.size(), 2u);
  const ProcedureEntry& show = index.Entries[0];
  EXPECT_EQ(show.Name, "Show");
  EXPECT_EQ(show.Kind, ProcedureKind::kSub);
  const ProcedureEntry& total = index.Entries[1];
  // The definition's spelling replaces Total%, which the earlier declaration had set.
  EXPECT_EQ(total.Name, "Total");
  EXPECT_EQ(total.Kind, ProcedureKind::kFunction);
  ASSERT_EQ(total.Definitions.size(), 1u);
  EXPECT_EQ(total.Definitions[0].FileLine, 9);
  // The include read by both modules declares it once.
  ASSERT_EQ(total.Declarations.size(), 1u);
  EXPECT_EQ(total.Declarations[0].File, 9);
  // The calls come from modules 2, 0 and 2: each is listed once, in ascending order.
  EXPECT_EQ(total.CallingModules, (std::vector<std::int32_t>{0, 2}));
  // Unlike the modules, repeated calls are all kept.
  EXPECT_EQ(total.Calls.size(), 3u);
  EXPECT_FALSE(total.Library);
}

// The index and the findings on their pages: rows fold at the right edge
// back to their column, a long name puts its rows on the next line, and
// the pages a section goes on to carry its title in the header.
TEST(ProcedureIndexTest, TextLayout) {
  using report_test::Header;
  using report_test::Spaces;
  // The six empty names only fill positions 3 to 8, so that COMMON.BI gets index 9, the file
  // number the declarations use.
  const std::vector<std::string> files = {
      "MAIN.BAS", "TWO.BAS", "THREE.BAS", "", "", "", "", "", "", "COMMON.BI"};
  // Each procedure tries one rule of the layout. Audit has a single row, which must share the line
  // of its name. The name of 22 characters passes column 20 and pushes its kind to the next line,
  // and its four definitions are too wide for one line. Show fills all three rows and, being
  // defined once and called, must leave no finding.
  std::vector<ProcedureMention> mentions = {
      Mention("Show", kDef, 2, 4),
      Mention("Show", kDecl, 0, 2, ProcedureKind::kSub, 9),
      Mention("Show", kCall, 0, 9),
      Mention("Show", kCall, 1, 3),
      Mention("Show", kCall, 2, 30),
      Mention("Audit", kDecl, 0, 5, ProcedureKind::kSub, 9),
      Mention("AVeryLongProcedureName", kDef, 1, 7, ProcedureKind::kFunction),
      Mention("AVeryLongProcedureName", kDef, 2, 9, ProcedureKind::kFunction),
      Mention("AVeryLongProcedureName", kDef, 0, 11, ProcedureKind::kFunction),
      Mention("AVeryLongProcedureName", kDef, 1, 1000,
              ProcedureKind::kFunction),
      Mention("AVeryLongProcedureName", kCall, 0, 12),
  };
  ProcedureIndex index = BuildProcedureIndex(mentions);
  report_test::TestReport report(12);
  WriteProcedureIndex(report.writer, index, ProcedureNames{kModules, files});
  const std::string title = "Procedure Index";
  const std::string findings = "Procedure Findings";
  // Spaces(19), Spaces(29) and Spaces(39) lead to columns 20, 30 and 40, and "Audit" with 14
  // spaces also ends at 19. In the findings, "... in TWO.BAS and" is 57 characters from column 20
  // and ends at 76; " again" would reach 82, so it folds, with no blank left at the end of the
  // line. "... defined twice in TWO.BAS" ends at 78 and stays whole. The break to page 2 falls
  // among the findings, so that page's header must carry their title and not the index's.
  EXPECT_EQ(
      report.Close(),
      Header("  1", title) + "Audit" + Spaces(14) +
          "SUB       declared  COMMON.BI 5\n" + "AVeryLongProcedureName\n" +
          Spaces(19) +
          "FUNCTION  defined   TWO.BAS 7, THREE.BAS 9, MAIN.BAS 11,\n" +
          Spaces(39) + "TWO.BAS 1000\n" + Spaces(29) + "called    MAIN.BAS\n" +
          "Show" + Spaces(15) + "SUB       defined   THREE.BAS 4\n" +
          Spaces(29) + "declared  COMMON.BI 2\n" + Spaces(29) +
          "called    MAIN.BAS, TWO.BAS, THREE.BAS\n" + "\n" + findings +
          "\n\n" + "COMMON.BI 5" + Spaces(8) +
          "SUB Audit is declared but defined in no module\n" +
          Header("  2", findings) + "THREE.BAS 9" + Spaces(8) +
          "FUNCTION AVeryLongProcedureName is defined in TWO.BAS and\n" +
          Spaces(19) + "again in THREE.BAS\n" + "MAIN.BAS 11" + Spaces(8) +
          "FUNCTION AVeryLongProcedureName is defined in TWO.BAS and\n" +
          Spaces(19) + "again in MAIN.BAS\n" + "TWO.BAS 1000" + Spaces(7) +
          "FUNCTION AVeryLongProcedureName is defined twice in TWO.BAS\n");
}

}  // namespace
}  // namespace srcmap
