// The 40-character name the scanner records and the symbol table sorts:
// how word and label text is put into that form, read back out of it, and
// ordered.
#ifndef SRCMAP_SYMBOLS_SYMBOL_NAME_H_
#define SRCMAP_SYMBOLS_SYMBOL_NAME_H_

#include <array>
#include <string_view>

namespace srcmap {

inline constexpr int kNameLength = 40;
// A name in its 40-character form: words left-aligned and padded with
// spaces on the right, labels right-aligned and padded on the left.
using SymbolName = std::array<char, kNameLength>;

// `text` left-aligned and space-padded; longer text is cut to 40 characters.
void SetWordToken(SymbolName& token, std::string_view text);
// `text` right-aligned and padded on the left with spaces; longer text is
// cut to its first 40 characters.
void SetLabelToken(SymbolName& token, std::string_view text);
// The name without its trailing spaces.
std::string_view TokenText(const SymbolName& token);

// Character-code order over the whole 40-character form: negative, zero or
// positive as `a` sorts before, with or after `b`.
int CompareNames(const SymbolName& a, const SymbolName& b);

}  // namespace srcmap

#endif  // SRCMAP_SYMBOLS_SYMBOL_NAME_H_
