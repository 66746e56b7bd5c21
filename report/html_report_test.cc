#include "report/html_report.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "report/text_encoding.h"
#include "testing/string_sink.h"
#include "testing/symbol_names.h"

namespace srcmap {
namespace {

using testing::StringSink;

// A name noted on a line: `text` at `column`; recorded in the table unless
// `record` is 0.
Occurrence Noted(const std::string& text, std::int64_t column,
                 std::uint8_t kind, int record, bool starts_line = false) {
  Occurrence found;
  found.Column = column;
  found.Length = static_cast<std::int64_t>(text.size());
  found.Name.fill(' ');
  const std::size_t at =
      kind == kLineLabel ? found.Name.size() - text.size() : 0;
  text.copy(found.Name.data() + at, text.size());
  found.Symbol = kind;
  found.Kind = OccurrenceKindOf(kind, false);
  found.Record = record;
  found.StartsLine = starts_line;
  if (starts_line) {
    found.Role = OccurrenceRole::kDefinition;
    found.Defines = DefinitionKind::kLabel;
  }
  return found;
}

// What the writer asks the model to keep, and the label starts that the
// line checks are found from (the run adds them with /D).
ModelNeeds NeedsWithLineChecks(ModelNeeds needs) {
  needs.LabelStarts = true;
  return needs;
}

// The document of one program: the writer, and the model it is written
// from, keeping what the writer asks for and what the line checks need.
struct Document {
  explicit Document(HtmlContent content = HtmlContent(), int capacity = 10)
      : html(sink, "PROG.BAS", Date{2024, 3, 7}, content),
        model(symbols, NeedsWithLineChecks(html.Needs()), content.KeyWords,
              "PROG.BAS") {
    EXPECT_TRUE(symbols.Create(capacity).ok());
    model.AddModule("PROG.BAS", "PROG.BAS");
  }
  // The next line, from `file`, as the run hands it on: each occurrence
  // with a record (any but 0) is recorded in the table first.
  void AddLine(std::string_view text, int file = 0,
               LineOccurrences occurrences = {}) {
    ++line_no;
    for (Occurrence& found : occurrences) {
      if (found.Record == 0) continue;
      symbols.InsertSymbol(found.Name, found.Symbol, line_no);
      found.Record = symbols.Find(found.Name);
    }
    const ModelLine placed{line_no, file, line_no};
    html.LineRead(model, placed, text);
    model.AddLine(text, line_no, file, line_no, occurrences);
    html.LineScanned(model, placed, text, occurrences);
  }
  // The whole document, written and closed.
  void Write() {
    model.FinishReading();
    html.WriteReport(model);
    EXPECT_TRUE(html.Close().ok());
  }

