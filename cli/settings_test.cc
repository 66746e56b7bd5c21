/*
 * Checks how argument lists become run settings, messages and an action, without reading a source
 * or writing a report. Most tests walk a table: each row's arguments go through ParseCommandLine,
 * mostly by way of the helper Parse, and the resulting fields are compared with the row's
 * expectations. The tests that must tell usage, help and failure apart read the action from
 * ParseCommandLine directly. Each call builds new settings, so rows share no state and their order
 * is free. The label or argument streamed after an expectation is what identifies a failing row.
 */
#include "cli/settings.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace srcmap {
namespace {

// The parts of a CommandLine that most tests compare, with the action reduced to a yes or no.
struct Parsed {
  Status status;
  // True for kRun alone. False covers usage, help, version and failure alike, so a test that must
  // separate these has to look at the action itself or at the status.
  bool accepted = false;
  Settings settings;
  std::vector<std::string> messages;
};

// Flattens one parse into a Parsed. The status is the failure member, which stays ok when options
// are merely rejected: a rejection shows up as accepted false plus a message, while a failure such
// as an overflow shows up in the status.
Parsed Parse(const std::vector<std::string>& args) {
  CommandLine command = ParseCommandLine(args);
  Parsed p;
  p.status = command.failure;
  p.accepted = command.action == CommandLine::Action::kRun;
  p.settings = command.settings;
  p.messages = command.messages;
  return p;
}

using Args = std::vector<std::string>;
using Messages = std::vector<std::string>;

TEST(ParseCommandLineTest, NamesOptionsAndMessages) {
  // An out_name of "PRN" shows that the parse reached its end, where defaults are filled in; ""
  // shows that it stopped early. With {"prog", "x", "/v"}, X has no slash or dash, so parsing
  // returns at once: /V gets no message and OutName stays empty. Unknown options and conflicts
  // only mark the line as rejected, so parsing goes on and "PRN" is still set.
  static const struct {
    const char* label;
    Args args;
    bool accepted;
    Messages messages;
    // The first argument that is not blank is the name whatever it looks like, so "/C" gives
    // "/C.BAS". Only a dot after the last slash or backslash keeps .BAS from being added.
    std::string src_name;
    std::string out_name;
  } cases[] = {
      {"empty tail", {}, false, {}, "", "PRN"},
      {"blank arguments are skipped", {"", "  "}, false, {}, "", "PRN"},
      {"name gets .BAS", {"prog"}, true, {}, "PROG.BAS", "PRN"},
      {"trailing dot kept", {"prog."}, true, {}, "PROG.", "PRN"},
      {"dotted directories, backslashes",
       {"..\\src\\prog"},
       true,
       {},
       "..\\SRC\\PROG.BAS",
       "PRN"},
      {"dotted directories, slashes",
       {"./v1.2/prog"},
       true,
       {},
       "./V1.2/PROG.BAS",
       "PRN"},
      {"dot in the file's own name kept",
       {"../v1.2/prog.txt"},
       true,
       {},
       "../V1.2/PROG.TXT",
       "PRN"},
      {"trailing dot after a directory kept",
       {"../prog."},
       true,
       {},
       "../PROG.",
       "PRN"},
      {"spaces inside one argument",
       {" Save Image Demo.bas "},
       true,
       {},
       "SAVE IMAGE DEMO.BAS",
       "PRN"},
      {"option first is the name",
       {"/C", "prog"},
       false,
       {"Illegal Option PROG"},
       "/C.BAS",
       ""},
      {"illegal option stops the parse",
       {"prog", "x", "/v"},
       false,
       {"Illegal Option X"},
       "PROG.BAS",
       ""},
      {"conflict /c /l",
       {"prog", "/c", "/l"},
       false,
       {"Conflicting Options /C /L"},
       "PROG.BAS",
       "PRN"},
      {"conflict /l /c",
       {"prog", "/l", "/c"},
       false,
       {"Conflicting Options /C /L"},
       "PROG.BAS",
       "PRN"},
      {"unknown options go on",
       {"prog", "/v", "/y", "/k"},
       false,
       {"Unknown Option /V", "Unknown Option /Y"},
       "PROG.BAS",
       "PRN"},
      {"lone slash",
       {"prog", "/"},
       false,
       {"Unknown Option /"},
       "PROG.BAS",
       "PRN"},
      {"output name", {"prog", "/oout.lst"}, true, {}, "PROG.BAS", "OUT.LST"},
      {"empty output name", {"prog", "/o"}, true, {}, "PROG.BAS", "PRN"},
      {"last output wins", {"prog", "-oa", "/ob"}, true, {}, "PROG.BAS", "B"},
      {"letters after C ignored", {"prog", "/cx"}, true, {}, "PROG.BAS", "PRN"},
  };
  for (const auto& c : cases) {
    Parsed p = Parse(c.args);
    // Holds for the rejected rows too, since a bad option is reported through messages and not as
    // a failure.
    EXPECT_TRUE(p.status.ok()) << c.label;
    EXPECT_EQ(p.accepted, c.accepted) << c.label;
    EXPECT_EQ(p.messages, c.messages) << c.label;
    EXPECT_EQ(p.settings.SrcName, c.src_name) << c.label;
    EXPECT_EQ(p.settings.OutName, c.out_name) << c.label;
  }
}

// The output name keeps its typed spelling for the file it creates; the
// upper-cased OutName is what devices and messages go by.
TEST(ParseCommandLineTest, OutputNameAsTyped) {
  // The typed name is cut from the raw argument after trimming, so " /oSub\Prog.Lst " loses its
  // outer spaces and "/o" but keeps its case. A later /O replaces both spellings together: an
  // empty one after "/oa.lst" clears them, OutName becomes "PRN", and TypedOutName falls back to
  // it.
  static const struct {
    Args args;
    std::string out_name;
    std::string typed;  // TypedOutName
  } cases[] = {
      {{"prog", " /oSub\\Prog.Lst "}, "SUB\\PROG.LST", "Sub\\Prog.Lst"},
      {{"prog", "/ocon"}, "CON", "con"},
      {{"prog", "/oa.lst", "/OB.lst"}, "B.LST", "B.lst"},
      {{"prog", "/oa.lst", "/o"}, "PRN", "PRN"},
      {{"prog"}, "PRN", "PRN"},
  };
  for (const auto& c : cases) {
    Parsed p = Parse(c.args);
    ASSERT_TRUE(p.accepted) << c.args.back();
    EXPECT_EQ(p.settings.OutName, c.out_name) << c.args.back();
    EXPECT_EQ(TypedOutName(p.settings), c.typed) << c.args.back();
  }
}

// --help and --version count only where the file name stands.
TEST(ParseCommandLineTest, HelpAndVersion) {
  // The whole first argument must match after trimming and upper-casing. "--helpme" does not, so
  // it is taken as a source name and the action is kRun. After "prog", "--help" is read as an
  // option whose letter is a second dash, which is unknown and leads to the usage text.
  static const struct {
    Args args;
    CommandLine::Action action;
  } cases[] = {
      {{"--help"}, CommandLine::Action::kShowHelp},
      {{"", " --HELP ", "/x"}, CommandLine::Action::kShowHelp},
      {{"--version"}, CommandLine::Action::kShowVersion},
      {{"prog", "--help"}, CommandLine::Action::kShowUsage},
      {{"--helpme"}, CommandLine::Action::kRun},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseCommandLine(c.args).action, c.action) << c.args.back();
  }
}

