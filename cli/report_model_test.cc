// The report model as the run core builds it from small programs: the role
// of each name (definition, declaration, reference), what it defines, where
// it stands (file, file line, column), the files read, and the look-up of a
// name's definitions.
#include "report/report_model.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/run.h"
#include "gtest/gtest.h"
#include "platform/ascii.h"
#include "platform/interrupt.h"
#include "testing/string_sink.h"
#include "testing/symbol_names.h"
#include "testing/test_support.h"

namespace srcmap {
namespace {

using testing::StringSink;
using testing::TempDir;

// How a ModelRun reports: the HTML report has the definitions kept (its
// lines it keeps itself), the text report nothing; /D adds the line checks.
enum class Report { kHtml, kText };

// A run of the program PROG.BAS in a directory of its own, kept so that
// its model can be read: kept whole, or with `whole` false only what the
// report asks for.
class ModelRun {
 public:
  ModelRun(const std::map<std::string, std::string>& files, bool exact,
           bool key_words = false, Report report = Report::kHtml,
           bool check_lines = false, bool whole = true) {
    for (const auto& [name, text] : files) dir_.Write(name, text);
    settings_.SrcName = "PROG.BAS";
    settings_.OutName = report == Report::kHtml ? "PROG.HTML" : "PROG.LST";
    settings_.HtmlReport = report == Report::kHtml;
    settings_.IncludeOn = true;
    settings_.ExactScan = exact;
    settings_.KeyWords = key_words;
    settings_.CheckLines = check_lines;
    fd_ = ::open(dir_.File("screen").c_str(),
                 O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    screen_ = std::make_unique<Console>(fd_);
    run_ = std::make_unique<Run>(
        settings_, RunContext{*screen_, sink_, Date{2024, 3, 7}, dir_.path(),
                              whole ? ModelNeeds{.Lines = true,
                                                 .LineTexts = true,
                                                 .Occurrences = true,
                                                 .Definitions = true,
                                                 .IncludeMarks = true,
                                                 .LabelStarts = true}
                                    : ModelNeeds{}});
    InterruptGuard interrupt_guard;
    status_ = run_->ProduceReport();
  }
  ~ModelRun() {
    run_.reset();
    screen_.reset();
    ::close(fd_);
  }

  const Status& status() const { return status_; }
  const ReportModel& model() const { return run_->model(); }

 private:
  TempDir dir_;
  Settings settings_;
  int fd_ = -1;
  std::unique_ptr<Console> screen_;
  StringSink sink_;
  std::unique_ptr<Run> run_;
  Status status_;
};

std::string KindText(DefinitionKind defines) {
  switch (defines) {
    case DefinitionKind::kNothing:
      return "-";
    case DefinitionKind::kLabel:
      return "label";
    case DefinitionKind::kSub:
      return "sub";
    case DefinitionKind::kFunction:
      return "function";
    case DefinitionKind::kDefFn:
      return "deffn";
    case DefinitionKind::kType:
      return "type";
    case DefinitionKind::kConst:
      return "const";
    case DefinitionKind::kVariable:
      return "variable";
  }
  return "?";
}

// An occurrence as "<role> <kind> <name> <file>:<line>:<column>", with
// " in" when it lies inside a SUB or FUNCTION; the role is "def", "decl"
// or "ref".
std::string Shown(const PlacedOccurrence& found) {
  const char* role = found.Role == OccurrenceRole::kDefinition    ? "def"
                     : found.Role == OccurrenceRole::kDeclaration ? "decl"
                                                                  : "ref";
  std::string text =
      std::string(role) + " " + KindText(found.Defines) + " " +
      std::string(
          TrimSpaces(std::string_view(found.Name.data(), found.Name.size()))) +
      " " + std::to_string(found.File) + ":" + std::to_string(found.FileLine) +
      ":" + std::to_string(found.Column);
  if (found.InProcedure) text += " in";
  return text;
}

// The definitions and declarations among the model's occurrences, in
// reading order, each placed; they are also its definitions().
std::vector<std::string> Defined(const ReportModel& model) {
  std::vector<std::string> shown;
  const std::span<const ModelOccurrence> all = model.occurrences();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].Role == OccurrenceRole::kReference) continue;
    shown.push_back(Shown(model.Placed(model.LineIndexOf(i), all[i])));
  }
  std::vector<std::string> definitions;
  for (const PlacedOccurrence& found : model.definitions()) {
    definitions.push_back(Shown(found));
  }
  EXPECT_EQ(definitions, shown);
  return shown;
}