  SymbolTable symbols;
  StringSink sink;
  HtmlReport html;
  ReportModel model;
  LineNumber line_no = 0;
};

struct Kept {
  std::string text;
  int file = 0;
  LineOccurrences occurrences;
};

// The listing's lines of the document made from `lines`.
std::vector<std::string> Listing(const std::vector<Kept>& lines,
                                 HtmlContent content) {
  Document doc(content);
  EXPECT_TRUE(doc.html.Open("PROG.HTML", FileId()).ok());
  for (const Kept& line : lines) {
    doc.AddLine(line.text, line.file, line.occurrences);
  }
  doc.Write();

  std::vector<std::string> listed;
  std::istringstream in(doc.sink.bytes());
  for (std::string text; std::getline(in, text);) {
    if (text.rfind("<div id=\"L", 0) == 0) listed.push_back(text);
  }
  return listed;
}

std::string Line(int n, const std::string& body) {
  const std::string number = std::to_string(n);
  return "<div id=\"L" + number + "\"><span class=\"n\">" + number +
         "</span> " + body + "</div>";
}

TEST(HtmlReportTest, LinksNamesAndLabels) {
  HtmlContent negative_tabs;
  negative_tabs.TabSize = -3;
  const struct {
    const char* label;
    std::vector<Kept> lines;
    HtmlContent content;
    std::vector<std::string> expected;
  } cases[] = {
      {"a reference to a label that starts a later line",
       {{"GOTO 20", 0, {Noted("20", 6, kLineLabel, 1)}},
        {"20 END", 0, {Noted("20", 1, kLineLabel, 1, true)}}},
       {},
       {Line(1, "GOTO <a href=\"#L2\">20</a>"),
        Line(2, "<a href=\"#ref-20\">20</a> END")}},
      {"without /D, a missing line is plain text",
       {{"GOTO 99", 0, {Noted("99", 6, kLineLabel, 1)}}},
       {},
       {Line(1, "GOTO 99")}},
      {"a name the table had no room for is plain text",
       {{"X = Y",
         0,
         {Noted("X", 1, kIdentifier, 3), Noted("Y", 5, kIdentifier, 0)}}},
       {},
       {Line(1, "<a href=\"#ref-X\">X</a> = Y")}},
      {"no entry links without the cross reference",
       {{"10 X = 1",
         0,
         {Noted("10", 1, kLineLabel, 0, true), Noted("X", 4, kIdentifier, 0)}},
        {"GOTO 10", 0, {Noted("10", 6, kLineLabel, 0)}}},
       [] {
         HtmlContent c;
         c.CrossRef = false;
         return c;
       }(),
       {Line(1, "10 X = 1"), Line(2, "GOTO <a href=\"#L1\">10</a>")}},
      {"names that overlap or run past the text stay plain",
       {{"AB",
         0,
         {Noted("AB", 1, kIdentifier, 1), Noted("B", 2, kIdentifier, 2),
          Noted("BCD", 2, kIdentifier, 3)}}},
       {},
       {Line(1, "<a href=\"#ref-AB\">AB</a>")}},
      {"tabs count from the line's first byte; a link keeps the columns",
       {{"\tX\t1", 0, {Noted("X", 2, kIdentifier, 1)}}},
       {},
       {Line(1, "    <a href=\"#ref-X\">X</a>   1")}},
      {"a negative tab size writes nothing for a tab",
       {{"A\tB", 0, {}}},
       negative_tabs,
       {Line(1, "AB")}},
      {"a file with one line that is not UTF-8 is code page 437 throughout",
       {{"' caf\xC3\xA9", 1, {}}, {"' \x82", 1, {}}, {"' caf\xC3\xA9", 0, {}}},
       {},
       {Line(1, "' caf\xE2\x94\x9C\xE2\x8C\x90"), Line(2, "' \xC3\xA9"),
        Line(3, "' caf\xC3\xA9")}},
      {"escapes and control glyphs",
       {{"\"<&>\"\x01\x7F", 0, {}}},
       {},
       {Line(1, "&quot;&lt;&amp;&gt;&quot;\xE2\x98\xBA\xE2\x8C\x82")}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Listing(c.lines, c.content), c.expected) << c.label;
  }
}

// A joined phrase links both its words to its entry, whatever stands
// between them: a few names or many, each linked in its place.
TEST(HtmlReportTest, BothWordsOfAJoinedPhraseAreLinked) {
  HtmlContent content;
  content.KeyWords = true;
  for (const int names : {1, 3, 70}) {
    Occurrence phrase = Noted("ON GOTO", 1, kKeyword, 1);
    phrase.Length = 2;
    phrase.Kind = OccurrenceKindOf(kKeyword, true);
    LineOccurrences found = {phrase};
    std::string text = "ON";
    std::string shown = "<a href=\"#kw-ON-GOTO\">ON</a>";
    for (int n = 0; n < names; ++n) {
      found.push_back(Noted("X", static_cast<std::int64_t>(text.size()) + 2,
                            kIdentifier, 2));
      text += " X";
      shown += " <a href=\"#ref-X\">X</a>";
    }
    text += " GOTO";
    found[0].ContinuationColumn = static_cast<std::int64_t>(text.size()) - 3;
    found[0].ContinuationLength = 4;
    shown += " <a href=\"#kw-ON-GOTO\">GOTO</a>";
    EXPECT_EQ(Listing({{text, 0, found}}, content),
              std::vector<std::string>{Line(1, shown)})
        << names;
  }
}

// With /D the check sections follow the references, and a reference is
// marked as missing exactly when its label has a Missing Line Numbers entry:
// not for label 0, nor for a label the table had no room for.
TEST(HtmlReportTest, LineChecksMarkMissingLabelsAndFollowTheReferences) {
  const struct {
    const char* text;
    LineOccurrences occurrences;
  } lines[] = {
      {"GOTO 99: GOTO 0",
       {Noted("99", 6, kLineLabel, 1), Noted("0", 15, kLineLabel, 1)}},
      {"20 GOTO 20",
       {Noted("20", 1, kLineLabel, 1, true), Noted("20", 9, kLineLabel, 1)}},
      {"20 GOTO 77",
       {Noted("20", 1, kLineLabel, 1, true), Noted("77", 9, kLineLabel, 1)}},
  };
  Document document(HtmlContent(), 3);  // no room for 77
  ASSERT_TRUE(document.html.Open("PROG.HTML", FileId()).ok());
  for (auto& line : lines) document.AddLine(line.text, 0, line.occurrences);
  document.model.FinishReading();
  document.model.SetLineChecks(FindLineChecks(document.model));
  const LineChecks& checks = *document.model.line_checks();
  document.Write();

  const std::string& doc = document.sink.bytes();
  const std::string s20 = "<a href=\"#ref-20\">20</a>";
  const std::string listing =
      Line(1, "GOTO <a class=\"missing\" href=\"#missing-99\">99</a>: GOTO 0") +
      "\n" + Line(2, s20 + " GOTO <a href=\"#L2\">20</a>") + "\n" +
      Line(3, s20 + " GOTO 77") + "\n";
  EXPECT_NE(doc.find(listing), std::string::npos) << doc;
  const std::string sections =
      "</div>\n</div>\n"
      "<h2 id=\"missing\">Missing Line Numbers</h2>\n<div class=\"xref\">\n"
      "<div class=\"c\">\n"
      "<div id=\"missing-99\"><span class=\"name\">99</span> "
      "<a href=\"#L1\">1</a></div>\n</div>\n</div>\n"
      "<h2 id=\"duplicate\">Duplicate Line Numbers</h2>\n<div class=\"xref\">\n"
      "<div class=\"c\">\n"
      "<div id=\"duplicate-20\"><span class=\"name\">20</span> "
      "<a href=\"#L2\">2</a> "
      "<a href=\"#L3\">3</a></div>\n</div>\n</div>\n</body>\n</html>\n";
  ASSERT_GE(doc.size(), sections.size());
  EXPECT_EQ(doc.substr(doc.size() - sections.size()), sections) << doc;
  EXPECT_EQ(checks.Counts().Missing, 1);
  EXPECT_EQ(checks.Counts().Duplicate, 1);
}

TEST(HtmlReportTest, IncludeMarksStandBetweenTheirLines) {
  Document document;
  ASSERT_TRUE(document.html.Open("PROG.HTML", FileId()).ok());
  document.AddLine("A");
  document.model.AddIncludeMark(true, 1, "Sub/<x>.bi");
  document.model.AddIncludeMark(false, 1, "Sub/<x>.bi");
  document.AddLine("B");
  document.model.AddIncludeMark(true, 2, "last.bi");
  document.model.AddIncludeMark(false, 2, "last.bi");
  document.Write();
  const std::string& doc = document.sink.bytes();
  const std::string expected =
      "<div id=\"listing\" class=\"listing\">\n<div class=\"c\">\n" +
      Line(1, "A") +
      "\n<div class=\"include\">Begin of Sub/&lt;x&gt;.bi</div>\n"
      "<div class=\"include\">End of Sub/&lt;x&gt;.bi</div>\n" +
      Line(2, "B") +
      "\n<div class=\"include\">Begin of last.bi</div>\n"
      "<div class=\"include\">End of last.bi</div>\n</div>\n</div>\n";
  EXPECT_NE(doc.find(expected), std::string::npos) << doc;
  EXPECT_EQ(doc.substr(doc.size() - 16), "</body>\n</html>\n");
}

// Rows come in blocks of 100 that the browser lays out when they are seen;
// include marks count as rows.
TEST(HtmlReportTest, RowsComeInBlocks) {
  Document document;
  ASSERT_TRUE(document.html.Open("PROG.HTML", FileId()).ok());
  for (int n = 1; n <= 150; ++n) {
    document.AddLine("X");
    if (n == 10) document.model.AddIncludeMark(true, 1, "a.bi");
  }
  document.Write();
  const std::string& doc = document.sink.bytes();
  EXPECT_NE(
      doc.find("<div id=\"listing\" class=\"listing\">\n<div class=\"c\">\n" +
               Line(1, "X")),
      std::string::npos);
  EXPECT_NE(doc.find(Line(99, "X") + "\n</div>\n<div class=\"c\">\n" +
                     Line(100, "X")),
            std::string::npos);
  EXPECT_NE(doc.find(Line(150, "X") + "\n</div>\n</div>\n"), std::string::npos);
}

// Line numbers of every length, in the listing and in an entry.
TEST(HtmlReportTest, LineNumbersOfEveryLength) {
  Document document;
  ASSERT_TRUE(document.html.Open("PROG.HTML", FileId()).ok());
  std::vector<LineNumber> numbers;
  for (LineNumber n = 1; n <= 1000000000; n *= 10) {
    numbers.push_back(n);
    numbers.push_back(10 * n - 1);
  }
  numbers.push_back(1234567890123);
  std::string entry = "<div id=\"ref-X\"><span class=\"name\">X</span>";
  for (const LineNumber n : numbers) {
    document.line_no = n - 1;
    document.AddLine("X", 0, {Noted("X", 1, kIdentifier, 1)});
    const std::string number = std::to_string(n);
    entry += " <a href=\"#L" + number + "\">" + number + "</a>";
  }
  document.Write();
  const std::string& doc = document.sink.bytes();
  for (const LineNumber n : numbers) {
    const std::string number = std::to_string(n);
    EXPECT_NE(doc.find("<div id=\"L" + number + "\"><span class=\"n\">" +
                       number + "</span> <a href=\"#ref-X\">X</a></div>\n"),
              std::string::npos)
        << n;
  }
  EXPECT_NE(doc.find(entry + "</div>\n"), std::string::npos);
}

TEST(HtmlReportTest, NothingIsWrittenWhenTheReportNeverOpened) {
  Document document;
  document.AddLine("X");
  document.html.Abort(document.model);
  EXPECT_EQ(document.sink.bytes(), "");
}

// Stopped at any point, the document is dropped rather than left cut off
// with links to entries it never wrote.
TEST(HtmlReportTest, StoppedDocumentIsDropped) {
  for (const bool written : {false, true}) {
    Document document;
    ASSERT_TRUE(document.html.Open("PROG.HTML", FileId()).ok());
    document.AddLine("GOTO 20", 0, {Noted("20", 6, kLineLabel, 1)});
    document.model.FinishReading();
    if (written) document.html.WriteReport(document.model);
    document.html.Abort(document.model);
    EXPECT_TRUE(document.sink.discarded()) << written;
    EXPECT_FALSE(document.sink.closed()) << written;
    EXPECT_EQ(document.sink.bytes(), "") << written;
  }
}

// A sink that notes the size of every piece it is handed and, from the
// `fail_at`-th piece on (0: never), fails as a full disk does.
class PieceSink : public StringSink {
 public:
  explicit PieceSink(std::size_t fail_at = 0) : fail_at_(fail_at) {}
  void Write(std::string_view bytes) override {
    if (!failed_.ok()) {
      ++after_failure_;
      return;
    }
    largest_ = std::max(largest_, bytes.size());
    StringSink::Write(bytes);
    if (++pieces_ == fail_at_) failed_ = Status::Failed("disk full");
  }
  const Status& status() const override { return failed_; }