TEST(ParseCommandLineTest, FlagsAndDefaults) {
  // Mixes slash and dash, lower and upper case, since either sign introduces an option and the
  // letter is compared after upper-casing.
  Parsed p = Parse({"prog", "/i", "-K", "/w", "/c"});
  ASSERT_TRUE(p.accepted);
  EXPECT_TRUE(p.settings.IncludeOn);
  EXPECT_TRUE(p.settings.KeyWords);
  EXPECT_TRUE(p.settings.Wide);
  EXPECT_TRUE(p.settings.CrefOnly);
  EXPECT_FALSE(p.settings.ListOnly);

  Parsed plain = Parse({"prog"});
  EXPECT_FALSE(plain.settings.IncludeOn || plain.settings.KeyWords ||
               plain.settings.Wide || plain.settings.CrefOnly ||
               plain.settings.ListOnly || plain.settings.HtmlReport);
  // Stays empty although OutName has become "PRN". That difference lets the parser tell a printer
  // chosen by default from one named with /O, which matters when an output option is given.
  EXPECT_EQ(plain.settings.OutNameTyped, "");

  // The letter alone selects /H and the x after it is ignored, whereas for /O everything after the
  // letter is the name.
  Parsed html = Parse({"prog", "/hx", " /oSub/Prog.Htm "});
  EXPECT_TRUE(html.settings.HtmlReport);
  EXPECT_EQ(html.settings.OutName, "SUB/PROG.HTM");
  EXPECT_EQ(html.settings.OutNameTyped, "Sub/Prog.Htm");
  EXPECT_EQ(plain.settings.PageSize, 60);
  EXPECT_EQ(plain.settings.TabSize, 4);
  EXPECT_EQ(plain.settings.MaxRefs, 1000);
}

