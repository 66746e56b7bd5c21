// The single-byte text of a source file as Unicode for documents that
// declare UTF-8: files that are valid UTF-8 pass through, any other file is
// read as code page 437, and control codes show as that code page's glyphs.
#ifndef SRCMAP_REPORT_TEXT_ENCODING_H_
#define SRCMAP_REPORT_TEXT_ENCODING_H_

#include <string>
#include <string_view>

namespace srcmap {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool IsValidUtf8(std::string_view text);

// The UTF-8 bytes of the code page 437 character `byte`; the control codes
// 1 to 31 and 127 give their glyphs (a smiley, the card suits, arrows),
// code 0 a space.
std::string_view Cp437Utf8(unsigned char byte);

// True for the bytes that Cp437Utf8 shows as glyphs rather than as the
// ASCII character they are: 0 to 31 and 127.
constexpr bool IsControlCode(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace srcmap

#endif  // SRCMAP_REPORT_TEXT_ENCODING_H_
