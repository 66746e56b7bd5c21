#include "report/text_encoding.h"

#include <string>

#include "gtest/gtest.h"

namespace srcmap {
namespace {

// Well-formed UTF-8 and the faults that make a text code page 437, also
// after a run of plain ASCII and across its eight-byte steps.
TEST(TextEncodingTest, ValidUtf8) {
  const std::string ascii = "PRINT X";  // 7 bytes: the next one straddles
  const struct {
    const char* label;
    std::string text;
    bool valid;
  } cases[] = {
      {"empty", "", true},
      {"plain ASCII", ascii + ascii + ascii, true},
      {"two-byte after ASCII", ascii + "caf\xC3\xA9", true},
      {"three-byte at a step", ascii + "\xE2\x94\x80" + ascii, true},
      {"four-byte", ascii + ascii + "\xF0\x9F\x98\x80", true},
      {"a lone continuation byte", ascii + "\x80" + ascii, false},
      {"code page 437 after ASCII", ascii + ascii + "\x82t\x82", false},
      {"cut off at the end", ascii + ascii + "\xE2\x94", false},
      {"overlong", ascii + "\xC0\xAF", false},
      {"a surrogate", ascii + "\xED\xA0\x80", false},
      {"past U+10FFFF", ascii + "\xF4\x90\x80\x80", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.label;
  }
}

}  // namespace
}  // namespace srcmap