TEST(ParseCommandLineTest, LineChecksAndExactScanning) {
  // A refused option leaves its own flag unset and the earlier one standing, so the expected flags
  // depend on the order: /D then /L keeps CheckLines, /L then /D never sets it. In "/c /d /l" the
  // single /L clashes with two flags and gives both messages; in "/l /c /d" the later options give
  // one each.
  const struct {
    const char* label;
    Args args;
    bool accepted;
    Messages messages;
    bool check_lines;
    bool exact_scan;
  } cases[] = {
      {"neither", {"prog"}, true, {}, false, false},
      {"both, letters after them ignored", {"prog", "/dx", "-Xd"}, true, {},
       true, true},
      {"/X with every other option",
       {"prog", "/x", "/c", "/i", "/k", "/w", "/d"}, true, {}, true, true},
      {"/X with /L", {"prog", "/l", "/x"}, true, {}, false, true},
      {"/D then /L", {"prog", "/d", "/l"}, false,
       {"Conflicting Options /D /L"}, true, false},
      {"/L then /D", {"prog", "/l", "/d"}, false,
       {"Conflicting Options /D /L"}, false, false},
      {"/C /D /L: both conflicts, /C /L first", {"prog", "/c", "/d", "/l"},
       false, {"Conflicting Options /C /L", "Conflicting Options /D /L"},
       true, false},
      {"/L /C /D: in the order given", {"prog", "/l", "/c", "/d"}, false,
       {"Conflicting Options /C /L", "Conflicting Options /D /L"}, false,
       false},
  };
  for (const auto& c : cases) {
    Parsed p = Parse(c.args);
    EXPECT_TRUE(p.status.ok()) << c.label;
    EXPECT_EQ(p.accepted, c.accepted) << c.label;
    EXPECT_EQ(p.messages, c.messages) << c.label;
    EXPECT_EQ(p.settings.CheckLines, c.check_lines) << c.label;
    EXPECT_EQ(p.settings.ExactScan, c.exact_scan) << c.label;
    // Checked on accepted rows only, as these are the settings a run would use; such a run must
    // not combine line checks with a listing that collects no labels.
    if (c.accepted) {
      EXPECT_FALSE(p.settings.CheckLines && p.settings.ListOnly) << c.label;
    }
  }
}