  std::size_t largest() const { return largest_; }
  std::size_t pieces() const { return pieces_; }
  std::size_t after_failure() const { return after_failure_; }

 private:
  std::size_t fail_at_;
  std::size_t largest_ = 0;
  std::size_t pieces_ = 0;
  std::size_t after_failure_ = 0;
  Status failed_;
};

// A line's text as the listing shows it, found byte by byte: tabs to the
// next multiple of `tab_size` (none when it is not positive), the
// characters HTML escapes, and the control codes and, in a file that is not
// UTF-8, the bytes from 128 up as their code page 437 characters.
std::string Shown(std::string_view text, int tab_size, bool utf8) {
  std::string shown;
  std::int64_t col = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\t') {
      const std::int64_t n = tab_size == 0 ? 0 : tab_size - col % tab_size;
      if (n > 0) {
        shown.append(static_cast<std::size_t>(n), ' ');
        col += n;
      }
      continue;
    }
    ++col;
    if (byte == '<') {
      shown += "&lt;";
    } else if (byte == '>') {
      shown += "&gt;";
    } else if (byte == '&') {
      shown += "&amp;";
    } else if (byte == '"') {
      shown += "&quot;";
    } else if (IsControlCode(byte) || (!utf8 && byte >= 0x80)) {
      shown += Cp437Utf8(byte);
    } else {
      shown += c;
    }
  }
  return shown;
}