enum Rules { kClassic = 1, kExact = 2, kBoth = kClassic | kExact };

TEST(ReportModelTest, RolesOfNames) {
  const struct {
    const char* label;
    Rules rules;
    std::map<std::string, std::string> files;
    std::vector<std::string> expected;
  } cases[] = {
      {"line numbers that start their lines define them",
       kBoth,
       {{"PROG.BAS", "10 GOTO 20\n20 GOSUB 10: END\n"}},
       {"def label 10 0:1:1", "def label 20 0:2:1"}},
      {"an indented line number: only the exact rules take it as a label",
       kClassic,
       {{"PROG.BAS", "  30 PRINT\n"}},
       {}},
      {"an indented line number: only the exact rules take it as a label",
       kExact,
       {{"PROG.BAS", "  30 PRINT\n"}},
       {"def label 30 0:1:3"}},
      {"a name followed by a colon that begins its line is a label",
       kBoth,
       {{"PROG.BAS", "MenuTrap:\n  GOSUB MenuTrap\n  Back: RETURN\nx = y:\n"}},
       {"def label MenuTrap 0:1:1", "def label Back 0:3:3"}},
      {"SUB, FUNCTION, DEF FN and TYPE define the name after them",
       kBoth,
       {{"PROG.BAS",
         "SUB SetEmployee (a)\n  x = a\nEND SUB\n"
         "FUNCTION HighKeys\n  EXIT FUNCTION\nEND FUNCTION\n"
         "DEF FNTax (v) = v * 2\nDEF FN Area (r) = r * r\n"
         "TYPE Rec\n  a AS INTEGER\nEND TYPE\n"}},
       {"def sub SetEmployee 0:1:5", "def function HighKeys 0:4:10",
        "def deffn FNTax 0:7:5", "def deffn Area 0:8:8", "def type Rec 0:9:6"}},
      {"a keyword where the name should be defines nothing, nor the name "
       "after it",
       kBoth,
       {{"PROG.BAS",
         "SUB Draw (N%)\nEND SUB\nTYPE Point\n  X AS INTEGER\n"
         "END TYPE\nFUNCTION Ok (A)\nEND FUNCTION\n"}},
       {"def function Ok 0:6:10"}},
      {"each name a CONST statement defines, not the names of its values",
       kBoth,
       {{"PROG.BAS", "CONST A = 1, B = MAX(2, A), C = \"x,y\", D = A\n"}},
       {"def const A 0:1:7", "def const B 0:1:14", "def const C 0:1:29",
        "def const D 0:1:40"}},
      {"DECLARE SUB and DECLARE FUNCTION declare the procedure only",
       kBoth,
       {{"PROG.BAS",
         "DECLARE SUB Foo (x AS INTEGER)\nDECLARE FUNCTION HighKeys% ()\n"}},
       {"decl sub Foo 0:1:13", "decl function HighKeys% 0:2:18"}},
      {"DIM SHARED, REDIM PRESERVE and COMMON SHARED /block/ declare their "
       "variables",
       kBoth,
       {{"PROG.BAS",
         "DIM SHARED X(10, 2), Y AS INTEGER, Z AS Rec\n"
         "REDIM PRESERVE W(n)\nCOMMON SHARED /blk/ P, Q\n"}},
       {"decl variable X 0:1:12", "decl variable Y 0:1:22",
        "decl variable Z 0:1:36", "decl variable W 0:2:16",
        "decl variable P 0:3:21", "decl variable Q 0:3:24"}},
      {"STATIC, SHARED and DIM inside a SUB lie inside it; END SUB ends it",
       kBoth,
       {{"PROG.BAS",
         "SUB S\n  STATIC n\n  SHARED g\n  DIM t\nEND SUB\nDIM m\n"}},
       {"def sub S 0:1:5", "decl variable n 0:2:10 in",
        "decl variable g 0:3:10 in", "decl variable t 0:4:7 in",
        "decl variable m 0:6:5"}},
      {"a statement begins after a colon outside strings, and after THEN "
       "and ELSE",
       kBoth,
       {{"PROG.BAS",
         "x = 1: DIM y: PRINT \"a: DIM b\"; z\nIF a THEN DIM q ELSE DIM r\n"
         "PRINT SUB\n"}},
       {"decl variable y 0:1:12", "decl variable q 0:2:15",
        "decl variable r 0:2:26"}},
      {"a label in an included file: its file and its line there",
       kBoth,
       {{"PROG.BAS", "GOSUB Here\n' $INCLUDE: 'inc.bi'\nEND\n"},
        {"inc.bi", "REM the routine\nHere:\n  RETURN\n"}},
       {"def label Here 1:2:1"}},
  };
  for (const auto& c : cases) {
    for (bool exact : {false, true}) {
      if ((c.rules & (exact ? kExact : kClassic)) == 0) continue;
      ModelRun run(c.files, exact);
      ASSERT_TRUE(run.status().ok())
          << c.label << ": " << run.status().message();
      EXPECT_EQ(Defined(run.model()), c.expected)
          << c.label << (exact ? " (exact)" : " (classic)");
    }
  }
}