// /E, /G, /H, /J and /Q each write their own output: one of them at most,
// each conflict named by its two letters in order. Each reads with the
// exact rules; /Q goes to standard output unless /O names another output.
TEST(ParseCommandLineTest, EditorOutputs) {
  // The adjustments for an editor output come after the last argument and are made even when the
  // line was rejected. Hence "/g /j" still expects exact scanning, and in "/c /j /l /q" the /L
  // still meets the /C flag and conflicts before that flag is cleared. In "/q /g /e" the refused
  // /G is never set, so /E conflicts with /Q alone.
  const struct {
    const char* label;
    Args args;
    bool accepted;
    Messages messages;
    std::string out_name;
    // Spelled in the order E, G, H, J, Q, the order in which the loop below collects them. A
    // refused option must not appear here.
    std::string flags;  // the letters of the output options set
    bool exact_scan;
  } cases[] = {
      {"none", {"prog"}, true, {}, "PRN", "", false},
      {"/G", {"prog", "/g"}, true, {}, "PRN", "G", true},
      {"/E", {"prog", "-E"}, true, {}, "PRN", "E", true},
      {"/J", {"prog", "/j"}, true, {}, "PRN", "J", true},
      {"/Q to standard output", {"prog", "/q"}, true, {}, "CON", "Q", true},
      {"/Q to a file",
       {"prog", "/q", "/oerr.txt"},
       true,
       {},
       "ERR.TXT",
       "Q",
       true},
      {"/Q after an empty /O",
       {"prog", "/oa", "/o", "/q"},
       true,
       {},
       "CON",
       "Q",
       true},
      {"/G twice", {"prog", "/g", "/G"}, true, {}, "PRN", "G", true},
      {"/G with what has no effect on it",
       {"prog", "/g", "/c", "/w", "/p5", "/t8", "/i", "/k", "/d"},
       true,
       {},
       "PRN",
       "G",
       true},
      {"/J with /L", {"prog", "/l", "/j"}, true, {}, "PRN", "J", true},
      {"/G /J",
       {"prog", "/g", "/j"},
       false,
       {"Conflicting Options /G /J"},
       "PRN",
       "G",
       true},
      {"/J /G: the letters in order",
       {"prog", "/j", "/g"},
       false,
       {"Conflicting Options /G /J"},
       "PRN",
       "J",
       true},
      {"/H /Q",
       {"prog", "/h", "/q"},
       false,
       {"Conflicting Options /H /Q"},
       "PRN",
       "H",
       false},
      {"/E /H",
       {"prog", "/e", "/h"},
       false,
       {"Conflicting Options /E /H"},
       "PRN",
       "E",
       true},
      {"three: each conflict with the one chosen",
       {"prog", "/q", "/g", "/e"},
       false,
       {"Conflicting Options /G /Q", "Conflicting Options /E /Q"},
       "CON",
       "Q",
       true},
      {"with /C /L as before",
       {"prog", "/c", "/j", "/l", "/q"},
       false,
       {"Conflicting Options /C /L", "Conflicting Options /J /Q"},
       "PRN",
       "J",
       true},
  };
  for (const auto& c : cases) {
    Parsed p = Parse(c.args);
    EXPECT_TRUE(p.status.ok()) << c.label;
    EXPECT_EQ(p.accepted, c.accepted) << c.label;
    EXPECT_EQ(p.messages, c.messages) << c.label;
    EXPECT_EQ(p.settings.OutName, c.out_name) << c.label;
    std::string flags;
    if (p.settings.EmacsTags) flags += 'E';
    if (p.settings.TagsFile) flags += 'G';
    if (p.settings.HtmlReport) flags += 'H';
    if (p.settings.JsonReport) flags += 'J';
    if (p.settings.QuickfixList) flags += 'Q';
    EXPECT_EQ(flags, c.flags) << c.label;
    EXPECT_EQ(p.settings.ExactScan, c.exact_scan) << c.label;
    // H is left out: the HTML report excludes the other outputs, but it is not an editor output
    // and does not turn on exact scanning, as the "/H /Q" row shows.
    const bool editor = flags.find_first_of("EGJQ") != std::string::npos;
    EXPECT_EQ(EditorOutput(p.settings), editor) << c.label;
    if (editor) {
      // Both flags are cleared at the end of the parse, so "/l /j" is accepted although /L was
      // given.
      EXPECT_FALSE(p.settings.CrefOnly || p.settings.ListOnly) << c.label;
    }
    if (p.settings.QuickfixList) {
      EXPECT_TRUE(p.settings.CheckLines) << c.label;
    }
  }
}

// A source name ending in .MAK, in any case, names a whole program; the
// name is kept as given, with no .BAS added.
TEST(ParseCommandLineTest, ModuleListNames) {
  // The extension is tested on the finished name. "shop.make" has a dot and is kept, but is no
  // module list; in "mak.d/shop" the dot belongs to the directory, so .BAS is added and that
  // decides the result.
  const struct {
    const char* arg;
    const char* src_name;
    bool whole_program;
  } cases[] = {
      {"shop.mak", "SHOP.MAK", true},
      {"Sub\\Shop.Mak", "SUB\\SHOP.MAK", true},
      {"shop", "SHOP.BAS", false},
      {"shop.make", "SHOP.MAKE", false},
      {"mak.d/shop", "MAK.D/SHOP.BAS", false},
  };
  for (const auto& c : cases) {
    Parsed p = Parse({c.arg, "/c"});
    EXPECT_TRUE(p.accepted) << c.arg;
    EXPECT_EQ(p.settings.SrcName, c.src_name) << c.arg;
    EXPECT_EQ(p.settings.WholeProgram, c.whole_program) << c.arg;
  }
}