TEST(HtmlReportTest, TextIsShownAlikeWhateverItsLengthAndTabSize) {
  // Short stretches of a line are written in one pass, long ones (and any
  // with a very wide tab) piece by piece: both show every byte alike, and
  // the tab stops run on across a name in the middle of the line.
  const std::string unit = "a\t\"<b>&\x01 c\t\t";
  auto repeated = [&](std::size_t bytes, std::string_view tail) {
    std::string text;
    while (text.size() < bytes) text += unit;
    return text + std::string(tail);
  };
  const struct {
    const char* label;
    std::size_t bytes;  // the text on each side of the name
    int tab_size;
    std::string_view tail;  // ends each side's text
  } cases[] = {
      {"a short line", 10, 4, ""},
      {"sides just under one pass", 4090, 4, ""},
      {"sides just over one pass", 4100, 4, ""},
      {"sides longer than a piece", 70000, 4, ""},
      {"a tab wider than one pass allows", 40, 5000, ""},
      {"a tab of one column", 40, 1, ""},
      {"no tab stops", 40, -3, ""},
      {"a file of code page 437", 40, 4, "\xB3\xDB"},
      {"a long line of code page 437", 70000, 4, "\xB3\xDB"},
  };
  for (const auto& c : cases) {
    HtmlContent content;
    content.TabSize = c.tab_size;
    const std::string side = repeated(c.bytes, c.tail);
    const std::string text = side + "X" + side;
    const bool utf8 = c.tail.empty();
    const auto column = static_cast<std::int64_t>(side.size()) + 1;
    EXPECT_EQ(
        Listing({{text, 0, {Noted("X", column, kIdentifier, 0)}}}, content),
        std::vector<std::string>{Line(1, Shown(text, c.tab_size, utf8))})
        << c.label;
  }
}

