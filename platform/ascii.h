// Text helpers for single-byte text: upper-casing touches the letters a-z
// only (never the locale), trimming removes spaces only.
#ifndef SRCMAP_PLATFORM_ASCII_H_
#define SRCMAP_PLATFORM_ASCII_H_

#include <string>
#include <string_view>

namespace srcmap {

constexpr char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

constexpr std::string_view TrimLeft(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(' ');
  return begin == std::string_view::npos ? std::string_view()
                                         : text.substr(begin);
}

constexpr std::string_view TrimRight(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view()
                                       : text.substr(0, end + 1);
}

constexpr std::string_view TrimSpaces(std::string_view text) {
  return TrimRight(TrimLeft(text));
}

}  // namespace srcmap

#endif  // SRCMAP_PLATFORM_ASCII_H_
