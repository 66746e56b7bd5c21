/*
 * Puts names through EntryId, AppendEntryId and AppendFragmentLink and compares each result with a
 * fixed string, then does the same for LetterOf.
 */
#include "report/html_ids.h"

#include <string>

#include "gtest/gtest.h"

namespace srcmap {
namespace {

TEST(HtmlIdsTest, EntryIdsFollowOneRule) {
  const struct {
    SectionKind kind;
    std::string name;
    std::string id;
    std::string link;
  } cases[] = {
      {SectionKind::kReferences, "SetEmployee", "ref-SetEmployee",
       "#ref-SetEmployee"},
      {SectionKind::kReferences, "Total%", "ref-Total%", "#ref-Total%25"},
      {SectionKind::kReferences, "Name$", "ref-Name$", "#ref-Name$"},
      {SectionKind::kReferences, "A&", "ref-A&", "#ref-A%26"},
      {SectionKind::kReferences, "N#", "ref-N#", "#ref-N%23"},
      {SectionKind::kReferences, "120", "ref-120", "#ref-120"},
      {SectionKind::kReferences, "R-1", "ref-R-1", "#ref-R-1"},
      {SectionKind::kReferences, "L120", "ref-L120", "#ref-L120"},
      {SectionKind::kReferences, "\x82t\x82", "ref-\xC3\xA9t\xC3\xA9",
       "#ref-%C3%A9t%C3%A9"},
      {SectionKind::kReferences, "a\"<b>", "ref-a\"<b>", "#ref-a%22%3Cb%3E"},
      {SectionKind::kKeywords, "PRINT USING", "kw-PRINT-USING",
       "#kw-PRINT-USING"},
      {SectionKind::kKeywords, "PRINT #", "kw-PRINT-#", "#kw-PRINT-%23"},
      {SectionKind::kKeywords, "$INCLUDE", "kw-$INCLUDE", "#kw-$INCLUDE"},
      {SectionKind::kMissingLines, "540", "missing-540", "#missing-540"},
      {SectionKind::kDuplicateLines, "100", "duplicate-100", "#duplicate-100"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EntryId(c.kind, c.name), c.id) << c.name;
    // Starting from text already there shows that AppendEntryId adds to it and does not replace
    // it.
    std::string after = "#";
    AppendEntryId(&after, c.kind, c.name);
    EXPECT_EQ(after, "#" + c.id) << c.name;
    std::string link;
    AppendFragmentLink(&link, EntryId(c.kind, c.name));
    EXPECT_EQ(link, c.link) << c.name;
  }
}

TEST(HtmlIdsTest, LettersOfTheLetterBar) {
  // Either case files under the capital; a digit, a dot, an empty name and a byte from 128 up have
  // no letter.
  EXPECT_EQ(LetterOf("Amount"), "A");
  EXPECT_EQ(LetterOf("amount"), "A");
  EXPECT_EQ(LetterOf("zed"), "Z");
  EXPECT_EQ(LetterOf("120"), "");
  EXPECT_EQ(LetterOf(".x"), "");
  EXPECT_EQ(LetterOf(""), "");
  EXPECT_EQ(LetterOf("\x8Et"), "");
}

}  // namespace
}  // namespace srcmap
