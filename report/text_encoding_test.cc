#include "report/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace srcmap {
namespace {

// Each form of UTF-8 and each fault, alone and behind runs of ASCII of 7, 8,
// 9 and 16 bytes, so that it falls at every place of the eight-byte steps.
TEST(TextEncodingTest, ValidUtf8AtEveryPlace) {
  const struct {
    const char* label;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"nothing", "", true},
      {"ASCII", "PRINT X", true},
      {"two bytes", "\xC3\xA9", true},
      {"three bytes", "\xE2\x94\x80", true},
      {"four bytes", "\xF0\x9F\x98\x80", true},
      {"a lone continuation byte", "\x80", false},
      {"a lead byte at the end", "\xC3", false},
      {"a sequence cut short", "\xE2\x94", false},
      {"a lead byte before ASCII",
       "\xC3"
       "A",
       false},
      {"an overlong form", "\xC0\xAF", false},
      {"a surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"code page 437 box drawing", "\xC4\xC4\xB3", false},
  };
  for (const auto& c : cases) {
    for (std::size_t before : {0, 7, 8, 9, 16}) {
      for (std::size_t after : {0, 1, 8}) {
        const std::string text =
            std::string(before, 'a') + c.bytes + std::string(after, 'b');
        EXPECT_EQ(IsValidUtf8(text), c.valid)
            << c.label << ", " << before << " bytes before, " << after
            << " after";
      }
    }
  }
}

}  // namespace
}  // namespace srcmap
