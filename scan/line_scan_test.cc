/*
 * Feeds source lines to a LineScanner working over a real symbol table, source reader and progress
 * display, and compares what comes out with short strings written in the test rows. A test creates
 * the table before the first scan, runs ScanLine once per line, and then reads either the table
 * through Entries or the last line's occurrences through Noted. Screen messages go into a pipe, so
 * that a test can read them back as text. The later tests scan whole programs against a separate
 * reading of their strings and comments, and follow $INCLUDE into files of a temporary directory.
 */
#include "scan/line_scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "scan/keywords.h"
#include "testing/symbol_names.h"
#include "testing/test_support.h"

namespace srcmap {
namespace {

// The table's contents in name order, one entry per name:
// "name:kind:line,line,..." with the kind I (identifier), L (label) or
// K (keyword), and the name without its padding.
std::vector<std::string> Entries(const SymbolTable& table) {
  // A line number is listed once per reference, not once per line: DEF FNAREA(R) = 3.14 * R * R
  // gives "R:I:1,1,1". A dropped or doubled occurrence therefore changes the string.
  std::vector<std::string> entries;
  table.TraverseSymbols([&](int index) {
    const SymbolNode& node = table.Node(index);
    std::string name(
        TrimSpaces(std::string_view(node.Name.data(), node.Name.size())));
    // A kind outside the three gives "?", which no expected entry contains, so it fails the
    // comparison instead of passing for one of them.
    const char* kind = node.Kind == kKeyword      ? "K"
                       : node.Kind == kLineLabel  ? "L"
                       : node.Kind == kIdentifier ? "I"
                                                  : "?";
    std::string lines;
    for (LineNumber line : srcmap::testing::EveryLine(table.RefList(index))) {
      if (!lines.empty()) lines += ",";
      lines += std::to_string(line);
    }
    entries.push_back(name + ":" + kind + ":" + lines);
  });
  return entries;
}

// Captures what the scanner writes to the screen.
class ScreenPipe {
 public:
  ScreenPipe() {
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot
    // stand in a constructor. The read end is then made non-blocking, without which Text would
    // wait forever on an empty pipe whose write end is still open.
    EXPECT_EQ(::pipe(fds_), 0);
    ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    console_ = std::make_unique<Console>(fds_[1]);
  }
  ~ScreenPipe() {
    // The console goes first, while the descriptor it was given is still open.
    console_.reset();
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  Console* console() { return console_.get(); }
  // Takes out what was written since the last call; a second call returns only newer text. The
  // write end still blocks, and nothing is read before this call, so a test's output has to fit in
  // the pipe's buffer.
  std::string Text() {
    std::string text;
    char buffer[4096];
    ssize_t n;
    // With the write end open there is no end of file: an empty pipe makes read return -1, and
    // that ends the loop.
    while ((n = ::read(fds_[0], buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

 private:
  int fds_[2] = {-1, -1};
  std::unique_ptr<Console> console_;
};

// The fields after `entries` have defaults, so a plain row gives only its label, lines and
// entries. The initializers are positional: a row that sets first_line must write out both flags
// before it.
struct LineRow {
  const char* label;
  std::vector<std::string> lines;  // numbered from first_line on
  std::vector<std::string> entries;
  bool key_words = false;  // /K
  bool list_only = false;  // /L
  LineNumber first_line = 1;
};

// Stands in the key_words position of a row, where a bare true would not tell which option is on.
constexpr bool K = true;

TEST(ScanLineTest, LinesRecordTheseNames) {
  // 44 characters, of which the table keeps 40: the expected name ends in "ABCD", and "EFGH" is
  // lost.
  const std::string long_name = "Abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGH";
  // Several rows rest on the classic rule that the next token starts at tail + 1, past the
  // character that ended the last one. In "10PRINT X" the number ends at the P in column 3, so
  // scanning resumes in column 4 and finds RINT. In the same way the quote after PRINT is
  // swallowed and the GOTO behind it is read as a keyword, and the apostrophe in Y'note opens no
  // comment.
  const LineRow rows[] = {
      {"GOSUB target recorded, later number not",
       {"GOSUB 100: X = 5"},
       {"100:L:30", "X:I:30"},
       false,
       false,
       30},
      {"label in column 1 and after THEN and GOSUB",
       {"120 IF X THEN GOSUB 500"},
       {"120:L:7", "500:L:7", "GOSUB:K:7", "IF:K:7", "THEN:K:7", "X:I:7"},
       K,
       false,
       7},
      {"a word ends the reference run",
       {"IF A THEN 200 ELSE B = 10"},
       {"200:L:1", "A:I:1", "B:I:1"}},
      {"THEN and ELSE both take numbers",
       {"IF X THEN 100 ELSE 200"},
       {"100:L:1", "200:L:1", "X:I:1"}},
      {"numbers after GOTO until the next word",
       {"GOTO 10, 20 X 30"},
       {"10:L:1", "20:L:1", "X:I:1"}},
      {"ON GOTO list",
       {"ON X GOTO 10, 20, 30"},
       {"10:L:1", "20:L:1", "30:L:1", "X:I:1"}},
      {"ON GOSUB with keywords",
       {"ON X GOSUB 100, 200"},
       {"100:L:1", "200:L:1", "ON GOSUB:K:1", "X:I:1"},
       K},
      {"keyword before the continuation switches references off",
       {"ON X MOD 3 GOSUB 10, 20"},
       {"X:I:1"}},
      {"no reference between ON and its continuation",
       {"ON 7 GOSUB 100"},
       {"100:L:1"}},
      {"ON ERROR then GOTO",
       {"ON ERROR GOTO 100"},
       {"100:L:1", "GOTO:K:1", "ON ERROR:K:1"},
       K},
      {"two ON statements on a line",
       {"ON X GOSUB 10: ON ERROR GOTO 20"},
       {"10:L:1", "20:L:1", "GOTO:K:1", "ON ERROR:K:1", "ON GOSUB:K:1",
        "X:I:1"},
       K},
      {"DATA items not scanned", {"DATA 10, 20, ABC"}, {}},
      {"DATA itself with keywords", {"DATA 10, 20, ABC"}, {"DATA:K:1"}, K},
      {"REM ends the line", {"REM GOTO 100"}, {"REM:K:1"}, K},
      {"metacommand in a comment", {"'$DYNAMIC"}, {"$DYNAMIC:K:1"}, K},
      {"metacommand without keywords", {"'$DYNAMIC"}, {}},
      {"unknown metacommand is an identifier", {"'$FOO"}, {"$FOO:I:1"}},
      {"number in a comment", {"X = 1 ' see line 500"}, {"X:I:1"}},
      {"label then number in a comment", {"10 ' 20"}, {"10:L:1"}},
      {"an & literal in a comment tests the metacommand before it",
       {"'$DYNAMIC &H1 $STATIC"},
       {"$DYNAMIC:K:1", "$STATIC:K:1"},
       K},
      {"an & literal after REM ends the comment",
       {"REM &H1 $STATIC"},
       {"REM:K:1"},
       K},
      {"phrases recorded joined, in upper case",
       {"IF X THEN", "end IF", "print USING \"#\"; A"},
       {"A:I:3", "END IF:K:2", "IF:K:1", "PRINT USING:K:3", "THEN:K:1",
        "X:I:1"},
       K},
      {"no keyword recorded without /K",
       {"IF X THEN", "END IF", "PRINT USING \"#\"; A"},
       {"A:I:3", "X:I:1"}},
      {"RESTORE, RETURN and RUN take no references",
       {"RESTORE 100: RETURN 100: RUN 100"},
       {"RESTORE:K:1", "RETURN:K:1", "RUN:K:1"},
       K},
      {"continuation in a comment not taken",
       {"PRINT X: GOTO 100 ' USING"},
       {"100:L:1", "GOTO:K:1", "PRINT:K:1", "X:I:1"},
       K},
      {"END with IF in a comment", {"END ' IF in comment"}, {"END:K:1"}, K},
      {"DEF FN keeps the function name",
       {"DEF FNAREA(R) = 3.14 * R * R"},
       {"DEF FN:K:1", "FNAREA:I:1", "R:I:1,1,1"},
       K},
      {"PRINT # wins over USING",
       {"PRINT #1, USING \"##\"; X"},
       {"PRINT #:K:1", "USING:K:1", "X:I:1"},
       K},
      {"RESUME NEXT", {"RESUME NEXT"}, {"RESUME NEXT:K:1"}, K},
      {"RESUME with a label", {"RESUME 100"}, {"100:L:1", "RESUME:K:1"}, K},
      {"lower-case phrase not joined", {"end if"}, {"END:K:1", "IF:K:1"}, K},
      {"upper-case continuation joined", {"end   IF"}, {"END IF:K:1"}, K},
      {"phrase heads alone are upper-cased identifiers",
       {"def = 1: Select = 2: option = 3"},
       {"DEF:I:1", "OPTION:I:1", "SELECT:I:1"},
       K},
      {"prefixes of keywords are identifiers",
       {"I = A + DA"},
       {"A:I:1", "DA:I:1", "I:I:1"},
       K},
      {"case and repeats kept",
       {"Total = TOTAL + Total"},
       {"TOTAL:I:1", "Total:I:1,1"}},
      {"$ starts a name only in a comment",
       {"X$ = $Y ' $Z"},
       {"$Z:I:1", "X$:I:1", "Y:I:1"}},
      {"apostrophe ending a word starts no comment",
       {"X = Y'note"},
       {"X:I:1", "Y:I:1", "note:I:1"}},
      {"string after a space skipped", {"PRINT \"GOTO 10\""}, {"PRINT:K:1"}, K},
      {"quote ending a word is skipped",
       {"PRINT\"GOTO 10\""},
       {"GOTO:K:1", "PRINT:K:1"},
       K},
      {"indented number is no label", {" 100 PRINT X"}, {"X:I:1"}},
      {"digits glued to a word", {"10PRINT X"}, {"RINT:I:1", "X:I:1"}},
      {"number with exponent", {"X = 12E5"}, {"E5:I:1", "X:I:1"}},
      {"& literals leave no names", {"X = &HFF + &O17"}, {"X:I:1"}},
      {"no label before a parenthesis", {"GOTO 100)"}, {}},
      {"label before a tab", {"GOTO 100\tX"}, {"100:L:1", "X:I:1"}},
      {"long name cut to 40 characters",
       {long_name + " = 1"},
       {long_name.substr(0, 40) + ":I:1"}},
      {"nothing recorded with /L", {"10 GOTO 100: X = 1"}, {}, K, true},
      {"per-line reset of context, mark, comment and skip",
       {"ON X GOSUB 10", " 20", "ON A, B, C GOSUB 30", "GOTO 40", "Y ' c", "Z",
        "DATA 1", "W"},
       {"10:L:1", "30:L:3", "40:L:4", "A:I:3", "B:I:3", "C:I:3", "W:I:8",
        "X:I:1", "Y:I:5", "Z:I:6"}},
  };
  // The lines of one row share a scanner, so that state left over from one line would show in the
  // next; rows share nothing. HoldNames is not called, so names enter the table during ScanLine
  // and it can be read without Finish.
  for (const LineRow& row : rows) {
    // Table, display and reader are declared before the scanner, which keeps references to them
    // and so must be destroyed first.
    SymbolTable table;
    ASSERT_TRUE(table.Create(100).ok());
    ScreenPipe screen;
    ProgressDisplay progress(*screen.console(), false, "PROG.BAS");
    SourceReader source(false, progress);
    LineScanner scanner(table, source, progress, row.key_words, row.list_only);
    // Rows that start at 7 or 30 show that the number recorded is the one passed in, not a count
    // kept by the scanner.
    LineNumber line_no = row.first_line;
    for (const std::string& line : row.lines) {
      EXPECT_TRUE(scanner.ScanLine(line, line_no++).ok()) << row.label;
    }
    EXPECT_EQ(Entries(table), row.entries) << row.label;
  }
}

TEST(ScanLineTest, FullTableReportsEveryDroppedOccurrence) {
  ScreenPipe screen;
  SymbolTable table;
  ASSERT_TRUE(table.Create(2).ok());
  ProgressDisplay progress(*screen.console(), false, "PROG.BAS");
  SourceReader source(false, progress);
  LineScanner scanner(table, source, progress, false, false);
  EXPECT_TRUE(scanner.ScanLine("A = B + C", 1).ok());
  EXPECT_TRUE(scanner.ScanLine("C = A", 2).ok());
  EXPECT_EQ(Entries(table), (std::vector<std::string>{"A:I:1,2", "B:I:1"}));
  progress.Show();  // the messages wait in the screen's buffer until then
  EXPECT_EQ(screen.Text(),
            "Maximum References Reached\nMaximum References Reached\n");
}

// Names held back while later lines are scanned (HoldNames) end up in the
// table as if each had gone in at once: the same lines and counts, and with
// a table that fills, the same names refused with the same messages.
TEST(ScanLineTest, NamesHeldBackGoInAsScanned) {
  const std::vector<std::string> lines = {"10 A = B + A: GOTO 30",
                                          "20 PRINT A, A, A; C$",
                                          "30 GOSUB 10",
                                          "X X X X X X",
                                          "40 IF A THEN 20 ELSE 10",
                                          "Y = Z + Y",
                                          "50 END"};
  // The lines hold 18 different names. 100 never fills; 12 fills in the fifth line, after 40 and
  // IF; 5 is used up exactly by the first line; 2 fills within it. The small sizes make Record
  // empty the ring and insert directly as room runs out, so both ways of inserting are mixed in
  // one run.
  for (const int capacity : {100, 12, 5, 2}) {
    std::vector<std::string> entries[2];
    std::string messages[2];
    // The bool also serves as index: [0] is the run that inserts at once and [1] the run that
    // holds names back.
    for (const bool hold : {false, true}) {
      ScreenPipe screen;
      SymbolTable table;
      ASSERT_TRUE(table.Create(capacity).ok());
      ProgressDisplay progress(*screen.console(), false, "PROG.BAS");
      SourceReader source(false, progress);
      LineScanner scanner(table, source, progress, true, false);
      if (hold) scanner.HoldNames();
      LineNumber line_no = 1;
      for (const std::string& line : lines) {
        ASSERT_TRUE(scanner.ScanLine(line, line_no++).ok());
      }
      // Needed before Entries in the holding run, as the names of the last lines are still in the
      // ring. In the other run the ring is empty and the call does nothing, so both runs can share
      // the code.
      scanner.Finish();
      entries[hold] = Entries(table);
      progress.Show();
      messages[hold] = screen.Text();
    }
    EXPECT_EQ(entries[1], entries[0]) << "capacity " << capacity;
    EXPECT_EQ(messages[1], messages[0]) << "capacity " << capacity;
  }
}

// Each occurrence as "name@column+length", "*" for the label that starts
// the line, "#" for one without a record.
std::vector<std::string> Noted(const LineOccurrences& occurrences) {
  // The column counts from 1, and the length is that of the token as written, which can differ
  // from the name's. A phrase shows only its first word's length; the place of its continuation
  // word is kept in other fields and does not appear here.
  std::vector<std::string> noted;
  for (const Occurrence& o : occurrences) {
    std::string name(
        TrimSpaces(std::string_view(o.Name.data(), o.Name.size())));
    noted.push_back(name + "@" + std::to_string(o.Column) + "+" +
                    std::to_string(o.Length) + (o.StartsLine ? "*" : "") +
                    (o.Record == 0 ? "#" : ""));
  }
  return noted;
}

TEST(ScanLineTest, CollectsWhereEachNameStands) {
  // In "ON ERROR GOTO 5" the phrase is noted as 1+2, the ON alone. GO TO is different: it is read
  // as one token named GOTO, so "GO  TO" from column 4 has length 6, both spaces included. In "
  // 120PRINT X:GOTO120" exact scanning resumes at the P that ended 120, so PRINT stays whole, X is
  // found in column 12 and the last 120 in column 18.
  const struct {
    const char* label;
    std::string line;
    bool key_words;
    bool list_only;
    std::vector<std::string> noted;
    bool exact_scan = false;
  } rows[] = {
      {"label, references and names",
       "10 IF X THEN 200 ELSE GOSUB 30",
       false,
       false,
       {"10@1+2*", "X@7+1", "200@14+3", "30@29+2"}},
      {"keywords with /K, a phrase on its head",
       "ON ERROR GOTO 5",
       true,
       false,
       {"ON ERROR@1+2", "GOTO@10+4", "5@15+1"}},
      {"nothing in strings or comments", "PRINT \"A\" ' B", false, false, {}},
      {"noted without records under /L",
       "20 GOTO 20",
       false,
       true,
       {"20@1+2*#", "20@9+2#"}},
      {"exact: the first token starts the line, glued or indented",
       "  120PRINT X:GOTO120",
       false,
       false,
       {"120@3+3*", "X@12+1", "120@18+3"},
       true},
      {"exact: a reference alone on its line starts nothing",
       "GOTO 5",
       false,
       false,
       {"5@6+1"},
       true},
      {"exact: a glued jump is as long as its keyword",
       "10 GOSUB500",
       true,
       false,
       {"10@1+2*", "GOSUB@4+5", "500@9+3"},
       true},
      {"exact: each piece of a crunched word stands where it is written",
       "10 IFXTHENGOSUB100:FORK%=1TO9",
       true,
       false,
       {"10@1+2*", "IF@4+2", "X@6+1", "THEN@7+4", "GOSUB@11+5", "100@16+3",
        "FOR@20+3", "K%@23+2", "TO@27+2"},
       true},
      {"exact: a word that does not read as pieces stays whole",
       "10 X=TOTAL+TOPAZ+IFFY7",
       false,
       false,
       {"10@1+2*", "X@4+1", "TOTAL@6+5", "TOPAZ@12+5", "IFFY7@18+5"},
       true},
      {"exact: GO TO covers both words",
       "10 GO  TO 20",
       true,
       false,
       {"10@1+2*", "GOTO@4+6", "20@11+2"},
       true},
      {"exact: ON joins GO SUB",
       "ON X GO SUB 20",
       true,
       false,
       {"ON GOSUB@1+2", "X@4+1", "20@13+2"},
       true},
      {"exact: a metacommand is one keyword and ends the scan",
       "10 $End If X",
       true,
       false,
       {"10@1+2*", "$END IF@4+7"},
       true},
  };
  for (const auto& row : rows) {
    SymbolTable table;
    ASSERT_TRUE(table.Create(100).ok());
    ScreenPipe screen;
    ProgressDisplay progress(*screen.console(), false, "PROG.BAS");
    SourceReader source(false, progress);
    // Collecting makes Record insert each name at once, even with HoldNames, because the
    // occurrence needs the record number. A record of 0 is therefore what /L leaves behind, which
    // the "#" rows check.
    LineScanner scanner(table, source, progress, row.key_words, row.list_only,
                        true, row.exact_scan);
    ASSERT_TRUE(scanner.ScanLine(row.line, 1).ok()) << row.label;
    EXPECT_EQ(Noted(scanner.occurrences()), row.noted) << row.label;
  }
}

// A crunched word of a hundred thousand pieces is split once and read
// piece by piece; each piece stands where it is written, and the last
// number is the reference of the THEN before it.
TEST(ScanLineTest, ExactScanSplitsAVeryLongCrunchedWord) {
  constexpr int kPieces = 100000;
  std::string line = "10 ";
  for (int i = 0; i < kPieces; ++i) line += "IFXTHEN";
  line += "1";
  SymbolTable table;
  // The line is long but has only five different names (10, IF, X, THEN and 1), so the table is
  // far from full.
  ASSERT_TRUE(table.Create(100).ok());
  ScreenPipe screen;
  ProgressDisplay progress(*screen.console(), false, "PROG.BAS");
  SourceReader source(false, progress);
  LineScanner scanner(table, source, progress, true, false, true, true);
  ASSERT_TRUE(scanner.ScanLine(line, 1).ok());
  const LineOccurrences& noted = scanner.occurrences();
  // Three names for each repeat, plus the label 10 and the final 1. This is asserted before the
  // iterator arithmetic below, which would leave the vector if too few were noted.
  ASSERT_EQ(noted.size(), static_cast<std::size_t>(3 * kPieces + 2));
  const std::vector<std::string> first(
      {"10@1+2*", "IF@4+2", "X@6+1", "THEN@7+4", "IF@11+2"});
  EXPECT_EQ(Noted(LineOccurrences(noted.begin(), noted.begin() + 5)), first);
  // The line has 3 + 7 * 100000 + 1 = 700004 characters: the last THEN starts in column 700000 and
  // the 1 stands in column 700004.
  EXPECT_EQ(Noted(LineOccurrences(noted.end() - 2, noted.end())),
            (std::vector<std::string>{
                "THEN@" + std::to_string(line.size() - 4) + "+4",
                "1@" + std::to_string(line.size()) + "+1"}));
}

// The columns of `line` inside a string literal or a comment (after an
// apostrophe or the word REM that begins a statement), found by the plain
// rules of the language rather than by the scanner.
std::vector<bool> StringOrCommentColumns(const std::string& line) {
  // Indexed from 0, so column c of an occurrence is masked[c - 1].
  std::vector<bool> masked(line.size(), false);
  bool in_string = false;
  bool statement_start = true;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    // Handled before anything else, so that an apostrophe, a colon or REM inside a string means
    // nothing. The closing quote is masked too, and a string left open runs to the end of the
    // line.
    if (in_string) {
      masked[i] = true;
      in_string = c != '"';
      continue;
    }
    // The word must end here, so that REMARK is no comment. Near the end of the line substr
    // returns fewer than three characters, which cannot match.
    bool rem = statement_start && AsciiUpper(line.substr(i, 3)) == "REM" &&
               (i + 3 == line.size() ||
                !std::isalnum(static_cast<unsigned char>(line[i + 3])));
    if (c == '\'' || rem) {
      // The comment's text, after the apostrophe or the word REM.
      std::size_t text = i + (rem ? 3 : 0);
      // An apostrophe is masked along with its text, but the word REM is not, since the scanner
      // rightly records it as a keyword. When REM ends the line, `text` equals the line's size and
      // the range is empty.
      std::fill(masked.begin() + static_cast<std::ptrdiff_t>(text),
                masked.end(), true);
      break;
    }
    if (c == '"') {
      masked[i] = true;
      in_string = true;
    }
    if (c == ':') {
      // Blanks and digits leave the flag as it is, so the REM of "10 REM" still begins a statement
      // after its line number; any other character clears it until the next colon.
      statement_start = true;
    } else if (c != ' ' && c != '\t' &&
               !std::isdigit(static_cast<unsigned char>(c))) {
      statement_start = false;
    }
  }
  return masked;
}

// The digits that begin the line after spaces and tabs, or "".
std::string LeadingNumber(const std::string& line) {
  // A blank line and one that starts with a letter both give "", while "  120PRINT X" gives "120":
  // the number needs no space after it, just as in exact scanning.
  std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  std::size_t end = start;
  while (end < line.size() &&
         std::isdigit(static_cast<unsigned char>(line[end]))) {
    ++end;
  }
  return line.substr(start, end - start);
}

// Over real programs, exact scanning records nothing from inside a string
// or a comment but metacommands, and takes the number that begins each line
// as its label.
TEST(ScanLineTest, ExactScanOfRealProgramsKeepsOutOfStringsAndFindsLabels) {
  const struct {
    const char* file;
    bool numbered;  // has numbered lines, so the label check is not idle
  } programs[] = {
      {"examples/payroll.bas", true},
      {"examples/payroll.bi", false},
      {"tests/golden/exact_crunched_line_checks/input/prog.bas", true},
      {"tests/golden/exact_crunched_keywords/input/prog.bas", true},
      {"tests/golden/exact_two_word_jumps/input/prog.bas", true},
      {"tests/golden/exact_metacommands/input/prog.bas", true},
  };
  for (const auto& [file, numbered] : programs) {
    std::string text = srcmap::testing::ReadFileBytes(
        srcmap::testing::SourceDir() + "/" + file);
    // An empty file would run no line at all and leave the checks below with nothing to test.
    ASSERT_FALSE(text.empty()) << file;
    SymbolTable table;
    ASSERT_TRUE(table.Create(1000).ok());
    ScreenPipe screen;
    ProgressDisplay progress(*screen.console(), false, "PROG.BAS");
    SourceReader source(false, progress);
    LineScanner scanner(table, source, progress, true, false, true, true);
    std::istringstream lines(text);
    std::int32_t line_no = 0;
    int labels = 0;
    for (std::string line; std::getline(lines, line);) {
      ++line_no;
      ASSERT_TRUE(scanner.ScanLine(line, line_no).ok());
      const std::string where =
          std::string(file) + ":" + std::to_string(line_no);
      std::vector<bool> masked = StringOrCommentColumns(line);
      std::string starts;
      // occurrences() is cleared by the next ScanLine, so each line is checked before the
      // following one is read.
      for (const Occurrence& o : scanner.occurrences()) {
        // Metacommands are what a comment may hold.
        const bool metacommand = o.Name[0] == '$';
        // Every column of the token is tested, not just its first, so a name that runs into a
        // string or comment is caught as well.
        for (std::int64_t c = o.Column; !metacommand && c < o.Column + o.Length;
             ++c) {
          EXPECT_FALSE(masked[static_cast<std::size_t>(c - 1)])
              << where << ": "
              << TrimSpaces(std::string_view(o.Name.data(), o.Name.size()))
              << " at column " << o.Column;
        }
        if (o.StartsLine) {
          EXPECT_TRUE(starts.empty()) << where << ": a second line label";
          starts = std::string(
              TrimSpaces(std::string_view(o.Name.data(), o.Name.size())));
        }
      }
      // Works both ways: a numbered line must yield exactly its number, and an unnumbered one no
      // starting label.
      EXPECT_EQ(starts, LeadingNumber(line)) << where;
      if (!starts.empty()) ++labels;
    }
    // Also checks the files marked false, in which no line may produce a label.
    EXPECT_EQ(labels > 0, numbered) << file;
  }
}

// $INCLUDE names are opened through a real source reader over files in a
// temporary directory, which the reader takes relative names from.
class IncludeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("main.bas", "X = 1\n");
    dir_.Write("defs.bi", "CONST ONE = 1\n");
    ASSERT_TRUE(table_.Create(100).ok());
  }

  // A reader with /I as given, its main file open.
  std::unique_ptr<SourceReader> Reader(bool include_on) {
    auto reader =
        std::make_unique<SourceReader>(include_on, progress_, dir_.path());
    // EXPECT, since ASSERT cannot be used in a function that returns a value; a failure is
    // reported and the test runs on.
    EXPECT_TRUE(reader->OpenSource(dir_.File("main.bas")).ok());
    return reader;
  }

  // A scanner with /K over the fixture's table, or over `table`.
  LineScanner Scanner(SourceReader* reader, bool list_only = false,
                      SymbolTable* table = nullptr) {
    // The scanner keeps a reference to the reader, so the unique_ptr a test gets from Reader has
    // to outlive the scanner made here. Tests with several rows pass their own table, as entries
    // of an earlier row would otherwise stay in table_.
    return LineScanner(table != nullptr ? *table : table_, *reader, progress_,
                       true, list_only);
  }

  srcmap::testing::TempDir dir_;
  // Must stay above progress_, whose initializer takes the console from it; members are built in
  // the order declared.
  ScreenPipe screen_;
  ProgressDisplay progress_{*screen_.console(), false, "MAIN.BAS"};
  SymbolTable table_;
};

TEST_F(IncludeTest, LowerCaseMetacommandOpensTheUpperCasedName) {
  std::unique_ptr<SourceReader> reader = Reader(true);
  LineScanner scanner = Scanner(reader.get());
  // The keyword fills columns 2 to 9, so the search for the opening apostrophe starts at 11, past
  // the colon that ended the token. It finds column 12, and the name runs from 13 up to the
  // closing apostrophe.
  std::string line = "'$include: '" + dir_.File("defs.bi") + "'";
  ASSERT_TRUE(scanner.ScanLine(line, 1).ok());
  EXPECT_EQ(reader->include_depth(), 1);
  EXPECT_EQ(screen_.Text(), "");
  EXPECT_EQ(Entries(table_), (std::vector<std::string>{"$INCLUDE:K:1"}));
  std::string_view next;
  // Starts as true, so the false expected below can only have come from the reader.
  bool at_end = true;
  ASSERT_TRUE(reader->ReadNextLine(&next, &at_end).ok());
  EXPECT_FALSE(at_end);
  // The next line is that of the included file, not the "X = 1" of main.bas: the reader has
  // switched over by the time ScanLine returns.
  EXPECT_EQ(next, "CONST ONE = 1");
}

TEST_F(IncludeTest, FollowedWithListOnlyToo) {
  std::unique_ptr<SourceReader> reader = Reader(true);
  // /L only keeps Record from inserting. CheckInclude looks at the token itself, not at the table,
  // so the file is opened all the same.
  LineScanner scanner = Scanner(reader.get(), true);
  ASSERT_TRUE(
      scanner.ScanLine("REM $INCLUDE: '" + dir_.File("defs.bi") + "'", 1).ok());
  EXPECT_EQ(reader->include_depth(), 1);
  EXPECT_TRUE(Entries(table_).empty());
}

// Names of "$" words, so that the scan would record them if it went on past
// the metacommand.
TEST_F(IncludeTest, OpenedNameEndsTheLineMissingNameGoesOn) {
  dir_.Write("$defs", "CONST ONE = 1\n");
  std::unique_ptr<SourceReader> reader = Reader(false);
  // When the file opens, CheckInclude moves `tail` to the end of the line and sets SkipRest, so
  // neither $DEFS nor $X is seen. When it is missing, `tail` stays put and the scan goes on right
  // after the keyword, through the name and beyond.
  struct {
    const char* label;
    std::string line;
    std::vector<std::string> entries;
  } rows[] = {
      {"opened", "'$INCLUDE: '$DEFS' $X", {"$INCLUDE:K:1"}},
      {"missing",
       "'$INCLUDE: '$NONE' $X",
       {"$INCLUDE:K:1", "$NONE:I:1", "$X:I:1"}},
  };
  for (const auto& row : rows) {
    SymbolTable table;
    ASSERT_TRUE(table.Create(10).ok());
    LineScanner scanner = Scanner(reader.get(), false, &table);
    ASSERT_TRUE(scanner.ScanLine(row.line, 1).ok()) << row.label;
    EXPECT_EQ(Entries(table), row.entries) << row.label;
  }
  // Without /I the file is closed again at once.
  EXPECT_EQ(reader->include_depth(), 0);
  EXPECT_EQ(screen_.Text(), "$INCLUDE: '$NONE' Not Found\n");
}

TEST_F(IncludeTest, NamesThatOpenNothing) {
  std::unique_ptr<SourceReader> reader = Reader(true);
  const std::string defs = dir_.File("defs.bi");
  // Each row fails at a different step. Without a closing apostrophe the second search returns 0.
  // In the second row the apostrophe in column 10 is the character that ended the keyword, so the
  // search from column 11 takes the final one as the opening and finds none to close it. $INCLUDES
  // is not equal to $INCLUDE. Outside a comment the "$" starts no name, and CheckInclude is not
  // even called.
  struct {
    const char* label;
    std::string line;
    std::vector<std::string> entries;
  } rows[] = {
      {"no closing apostrophe",
       "REM $INCLUDE: '" + defs,
       {"$INCLUDE:K:1", "REM:K:1"}},
      {"apostrophe right after the keyword",
       "'$INCLUDE'" + defs + "'",
       {"$INCLUDE:K:1"}},
      {"not the keyword", "'$INCLUDES: '" + defs + "'", {"$INCLUDES:I:1"}},
      {"outside a comment",
       "X = $INCLUDE: '" + defs + "'",
       {"INCLUDE:I:1", "X:I:1"}},
  };
  for (const auto& row : rows) {
    SymbolTable table;
    ASSERT_TRUE(table.Create(10).ok());
    LineScanner scanner = Scanner(reader.get(), false, &table);
    ASSERT_TRUE(scanner.ScanLine(row.line, 1).ok()) << row.label;
    EXPECT_EQ(reader->include_depth(), 0) << row.label;
    EXPECT_EQ(Entries(table), row.entries) << row.label;
  }
  // With the depth still 0, the empty screen shows that the reader was never asked: a name it
  // could not find would have left a "Not Found" message.
  EXPECT_EQ(screen_.Text(), "");
}

TEST_F(IncludeTest, EmptyNameIsNotFoundAndTheScanGoesOn) {
  std::unique_ptr<SourceReader> reader = Reader(true);
  LineScanner scanner = Scanner(reader.get());
  // The opening apostrophe is in column 12 and the closing one in 13, so the name has length 13 -
  // 13 = 0. It is still passed to OpenInclude, and the not-found answer lets the scan reach
  // $STATIC.
  ASSERT_TRUE(scanner.ScanLine("'$INCLUDE: '' $STATIC", 1).ok());
  EXPECT_EQ(screen_.Text(), "$INCLUDE: '' Not Found\n");
  EXPECT_EQ(Entries(table_),
            (std::vector<std::string>{"$INCLUDE:K:1", "$STATIC:K:1"}));
}

TEST_F(IncludeTest, OpenFailureOtherThanMissingEndsTheScan) {
  std::unique_ptr<SourceReader> reader = Reader(true);
  LineScanner scanner = Scanner(reader.get());
  // Here the directory is missing, not just the file, and the reader answers with kFailed instead
  // of not found. CheckInclude passes on that status, and ScanLine returns it.
  std::string line = "'$INCLUDE: '" + dir_.File("nodir/a.bi") + "'";
  Status status = scanner.ScanLine(line, 1);
  EXPECT_EQ(status.code(), Status::Code::kFailed);
  EXPECT_EQ(reader->include_depth(), 0);
}

}  // namespace
}  // namespace srcmap
