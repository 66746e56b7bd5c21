#include "report/cross_reference.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/report_test_util.h"

#include "testing/symbol_names.h"

namespace srcmap {
namespace {

using namespace report_test;

struct Entry {
  std::uint8_t kind;
  std::string text;  // the name as the scanner found it
  std::vector<LineNumber> refs;
};

std::vector<LineNumber> Lines(LineNumber first, LineNumber last) {
  std::vector<LineNumber> lines;
  for (LineNumber n = first; n <= last; ++n) lines.push_back(n);
  return lines;
}

// The "#### " fields of `lines`.
std::string Fields(const std::vector<LineNumber>& lines) {
  std::string text;
  for (LineNumber n : lines) {
    const std::string digits = std::to_string(n);
    text += digits.size() > 4 ? "%" + digits : Spaces(4 - static_cast<int>(digits.size())) + digits;
    text += ' ';
  }
  return text;
}

// A name at column 1 and its references from column 20.
std::string Line(const std::string& name, const std::string& fields) {
  return name + Spaces(19 - static_cast<int>(name.size())) + fields + "\n";
}

const char kRefs[] = "PROG.BAS References";
const char kKeywords[] = "BASIC Keywords";

struct Case {
  const char* label;
  std::vector<Entry> entries;
  std::string expected;
  int page_size = 60;
  bool key_words = false;
  bool wide = false;
  int listing_lines = 0;  // body lines "L" written before the cross reference
};

std::vector<Case> Cases() {
  const std::string name25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  const std::string name19 = "ABCDEFGHIJKLMNOPQRS";
  const std::vector<Entry> keywords_and_x = {
      {kKeyword, "GOTO", {1}}, {kKeyword, "END IF", {2, 2}},
      {kIdentifier, "X", {3}}};

  std::vector<Case> cases = {
      {"one identifier", {{kIdentifier, "X", {1, 4, 4}}},
       Header("  1", kRefs) + Line("X", Fields({1, 4, 4}))},
      {"empty table", {}, ""},
      {"labels first, in numeric order, then words",
       {{kIdentifier, "A", {5}},
        {kLineLabel, "100", {1}},
        {kLineLabel, "10", {2}},
        {kLineLabel, "20", {3, 6}}},
       Header("  1", kRefs) + Line("10", Fields({2})) +
           Line("20", Fields({3, 6})) + Line("100", Fields({1})) +
           Line("A", Fields({5}))},
      {"25-character name", {{kIdentifier, name25, {3}}},
       Header("  1", kRefs) + name25 + "\n" + Line("", Fields({3}))},
      {"19-character name", {{kIdentifier, name19, {3}}},
       Header("  1", kRefs) + Line(name19, Fields({3}))},
      {"13 references", {{kIdentifier, "X", Lines(1, 13)}},
       Header("  1", kRefs) + Line("X", Fields(Lines(1, 12))) +
           Line("", Fields({13}))},
      {"16 references on 96 columns", {{kIdentifier, "X", Lines(1, 16)}},
       Header("  1", kRefs, true) + Line("X", Fields(Lines(1, 15))) +
           Line("", Fields({16})),
       60, false, true},
      {"references folding onto a new page",
       {{kIdentifier, "X", Lines(1, 13)}},
       Header("  1", kRefs) + Line("X", Fields(Lines(1, 12))) +
           Header("  2", kRefs) + Line("", Fields({13})),
       1},
      {"keywords, then references with their title block", keywords_and_x,
       Header("  1", kKeywords) + Line("END IF", Fields({2, 2})) +
           Line("GOTO", Fields({1})) + "\n" + kRefs + "\n\n" +
           Line("X", Fields({3})),
       60, true},
      {"keywords left out without /K", keywords_and_x,
       Header("  1", kRefs) + Line("X", Fields({3}))},
      {"after the listing, on a new page", {{kIdentifier, "X", {1}}},
       Header("  1") + "L\n" + Header("  2", kRefs) + Line("X", Fields({1})),
       60, false, false, 1},
  };

  // One line met many times: its field as often, folding where the
  // fields of different lines fold, onto a new page too; with numbers too
  // wide for their field the physical line breaks at the page edge.
  {
    std::vector<LineNumber> repeats = {2};
    for (int i = 0; i < 30; ++i) repeats.push_back(7);
    repeats.push_back(9);
    const std::vector<LineNumber> sevens(12, 7);
    std::vector<LineNumber> tail(7, 7);
    tail.push_back(9);
    std::vector<LineNumber> first = {2};
    first.insert(first.end(), 11, 7);
    cases.push_back({"a line met 30 times among others",
                     {{kIdentifier, "X", repeats}},
                     Header("  1", kRefs) + Line("X", Fields(first)) +
                         Line("", Fields(sevens)) + Header("  2", kRefs) +
                         Line("", Fields(tail)),
                     2});
    const std::vector<LineNumber> wide(14, 12345);
    const std::string wide_row = Fields(std::vector<LineNumber>(12, 12345));
    cases.push_back({"a wide line number met 14 times",
                     {{kIdentifier, "X", wide}},
                     Header("  1", kRefs) + "X" + Spaces(18) +
                         wide_row.substr(0, 61) + "\n" + wide_row.substr(61) +
                         "\n" + Line("", Fields({12345, 12345}))});
  }

  // A name of 20 characters on the last body line of a page takes one
  // more line of that page; the next entry starts a new page.
  const std::string long_c(20, 'C');
  cases.push_back({"long name on the last body line",
                   {{kIdentifier, "A", {1}},
                    {kIdentifier, "B", {2}},
                    {kIdentifier, long_c, {3}},
                    {kIdentifier, "D", {4}}},
                   Header("  1", kRefs) + Line("A", Fields({1})) +
                       Line("B", Fields({2})) + long_c + "\n" +
                       Line("", Fields({3})) + Header("  2", kRefs) +
                       Line("D", Fields({4})),
                   3});
  cases.push_back({"long name's second line counts",
                   {{kIdentifier, "A", {1}},
                    {kIdentifier, long_c, {3}},
                    {kIdentifier, "D", {4}}},
                   Header("  1", kRefs) + Line("A", Fields({1})) + long_c +
                       "\n" + Line("", Fields({3})) + Header("  2", kRefs) +
                       Line("D", Fields({4})),
                   3});

  // Keyword sections ending on body line 55 and 56 of a 60-line page: the
  // references' title block needs four lines (its three and one entry).
  for (int last_keyword_line : {55, 56}) {
    Case c{last_keyword_line == 55 ? "keywords end on line 55"
                                   : "keywords end on line 56",
           {}, Header("  1", kKeywords), 60, true};
    for (int i = 0; i <= last_keyword_line; ++i) {
      std::string keyword = std::to_string(100 + i);
      keyword.insert(keyword.begin(), 'K');
      c.entries.push_back({kKeyword, keyword, {i + 1}});
      c.expected += Line(keyword, Fields({i + 1}));
    }
    for (const char* name : {"A", "B", "C", "D"}) {
      c.entries.push_back({kIdentifier, name, {7}});
    }
    if (last_keyword_line == 55) {
      c.expected += std::string("\n") + kRefs + "\n\n" + Line("A", Fields({7})) +
                    Header("  2", kRefs) + Line("B", Fields({7})) +
                    Line("C", Fields({7})) + Line("D", Fields({7}));
    } else {
      c.expected += Line("A", Fields({7})) + Line("B", Fields({7})) +
                    Line("C", Fields({7})) + Header("  2", kRefs) +
                    Line("D", Fields({7}));
    }
    cases.push_back(c);
  }

  // Reference numbers wider than their field push the line past the page
  // edge; the references still fold after twelve fields.
  const std::string wide_fields = Fields(Lines(10000, 10011));
  cases.push_back({"line numbers past the field",
                   {{kIdentifier, "X", Lines(10000, 10012)}},
                   Header("  1", kRefs) + "X" + Spaces(18) +
                       wide_fields.substr(0, 61) + "\n" +
                       wide_fields.substr(61) + "\n" +
                       Line("", Fields({10012}))});
  return cases;
}

TEST(CrossReferenceTest, WritesSections) {
  for (const Case& c : Cases()) {
    SymbolTable symbols;
    ASSERT_TRUE(symbols.Create(100).ok());
    for (const Entry& e : c.entries) {
      for (LineNumber line : e.refs) {
        symbols.InsertSymbol(srcmap::testing::NameOfKind(e.kind, e.text),
                             e.kind, line);
      }
    }
    TestReport report(c.page_size, false, c.wide);
    for (int i = 0; i < c.listing_lines; ++i) report.Body("L");
    WriteCrossReference(report.writer, symbols, c.key_words, "PROG.BAS");
    EXPECT_EQ(report.Close(), c.expected) << c.label;
  }
}

// An entry of the references section by the rules alone, a character at a
// time: the print column breaks before a character past the page edge, and
// the references fold when the next five-column field would pass it.
std::string EntryByColumns(const std::string& name,
                           const std::vector<LineNumber>& lines, int width) {
  std::string out;
  std::int64_t column = 1;
  auto put = [&](char c) {
    if (column > width) {
      out += '\n';
      column = 1;
    }
    out += c;
    ++column;
  };
  auto tab_to_references = [&] {
    if (column > 20) {
      out += '\n';
      column = 1;
    }
    while (column < 20) put(' ');
  };
  for (char c : name) put(c);
  tab_to_references();
  std::int64_t col = 20;
  for (LineNumber line : lines) {
    if (width < col + 5) {
      out += '\n';
      column = 1;
      tab_to_references();
      col = 20;
    }
    for (char c : Fields({line})) put(c);
    col += 5;
  }
  return out + '\n';
}

TEST(CrossReferenceTest, EntriesFollowTheColumnRules) {
  // Names of every length up to and past the reference column, with lines
  // of four digits, five and more, each once or many times over.
  std::uint32_t seed = 2024;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  const LineNumber starts[] = {1, 9990, 99990, 1234567};
  for (bool wide : {false, true}) {
    for (LineNumber start : starts) {
      for (int n = 0; n < 40; ++n) {
        std::string name(1 + next() % 25, 'A');
        for (char& c : name) c = static_cast<char>('A' + next() % 26);
        std::vector<LineNumber> lines;
        LineNumber line = start;
        const std::uint32_t count = 1 + next() % 40;
        for (std::uint32_t k = 0; k < count; ++k) {
          // Mostly new lines; now and then one line many times.
          const std::uint32_t repeats = next() % 8 == 0 ? 1 + next() % 30 : 1;
          lines.insert(lines.end(), repeats, line);
          line += static_cast<LineNumber>(1 + next() % 7);
        }
        SymbolTable symbols;
        ASSERT_TRUE(symbols.Create(100).ok());
        for (LineNumber l : lines) {
          symbols.InsertSymbol(srcmap::testing::Word(name), kIdentifier, l);
        }
        TestReport report(30000, false, wide);
        WriteCrossReference(report.writer, symbols, false, "PROG.BAS");
        EXPECT_EQ(report.Close(),
                  Header("  1", kRefs, wide) +
                      EntryByColumns(name, lines, wide ? 96 : 80))
            << name << " from line " << start << (wide ? ", wide" : "");
      }
    }
  }
}

}  // namespace
}  // namespace srcmap
