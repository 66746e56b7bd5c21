/*
 * Compares the exact bytes the report writer hands to its sink with text worked out beforehand.
 * Most tests drive a TestReport, calling its writer directly or through Body, and check the text
 * Close returns, since the writer holds a short report back until it is closed. The two tests of
 * block delivery look at the sink instead: one at what has arrived before the end, the other at
 * the size of the pieces. Columns, line ends and page counts carry over from call to call, so the
 * order of the writes is part of what is tested.
 */
#include "report/report_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/report_test_util.h"
#include "testing/string_sink.h"

namespace srcmap {
namespace {

using namespace report_test;

TEST(ReportWriterTest, PageHeaders) {
  // With this name the title takes 25 + 40 = 65 columns, and (80 - 65 - 18) / 2 is negative, so no
  // padding is added. Date and title then end at column 75, past the tab to column 72, which has
  // to break the line and write 71 spaces. PROG.BAS gives a title of 33 columns and a padding of
  // 14.
  const std::string long_name(40, 'L');
  const struct {
    const char* label;
    bool wide;
    std::string base_name;
    const char* subtitle;
    std::string expected;
  } cases[] = {
      {"default", false, "PROG.BAS", "", kTitle80 + "  1\n\nX\n"},
      {"wide", true, "PROG.BAS", "", kTitle96 + "  1\n\nX\n"},
      {"subtitle", false, "PROG.BAS", "PROG.BAS References",
       kTitle80 + "  1\nPROG.BAS References\n\nX\n"},
      // The title runs past column 72: no padding, "Page" on the next line.
      {"long base name", false, long_name, "",
       "03-07-2024BASIC Cross Reference of " + long_name + "\n" + Spaces(71) +
           "Page  1\n\nX\n"},
  };
  for (const auto& c : cases) {
    TestReport report(60, false, c.wide, c.base_name);
    // The header comes from this call, not from opening: a new report counts as a full page, so
    // its first body line starts page 1.
    report.writer.NewReportLine(c.subtitle);
    report.writer.Write("X");
    report.writer.EndLine();
    EXPECT_EQ(report.Close(), c.expected) << c.label;
  }
}

TEST(ReportWriterTest, PrinterCodes) {
  const std::string page1 = kTitle80 + "  1\n\nA\n";
  const std::string page2 = kTitle80 + "  2\n\nB\n";
  const struct {
    const char* label;
    bool printer;
    bool wide;
    int body_lines;  // "A", "B", ... one page each
    std::string expected;
  } cases[] = {
      {"file, two pages", false, false, 2, page1 + page2},
      {"file, wide, empty", false, true, 0, ""},
      {"printer, two pages", true, false, 2,
       ForPrinter(page1) + "\f" + ForPrinter(page2) + "\f\x1b@"},
      {"printer, empty", true, false, 0, "\x1b@"},
      {"printer, wide, empty", true, true, 0, "\x1bM\x1b@"},
      {"printer, wide, one page", true, true, 1,
       "\x1bM" + ForPrinter(kTitle96 + "  1\n\nA\n") + "\f\x1b@"},
  };
  for (const auto& c : cases) {
    // With one body line a page, every Body call starts a page. The form feed goes before the
    // headers of page 2 onwards and once more at closing, so a printed report of two pages holds
    // two, and an empty one none.
    TestReport report(1, c.printer, c.wide);
    for (int i = 0; i < c.body_lines; ++i) report.Body(std::string(1, 'A' + i));
    EXPECT_EQ(report.Close(), c.expected) << c.label;
  }
}

TEST(ReportWriterTest, PageBreaks) {
  TestReport report(3);
  for (const char* text : {"1", "2", "3", "4"}) report.Body(text);
  EXPECT_EQ(report.Close(),
            kTitle80 + "  1\n\n1\n2\n3\n" + kTitle80 + "  2\n\n4\n");
  // Page 2 holds one line of three.
  EXPECT_TRUE(report.writer.Fits(2));
  EXPECT_FALSE(report.writer.Fits(3));
}

TEST(ReportWriterTest, PageNumbersPastTheField) {
  TestReport report(1);
  // Page 1000 needs five columns, "%1000", which run from column 76 to 80 and so just fit the
  // line. At 82 bytes a page the report also outgrows one 64 KiB block, so a delivery happens
  // along the way.
  for (int i = 0; i < 1000; ++i) report.Body("X");
  const std::string text = report.Close();
  const std::string last_pages =
      kTitle80 + "999\n\nX\n" + kTitle80 + "%1000\n\nX\n";
  ASSERT_GE(text.size(), last_pages.size());
  EXPECT_EQ(text.substr(text.size() - last_pages.size()), last_pages);
}

TEST(ReportWriterTest, LinesReachTheSinkWholeInLargeBlocks) {
  // The huge page size keeps further headers out of the byte counts; the printer makes each line
  // end two bytes, CR LF.
  TestReport report(1000000, true);
  report.writer.NewReportLine("");
  report.writer.Write("ab");
  report.writer.WriteNumber(7, NumberField::kLine);
  report.writer.EndLine();
  // A short report is held until it is closed or stopped.
  EXPECT_EQ(report.sink.bytes(), "");
  // A long one reaches the sink as it is written, always up to a line end.
  const std::string line = std::string(80, 'x');
  std::size_t lines = 1;
  while (report.sink.bytes().empty()) {
    report.writer.NewReportLine("");
    report.writer.Write(line);
    report.writer.EndLine();
    ++lines;
    ASSERT_LT(lines, 10000u) << "nothing delivered";
  }
  const std::string header = ForPrinter(Header("  1"));
  const std::string first = header + "ab   7 \r\n";
  const std::string delivered = report.sink.bytes();
  EXPECT_GE(delivered.size(), 64u * 1024);
  EXPECT_EQ(delivered.substr(0, first.size()), first);
  EXPECT_EQ(delivered.size(), first.size() + (lines - 1) * (line.size() + 2));
  // An interrupted report keeps everything, the line it was writing too,
  // without codes.
  report.writer.Write("cd");
  // Delivers the unfinished "cd" as it stands; CloseReport would have added a form feed and ESC @
  // after it.
  report.writer.AbortReport();
  std::string expected = first;
  for (std::size_t i = 1; i < lines; ++i) expected += line + "\r\n";
  EXPECT_EQ(report.sink.bytes(), expected + "cd");
}

// A sink that takes pieces of any size, as a file does, and keeps their
// sizes.
class FileLikeSink : public testing::StringSink {
 public:
  // Makes DeliverBlock hand on exactly 64 KiB and move the remainder to the front of the block,
  // instead of sending everything up to the line end.
  bool takes_any_piece() const override { return true; }
  void Write(std::string_view bytes) override {
    sizes.push_back(bytes.size());
    StringSink::Write(bytes);
  }
  std::vector<std::size_t> sizes;
};

TEST(ReportWriterTest, AFileGetsWholeBlocks) {
  // Lines of every length up to the page width, so that the blocks end
  // anywhere in a line; the report is the same as one sent in whole lines.
  FileLikeSink file;
  testing::StringSink lines;
  ReportWriter to_file(file, 1000000, "PROG.BAS", kDate);
  ReportWriter to_lines(lines, 1000000, "PROG.BAS", kDate);
  for (ReportWriter* writer : {&to_file, &to_lines}) {
    ASSERT_TRUE(writer->OpenReport("PROG.LST", false, FileId()).ok());
    // Lengths run from 0 to 80, so no line is broken at the edge. With line ends and the one
    // header this makes 409266 bytes: six whole blocks and a rest of 16050.
    for (int n = 0; n < 10000; ++n) {
      writer->NewReportLine("");
      writer->Write(
          std::string(static_cast<std::size_t>(n % 81), 'a' + n % 26));
      writer->EndLine();
    }
    ASSERT_TRUE(writer->CloseReport().ok());
  }
  EXPECT_EQ(file.bytes(), lines.bytes());
  ASSERT_GT(file.sizes.size(), 2u);
  // The last piece is left out because closing delivers whatever remains, which may be shorter
  // than a block.
  for (std::size_t k = 0; k + 1 < file.sizes.size(); ++k) {
    EXPECT_EQ(file.sizes[k], 64u * 1024) << "block " << k;
  }
}

TEST(ReportWriterTest, ColumnsAndFields) {
  using Steps = std::function<void(ReportWriter&)>;
  const struct {
    const char* label;
    Steps steps;
    std::string expected;
  } cases[] = {
      {"line field", [](ReportWriter& w) { w.WriteNumber(7, NumberField::kLine); },
       "   7 "},
      {"line field full", [](ReportWriter& w) { w.WriteNumber(9999, NumberField::kLine); },
       "9999 "},
      {"line field overflow",
       [](ReportWriter& w) { w.WriteNumber(12345, NumberField::kLine); },
       "%12345 "},
      {"line fields of two and three digits",
       [](ReportWriter& w) {
         w.WriteNumber(10, NumberField::kLine);
         w.WriteNumber(305, NumberField::kLine);
       },
       "  10  305 "},
      {"line field, the largest number",
       [](ReportWriter& w) { w.WriteNumber(2147483647, NumberField::kLine); },
       "%2147483647 "},
      {"page field", [](ReportWriter& w) { w.WriteNumber(999, NumberField::kPage); },
       "999"},
      {"page field overflow",
       [](ReportWriter& w) { w.WriteNumber(1000, NumberField::kPage); }, "%1000"},
      {"line number past 32 bits",
       [](ReportWriter& w) {
         // Above 99999 ShortLineField returns 0, so this number takes the general path, formatted
         // from the right two digits at a time.
         w.WriteNumber(std::int64_t{1} << 40, NumberField::kLine);
       },
       "%1099511627776 "},
      {"text to the last column",
       [](ReportWriter& w) { w.Write(std::string(80, 'a')); },
       std::string(80, 'a')},
      {"one character at the last column",
       [](ReportWriter& w) {
         // Fills column 80 exactly with "b". The break is put off until a further character needs
         // it, so it appears before "c" and not after "b".
         w.Write(std::string(79, 'a'));
         w.Write("b");
         w.Write("c");
       },
       std::string(79, 'a') + "b\nc"},
      {"text past the last column",
       [](ReportWriter& w) { w.Write(std::string(85, 'a')); },
       std::string(80, 'a') + "\n" + std::string(5, 'a')},
      {"field broken at the last column",
       [](ReportWriter& w) {
         // Two columns are left for the five of "   7 ", so the field is split like ordinary text:
         // two spaces, the line end, then " 7 ".
         w.Write(std::string(78, 'a'));
         w.WriteNumber(7, NumberField::kLine);
       },
       std::string(78, 'a') + "  \n 7 "},
      {"tab forward", [](ReportWriter& w) { w.Write("ab"); w.TabTo(6); w.Write("c"); },
       "ab   c"},
      {"tab in place", [](ReportWriter& w) { w.Write("abcde"); w.TabTo(6); w.Write("c"); },
       "abcdec"},
      {"tab back", [](ReportWriter& w) { w.Write("abcdefg"); w.TabTo(6); w.Write("c"); },
       "abcdefg\n     c"},
      {"spaces past the last column",
       [](ReportWriter& w) { w.Write(std::string(78, 'a')); w.WriteSpaces(4); w.Write("b"); },
       std::string(78, 'a') + "  \n  b"},
  };
  for (const auto& c : cases) {
    // A fresh report starts at column 1, and without NewReportLine no header is written, so the
    // expected text holds just what the steps wrote.
    TestReport report(60);
    c.steps(report.writer);
    // Closing delivers the line still being written and adds nothing.
    EXPECT_EQ(report.Close(), c.expected) << c.label;
  }
}

}  // namespace
}  // namespace srcmap