// The procedures CALL and CALLS name are marked as called, under both rule
// sets; a CALL ABSOLUTE or CALL INTERRUPT phrase is noted as a call even
// when keywords are not recorded.
TEST(ReportModelTest, CalledProcedures) {
  const std::map<std::string, std::string> files = {
      {"PROG.BAS",
       "CALL Foo(1)\nCALLS Bar\nIF x THEN CALL Baz ELSE Qux 1\n"
       "CALL ABSOLUTE(0): CALL INTERRUPT(33)\nPRINT Foo\n"}};
  for (bool exact : {false, true}) {
    for (bool key_words : {false, true}) {
      ModelRun run(files, exact, key_words);
      ASSERT_TRUE(run.status().ok()) << run.status().message();
      // A phrase as the place of its continuation word.
      std::vector<std::string> called;
      const std::span<const ModelOccurrence> all = run.model().occurrences();
      for (std::size_t i = 0; i < all.size(); ++i) {
        if (!all[i].Called) continue;
        const PlacedOccurrence found =
            run.model().Placed(run.model().LineIndexOf(i), all[i]);
        called.push_back(found.Kind == OccurrenceKind::kPhrase
                             ? "phrase " + std::to_string(found.FileLine) +
                                   ":" +
                                   std::to_string(found.ContinuationColumn) +
                                   (found.Record == 0 ? " (no record)" : "")
                             : std::string(TrimSpaces(std::string_view(
                                   found.Name.data(), found.Name.size()))));
      }
      const char* none = key_words ? "" : " (no record)";
      EXPECT_EQ(called,
                (std::vector<std::string>{"Foo", "Bar", "Baz",
                                          std::string("phrase 4:6") + none,
                                          std::string("phrase 4:24") + none}))
          << (exact ? "exact" : "classic") << (key_words ? " /K" : "");
    }
  }
}

