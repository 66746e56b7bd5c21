#include "symbols/symbol_name.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace srcmap {
namespace {

std::uint64_t NameWord(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Orders two differing words of name bytes as their bytes would order.
int OrderWords(std::uint64_t a, std::uint64_t b) {
  if constexpr (std::endian::native == std::endian::little) {
    a = __builtin_bswap64(a);
    b = __builtin_bswap64(b);
  }
  return a < b ? -1 : 1;
}

}  // namespace

// The whole form is first filled with spaces in one fixed-size store, which
// the compiler writes inline, and the text copied over it: a word is set
// for every word scanned.
void SetWordToken(SymbolName& token, std::string_view text) {
  std::size_t n = std::min(text.size(), token.size());
  std::memset(token.data(), ' ', token.size());
  if (n != 0) std::memcpy(token.data(), text.data(), n);
}

void SetLabelToken(SymbolName& token, std::string_view text) {
  std::size_t n = std::min(text.size(), token.size());
  std::memset(token.data(), ' ', token.size());
  if (n != 0) std::memcpy(token.data() + (token.size() - n), text.data(), n);
}

// Most names are short, so the trailing spaces are passed eight at a time.
std::string_view TokenText(const SymbolName& token) {
  constexpr std::uint64_t kEightSpaces = 0x2020202020202020u;
  std::size_t n = token.size();
  while (n >= 8 && NameWord(token.data() + n - 8) == kEightSpaces) n -= 8;
  while (n > 0 && token[n - 1] == ' ') --n;
  return std::string_view(token.data(), n);
}

// The sort of the names compares them where their first bytes are equal.
// The 40 bytes are taken as five 8-byte words; equal words are passed
// without byte swapping and the first differing one decides.
int CompareNames(const SymbolName& a, const SymbolName& b) {
  static_assert(kNameLength == 40);
  const char* x = a.data();
  const char* y = b.data();
  std::uint64_t p;
  std::uint64_t q;
  if ((p = NameWord(x)) != (q = NameWord(y))) return OrderWords(p, q);
  if ((p = NameWord(x + 8)) != (q = NameWord(y + 8))) return OrderWords(p, q);
  if ((p = NameWord(x + 16)) != (q = NameWord(y + 16))) return OrderWords(p, q);
  if ((p = NameWord(x + 24)) != (q = NameWord(y + 24))) return OrderWords(p, q);
  if ((p = NameWord(x + 32)) != (q = NameWord(y + 32))) return OrderWords(p, q);
  return 0;
}

}  // namespace srcmap
