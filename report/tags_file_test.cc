/*
 * Compares the name list and both file formats with complete expected strings, so a change in
 * order, separator or field breaks a case. The definitions are built by hand, and their `File`
 * numbers index the `files` list beside them. Section sizes are computed from the expected section
 * text, so they follow when that text is edited.
 */
#include "report/tags_file.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace srcmap {
namespace {

// Ends with the 1.22 that the calls below pass as the version, so the two must change together.
constexpr char kPseudoTags[] =
    "!_TAG_FILE_FORMAT\t2\t/extended format/\n"
    "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
    "!_TAG_FILE_ENCODING\tutf-8\t//\n"
    "!_TAG_PROGRAM_NAME\tsrcmap\t//\n"
    "!_TAG_PROGRAM_VERSION\t1.22\t//\n";

TEST(TagNamesTest, BareNameBesideTheSuffixedOne) {
  // A run of suffix characters comes off whole: in Flag~% the last other character is at index 3,
  // so the first four bytes form the second name. 100 has no suffix and gives one name.
  static const struct {
    const char* name;
    std::vector<std::string> names;
  } cases[] = {
      {"Main", {"Main"}},
      {"MakeString$", {"MakeString$", "MakeString"}},
      {"FNRound!", {"FNRound!", "FNRound"}},
      {"Count%", {"Count%", "Count"}},
      {"Big&&", {"Big&&", "Big"}},
      {"Flag~%", {"Flag~%", "Flag"}},
      {"100", {"100"}},
  };
  for (const auto& c : cases) EXPECT_EQ(TagNames(c.name), c.names) << c.name;
}

// Sorted by bytes, as vim's binary search needs: 10 100 20, capitals
// before small letters; a label defined twice gives two tags.
TEST(FormatTagsFileTest, SortedByBytesWithFields) {
  const std::vector<TagFileName> files{{"prog.bas"}, {"lib/tools.bi"}};
  const std::vector<TagDefinition> definitions{
      {"20", TagKind::kLabel, 0, 2, "", 0},
      {"100", TagKind::kLabel, 0, 3, "", 0},
      {"10", TagKind::kLabel, 0, 1, "", 0},
      {"Pad$", TagKind::kProcedure, 1, 7, "", 0},
      {"EmpRecord", TagKind::kType, 1, 2, "", 0},
      {"MAX", TagKind::kConstant, 1, 1, "", 0},
      {"total", TagKind::kVariable, 0, 4, "", 0},
      {"20", TagKind::kLabel, 0, 5, "", 0},
  };
  // Pad precedes Pad$ because the tab after the name (9) sorts below $ (36); the same tab puts 10
  // before 100.
  EXPECT_EQ(FormatTagsFile(definitions, files, "1.22"),
            std::string(kPseudoTags) +
                "10\tprog.bas\t1;\"\tkind:l\tline:1\tfile:\n"
                "100\tprog.bas\t3;\"\tkind:l\tline:3\tfile:\n"
                "20\tprog.bas\t2;\"\tkind:l\tline:2\tfile:\n"
                "20\tprog.bas\t5;\"\tkind:l\tline:5\tfile:\n"
                "EmpRecord\tlib/tools.bi\t2;\"\tkind:t\tline:2\n"
                "MAX\tlib/tools.bi\t1;\"\tkind:c\tline:1\n"
                "Pad\tlib/tools.bi\t7;\"\tkind:f\tline:7\n"
                "Pad$\tlib/tools.bi\t7;\"\tkind:f\tline:7\n"
                "total\tprog.bas\t4;\"\tkind:v\tline:4\n");
  // Without definitions the pseudo-tags still come out.
  EXPECT_EQ(FormatTagsFile({}, files, "1.22"), kPseudoTags);
}

// A section a file, in the order of the files, tags in line order; the
// count after the name is the section's size in bytes.
TEST(FormatEmacsTagsTest, SectionsWithSizes) {
  const std::vector<TagFileName> files{{"prog.bas"}, {"empty.bi"}, {"t.bi"}};
  const std::vector<TagDefinition> definitions{
      {"Show$", TagKind::kProcedure, 2, 9, "SUB Show$", 120},
      {"100", TagKind::kLabel, 0, 3, "100", 24},
      {"A", TagKind::kConstant, 2, 1, "CONST A", 0},
      {"10", TagKind::kLabel, 0, 1, "10", 0},
  };
  // A literal is split after \x7f or \x01 where a hex digit follows, as the escape would absorb
  // it. These two entries take 10 + 13 = 23 bytes.
  const std::string prog =
      "10\x7f"
      "10\x01"
      "1,0\n"
      "100\x7f"
      "100\x01"
      "3,24\n";
  const std::string tools =
      "CONST A\x7f"
      "A\x01"
      "1,0\n"
      "SUB Show$\x7fShow$\x01"
      "9,120\n"
      "SUB Show$\x7fShow\x01"
      "9,120\n";
  // empty.bi has no tags but keeps its section, with size 0.
  EXPECT_EQ(FormatEmacsTags(definitions, files),
            "\x0c\nprog.bas," + std::to_string(prog.size()) + "\n" + prog +
                "\x0c\nempty.bi,0\n" + "\x0c\nt.bi," +
                std::to_string(tools.size()) + "\n" + tools);
}

// The text before the name stops before a byte that would end the entry.
TEST(FormatEmacsTagsTest, HeadCutAtEntryBytes) {
  const std::vector<TagFileName> files{{"p.bas"}};
  const std::vector<TagDefinition> definitions{
      {"X", TagKind::kConstant, 0, 1, "CONST Y = \"\x7f\", X", 0},
  };
  // The head stops at the 11 bytes before its own \x7f, so X is gone from it and comes only from
  // the name.
  const std::string entry =
      "CONST Y = \"\x7fX\x01"
      "1,0\n";
  EXPECT_EQ(FormatEmacsTags(definitions, files),
            "\x0c\np.bas," + std::to_string(entry.size()) + "\n" + entry);
}

}  // namespace
}  // namespace srcmap