// The files read, each line's place in its file, and the columns of a
// joined phrase's words.
TEST(ReportModelTest, FilesLinesAndColumns) {
  ModelRun run({{"PROG.BAS", "A = 1\n' $INCLUDE: 'Sub/inc.bi'\nON A GOTO 10\n"},
                {"Sub/inc.bi", "B = 2\nC = 3\n"}},
               false, true);
  ASSERT_TRUE(run.status().ok()) << run.status().message();
  const ReportModel& model = run.model();
  ASSERT_EQ(model.files().size(), 2u);
  EXPECT_EQ(model.files()[0].Name, "PROG.BAS");
  EXPECT_EQ(model.files()[0].Lines, 3);
  EXPECT_EQ(model.files()[1].Name, "Sub/inc.bi");
  EXPECT_NE(model.files()[1].Path.find("Sub/inc.bi"), std::string::npos);
  EXPECT_EQ(model.files()[1].Lines, 2);
  EXPECT_EQ(model.files()[1].Parent, 0);
  EXPECT_EQ(model.ModuleOf(1), 0);

  std::vector<std::string> places;
  for (const ModelLine& line : model.lines()) {
    places.push_back(std::to_string(line.LineNo) + "=" +
                     std::to_string(line.File) + ":" +
                     std::to_string(line.FileLine));
  }
  EXPECT_EQ(places, (std::vector<std::string>{"1=0:1", "2=0:2", "3=1:1",
                                              "4=1:2", "5=0:3"}));
  ASSERT_EQ(model.include_marks().size(), 2u);
  EXPECT_EQ(model.include_marks()[0].BeforeLine, 2u);
  EXPECT_TRUE(model.include_marks()[0].Begins);
  EXPECT_EQ(model.include_marks()[1].BeforeLine, 4u);
  EXPECT_EQ(model.LineText(3), "C = 3");

  // ON A GOTO 10: the phrase is ON at 1 and GOTO at 6.
  const std::span<const ModelOccurrence> last = model.LineOccurrencesOf(4);
  ASSERT_GE(last.size(), 1u);
  EXPECT_EQ(last[0].Kind, OccurrenceKind::kPhrase);
  EXPECT_EQ(last[0].Column, 1);
  EXPECT_EQ(last[0].Length, 2);
  EXPECT_EQ(last[0].ContinuationColumn, 6);
  EXPECT_EQ(last[0].ContinuationLength, 4);
  EXPECT_EQ(last.back().Kind, OccurrenceKind::kLineLabel);
  EXPECT_EQ(last.back().Column, 11);
}

// A metacommand phrase is read as one token: its length spans both words,
// and it has no continuation of its own.
TEST(ReportModelTest, APhraseReadAsOneTokenSpansBothWords) {
  ModelRun run({{"PROG.BAS", "$If WIN Then\nX = 1: GOSUB 10\n$End If\n"}}, true,
               true);
  ASSERT_TRUE(run.status().ok()) << run.status().message();
  const std::span<const ModelOccurrence> last =
      run.model().LineOccurrencesOf(2);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].Kind, OccurrenceKind::kPhrase);
  EXPECT_EQ(last[0].Column, 1);
  EXPECT_EQ(last[0].Length, 7);
  EXPECT_EQ(last[0].ContinuationColumn, 0);
  EXPECT_EQ(last[0].ContinuationLength, 0);
}

// A name's definitions are found without its type suffix and in any
// letter case; a label as written.
TEST(ReportModelTest, DefinitionsAreFoundWithoutTypeSuffixOrCase) {
  ModelRun run({{"PROG.BAS",
                 "DECLARE FUNCTION HighKeys% ()\nx = HighKeys%\n"
                 "FUNCTION HighKeys\nEND FUNCTION\n010 GOTO 10\n"}},
               true);
  ASSERT_TRUE(run.status().ok()) << run.status().message();
  const ReportModel& model = run.model();
  auto found = [&model](std::string_view name) {
    std::vector<std::string> shown;
    for (std::int32_t at : model.FindDefinitions(name)) {
      shown.push_back(Shown(model.definitions()[static_cast<std::size_t>(at)]));
    }
    return shown;
  };
  const std::vector<std::string> high_keys = {"decl function HighKeys% 0:1:18",
                                              "def function HighKeys 0:3:10"};
  EXPECT_EQ(found("HighKeys%"), high_keys);
  EXPECT_EQ(found("highkeys"), high_keys);
  EXPECT_EQ(found("HIGHKEYS$"), high_keys);
  EXPECT_EQ(found("010"), std::vector<std::string>{"def label 010 0:5:1"});
  EXPECT_TRUE(found("10").empty());
  EXPECT_TRUE(found("x").empty());
  const std::int32_t record =
      model.symbols().Find(model
                               .definitions()[static_cast<std::size_t>(
                                   model.FindDefinitions("HighKeys")[1])]
                               .Name);
  EXPECT_EQ(model.DefinitionsOf(record).size(), 2u);
}

// "label: line line ..." for each entry of a check section.
std::vector<std::string> ShownEntries(const LineCheckSection& section) {
  std::vector<std::string> shown;
  for (const LineCheckEntry& entry : section.Entries) {
    std::string text(entry.Label);
    text += ':';
    for (LineNumber line : srcmap::testing::EveryLine(entry.Lines)) {
      text += ' ';
      text += std::to_string(line);
    }
    shown.push_back(text);
  }
  return shown;
}