TEST(ParseCommandLineTest, NumbersReadLikeVal) {
  // A value that comes out as 0 gives the default 60, whether typed as 0, missing, not a number or
  // rounded down. Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and .5 gives 0 and so
  // 60. An exponent letter without digits is dropped, so 12e is 12. 1e-400 is too small for a
  // double and counts as 0. Negative page sizes pass through unchanged.
  static const struct {
    const char* arg;
    int page_size;
  } cases[] = {
      {"/p", 60},       {"/p0", 60},      {"/p66x", 66},   {"/p66", 66},
      {"/p+7", 7},      {"/p-3", -3},     {"/p1.4", 1},    {"/p1.6", 2},
      {"/p2.5", 2},     {"/p3.5", 4},     {"/p.5", 60},    {"/p1e2", 100},
      {"/p1d2", 100},   {"/p12e", 12},    {"/p5e-1", 60},  {"/px", 60},
      {"/p&h10", 60},   {"/p32767", 32767}, {"/p-32768", -32768},
      {"/p1e-400", 60},
  };
  for (const auto& c : cases) {
    Parsed p = Parse({"prog", c.arg});
    ASSERT_TRUE(p.status.ok()) << c.arg;
    EXPECT_EQ(p.settings.PageSize, c.page_size) << c.arg;
  }
  // The three number options fill separate settings, and the later /T replaces the earlier one.
  Parsed all = Parse({"prog", "/t8", "/r5000", "/p66", "/t2"});
  EXPECT_EQ(all.settings.TabSize, 2);
  EXPECT_EQ(all.settings.MaxRefs, 5000);
  EXPECT_EQ(all.settings.PageSize, 66);
}

TEST(ParseCommandLineTest, OutOfRangeNumberIsAnOverflow) {
  // 32768 and -32769 lie just outside the range. 1e400 does not fit a double and is caught by its
  // own flag, while the twenty nines fit one and fail the range comparison.
  for (const char* arg : {"/r40000", "/p32768", "/t-32769", "/p1e400",
                          "/r99999999999999999999"}) {
    Parsed p = Parse({"prog", arg});
    EXPECT_EQ(p.status.code(), Status::Code::kFailed) << arg;
    EXPECT_NE(p.status.message().find("Overflow"), std::string::npos) << arg;
  }
}

TEST(ParseCommandLineTest, Actions) {
  // The rows fix which outcome wins when several apply. A number overflow ends the parse at once;
  // next a rejected option shows the usage, so "/r-3 /v" does not fail; then come the printer
  // refusal and the negative /R. The printer is refused only when /O names it, in any case: a
  // plain /H runs although its OutName is "PRN".
  const struct {
    const char* label;
    Args args;
    CommandLine::Action action;
    std::string failure;
  } cases[] = {
      {"run", {"prog", "/r5"}, CommandLine::Action::kRun, ""},
      {"usage without a name", {}, CommandLine::Action::kShowUsage, ""},
      {"usage after a rejected option",
       {"prog", "/v"},
       CommandLine::Action::kShowUsage,
       ""},
      {"negative /R",
       {"prog", "/r-3"},
       CommandLine::Action::kFail,
       "Cannot make a symbol table for -3 names: /R needs a positive number"},
      {"negative /R with the usage",
       {"prog", "/r-3", "/v"},
       CommandLine::Action::kShowUsage,
       ""},
      {"html report", {"prog", "/h"}, CommandLine::Action::kRun, ""},
      {"html report to a file",
       {"prog", "/H", "/oprog.htm"},
       CommandLine::Action::kRun,
       ""},
      {"html report to the printer",
       {"prog", "/oPrn", "/h"},
       CommandLine::Action::kFail,
       "The HTML report cannot go to the printer: name a file with /OFile"},
      {"html report to the printer after a rejected option",
       {"prog", "/h", "/oprn", "/v"},
       CommandLine::Action::kShowUsage,
       ""},
      {"tags file to the printer",
       {"prog", "/g", "/oprn"},
       CommandLine::Action::kFail,
       "The tags file cannot go to the printer: name a file with /OFile"},
      {"TAGS file to the printer",
       {"prog", "/oprn", "/e"},
       CommandLine::Action::kFail,
       "The TAGS file cannot go to the printer: name a file with /OFile"},
      {"JSON to the printer",
       {"prog", "/j", "/oPRN"},
       CommandLine::Action::kFail,
       "The JSON cross reference cannot go to the printer: name a file with "
       "/OFile"},
      {"quickfix list to the printer",
       {"prog", "/q", "/oprn"},
       CommandLine::Action::kFail,
       "The quickfix list cannot go to the printer: name a file with /OFile"},
      {"editor outputs to files",
       {"prog", "/g", "/otags.new"},
       CommandLine::Action::kRun,
       ""},
      {"overflow",
       {"prog", "/p99999"},
       CommandLine::Action::kFail,
       "Overflow in option /P99999: the value must lie between -32768 and "
       "32767"},
  };
  for (const auto& c : cases) {
    CommandLine command = ParseCommandLine(c.args);
    EXPECT_EQ(command.action, c.action) << c.label;
    // Rows that do not fail expect "", so a failure text set alongside a run or usage action is
    // caught as well.
    EXPECT_EQ(command.failure.message(), c.failure) << c.label;
  }
}

}  // namespace
}  // namespace srcmap