// A line of plain words but for one byte, after leading tabs and before a
// name: every byte value at every place of a short line and of the first
// places of a longer one, in a UTF-8 file (the bytes from 128 up in one of
// code page 437), is shown as Shown finds it; so is a UTF-8 character
// anywhere, after a quote or not.
TEST(HtmlReportTest, EveryByteIsShownWhereverItStands) {
  HtmlContent content;
  content.TabSize = 3;
  std::vector<Kept> lines;
  std::vector<std::string> expected;
  // Each line ends in the name X, linked to its entry.
  auto add = [&](const std::string& text, int file, bool utf8) {
    lines.push_back(
        {text,
         file,
         {Noted("X", static_cast<std::int64_t>(text.size()), kIdentifier, 1)}});
    expected.push_back(
        Line(static_cast<int>(lines.size()),
             Shown(std::string_view(text).substr(0, text.size() - 1), 3, utf8) +
                 "<a href=\"#ref-X\">X</a>"));
  };
  for (const std::string plain :
       {"\tab cd X", "\tab cdefgh ij X", "\t\tab cdefgh ijklmnopqrst uvwxyz X",
        "\t\tab cdefgh ijklmnopqrst uvwxyz 0123456789 ABCDEF X"}) {
    for (int byte = 1; byte < 256; ++byte) {
      for (std::size_t at = 0; at + 2 < plain.size() && at < 40; ++at) {
        std::string text = plain;
        text[at] = static_cast<char>(byte);
        add(text, byte < 0x80 ? 0 : 1, byte < 0x80);
      }
    }
    // And a character of two bytes, then one of them after a quote, in a
    // UTF-8 file.
    for (const std::string_view inserted : {"\xC3\xA9", "\"\xC3\xA9"}) {
      for (std::size_t at = 0; at + 2 < plain.size(); ++at) {
        std::string text = plain;
        text.insert(at, inserted);
        add(text, 0, true);
      }
    }
  }
  EXPECT_EQ(Listing(lines, content), expected);
}