// With /D the model keeps each line label that starts its line, grouped by
// label in reading order; the text report keeps nothing else, the HTML
// report also the definitions the starts point to. The checks read the
// same starts either way.
TEST(ReportModelTest, LabelStartsForTheLineChecks) {
  // 30 and 20 are referred to before they start a line, so their records
  // come in another order than their lines; 20 and 30 start more than one.
  const std::map<std::string, std::string> files = {
      {"PROG.BAS",
       "10 GOTO 30\n30 GOSUB 20\n20 RETURN\n' $INCLUDE: 'inc.bi'\n"
       "30 END\n40 GOTO 50\n"},
      {"inc.bi", "20 REM again\n30 REM and again\n"}};
  for (const Report report : {Report::kText, Report::kHtml}) {
    for (bool exact : {false, true}) {
      std::string label = report == Report::kText ? "text" : "html";
      label += exact ? " (exact)" : " (classic)";
      ModelRun run(files, exact, false, report, true, false);
      ASSERT_TRUE(run.status().ok()) << label << ": " << run.status().message();
      const ReportModel& model = run.model();
      const bool html = report == Report::kHtml;
      EXPECT_EQ(model.needs().Definitions, html) << label;
      // Neither has the model keep the lines: the HTML report keeps its own.
      EXPECT_TRUE(model.occurrences().empty()) << label;
      EXPECT_TRUE(model.lines().empty()) << label;

      std::vector<std::string> starts;
      std::int32_t last_record = 0;
      for (const LabelStart& start : model.label_starts()) {
        EXPECT_GE(start.Record, last_record) << label << ": in record order";
        last_record = start.Record;
        const SymbolName& name = model.symbols().Node(start.Record).Name;
        std::string shown(
            TrimSpaces(std::string_view(name.data(), name.size())));
        shown += '@';
        shown += std::to_string(start.LineNo);
        starts.push_back(shown);
        if (html) {
          ASSERT_GE(start.Definition, 0) << label;
          const PlacedOccurrence& defined =
              model.definitions()[static_cast<std::size_t>(start.Definition)];
          EXPECT_EQ(defined.LineNo, start.LineNo) << label;
          EXPECT_EQ(defined.Record, start.Record) << label;
        } else {
          EXPECT_EQ(start.Definition, -1) << label;
        }
      }
      std::sort(starts.begin(), starts.end());
      EXPECT_EQ(starts,
                (std::vector<std::string>{"10@1", "20@3", "20@5", "30@2",
                                          "30@6", "30@7", "40@8"}))
          << label;
      const std::int32_t r30 = model.symbols().Find(testing::Label("30"));
      std::vector<LineNumber> lines30;
      for (const LabelStart& start : model.LabelStartsOf(r30)) {
        lines30.push_back(start.LineNo);
      }
      EXPECT_EQ(lines30, (std::vector<LineNumber>{2, 6, 7})) << label;

      const LineChecks* checks = model.line_checks();
      ASSERT_NE(checks, nullptr) << label;
      EXPECT_EQ(ShownEntries(checks->Missing),
                std::vector<std::string>{"50: 8"})
          << label;
      EXPECT_EQ(ShownEntries(checks->Duplicate),
                (std::vector<std::string>{"20: 3 5", "30: 2 6 7"}))
          << label;
      for (const LineCheckEntry& entry : checks->Duplicate.Entries) {
        if (!html) {
          EXPECT_TRUE(entry.Definitions.empty()) << label;
          continue;
        }
        const std::vector<LineNumber> lines =
            srcmap::testing::EveryLine(entry.Lines);
        ASSERT_EQ(entry.Definitions.size(), lines.size()) << label;
        for (std::size_t i = 0; i < lines.size(); ++i) {
          const PlacedOccurrence& defined =
              model.definitions()[static_cast<std::size_t>(
                  entry.Definitions[i])];
          EXPECT_EQ(defined.LineNo, lines[i]) << label;
          EXPECT_EQ(defined.Record, entry.Record) << label;
        }
      }
    }
  }
}

}  // namespace
}  // namespace srcmap
