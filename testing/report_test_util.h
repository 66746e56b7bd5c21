// Helpers for the report tests: a report of PROG.BAS into a string sink
// with a fixed date, and the texts of its page headers.
#ifndef SRCMAP_TESTING_REPORT_TEST_UTIL_H_
#define SRCMAP_TESTING_REPORT_TEST_UTIL_H_

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "report/report_writer.h"
#include "testing/string_sink.h"

namespace srcmap::report_test {

inline const Date kDate{2024, 3, 7};

inline std::string Spaces(int n) { return std::string(n, ' '); }

// The printer gets CR LF where a file gets LF.
inline std::string ForPrinter(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The first header line of PROG.BAS dated kDate, up to and including "Page".
inline const std::string kTitle80 = "03-07-2024" + Spaces(14) +
                                    "BASIC Cross Reference of PROG.BAS" +
                                    Spaces(14) + "Page";
inline const std::string kTitle96 = "03-07-2024" + Spaces(22) +
                                    "BASIC Cross Reference of PROG.BAS" +
                                    Spaces(22) + "Page";

// The whole header of a page: `page_field` is the three-column page number.
inline std::string Header(const std::string& page_field,
                          const std::string& subtitle = "", bool wide = false) {
  std::string text = (wide ? kTitle96 : kTitle80) + page_field + "\n";
  if (!subtitle.empty()) text += subtitle + "\n";
  return text + "\n";
}

// An open report whose first body line starts page 1.
struct TestReport {
  explicit TestReport(int page_size, bool printer = false, bool wide = false,
                      std::string base_name = "PROG.BAS")
      : sink(printer), writer(sink, page_size, std::move(base_name), kDate) {
    EXPECT_TRUE(writer.OpenReport("PROG.LST", wide, FileId()).ok());
  }
  // One body line holding `text`.
  void Body(const std::string& text) {
    writer.NewReportLine("");
    writer.Write(text);
    writer.EndLine();
  }
  std::string Close() {
    EXPECT_TRUE(writer.CloseReport().ok());
    return sink.bytes();
  }
  testing::StringSink sink;
  ReportWriter writer;
};

}  // namespace srcmap::report_test

#endif  // SRCMAP_TESTING_REPORT_TEST_UTIL_H_