// One name on every one of 200,000 lines, one line of 4 MiB and one of
// 200,000 names: the document goes out in pieces of bounded size as it is
// formatted, and a write that fails stops the formatting at once.
TEST(HtmlReportTest, LongEntriesAndLinesGoOutPieceByPiece) {
  constexpr int kLines = 200000;
  const std::string long_line(4 << 20, 'x');
  for (const std::size_t fail_at : {std::size_t{0}, std::size_t{3}}) {
    PieceSink sink(fail_at);
    HtmlReport html(sink, "PROG.BAS", Date{2024, 3, 7}, HtmlContent());
    SymbolTable symbols;
    ASSERT_TRUE(symbols.Create(10).ok());
    ReportModel model(symbols, html.Needs(), false, "PROG.BAS");
    model.AddModule("PROG.BAS", "PROG.BAS");
    ASSERT_TRUE(html.Open("PROG.HTML", FileId()).ok());
    const SymbolName x = testing::Word("X");
    LineNumber line_no = 0;
    auto add = [&](std::string_view text, const LineOccurrences& found) {
      ++line_no;
      const ModelLine placed{line_no, 0, line_no};
      html.LineRead(model, placed, text);
      model.AddLine(text, line_no, 0, line_no, found);
      html.LineScanned(model, placed, text, found);
    };
    add(long_line, {});
    // A long line of short pieces: a name every other byte.
    symbols.InsertSymbol(x, kIdentifier, 2);
    std::string names;
    LineOccurrences found;
    for (int n = 0; n < 200000; ++n) {
      found.push_back(Noted("X", static_cast<std::int64_t>(names.size()) + 1,
                            kIdentifier, symbols.Find(x)));
      names += "X\t";
    }
    add(names, found);
    for (int n = 3; n <= kLines; ++n) {
      symbols.InsertSymbol(x, kIdentifier, n);
      add("X", {Noted("X", 1, kIdentifier, symbols.Find(x))});
    }
    model.FinishReading();
    html.WriteReport(model);
    EXPECT_LE(sink.largest(), std::size_t{2} << 16) << fail_at;
    if (fail_at == 0) {
      EXPECT_TRUE(html.Close().ok());
      EXPECT_GT(sink.pieces(), std::size_t{100});
      EXPECT_EQ(sink.bytes().substr(sink.bytes().size() - 16),
                "</body>\n</html>\n");
    } else {
      EXPECT_EQ(sink.pieces(), fail_at);
      EXPECT_EQ(sink.after_failure(), std::size_t{0});
    }
  }
}

}  // namespace
}  // namespace srcmap
