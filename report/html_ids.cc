/*
 * Derives the ids of sections and entries from a section kind and a name alone, so that an id and
 * a link built at different times still meet. AppendEntryId gives the raw id, and
 * AppendFragmentLink encodes it for a link. A raw id may hold quotes or angle brackets, so whoever
 * writes it into an attribute must escape it.
 */
#include "report/html_ids.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "report/text_encoding.h"

namespace srcmap {

namespace {

// A name as the page shows it: as it is when valid UTF-8, else each byte
// as its code page 437 character.
std::string AsShown(std::string_view name) {
  if (IsValidUtf8(name)) return std::string(name);
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && !IsControlCode(byte)) {
      shown += c;
    } else {
      shown += Cp437Utf8(byte);
    }
  }
  return shown;
}

// The bytes a link keeps as they are.
constexpr std::array<bool, 256> KeptInLinks() {
  std::array<bool, 256> kept{};
  for (int byte = 0; byte < 256; ++byte) {
    // The percent sign is left out so that one in a name is not read as an escape. The apostrophe
    // is kept, so the link belongs in a double-quoted attribute.
    kept[static_cast<std::size_t>(byte)] =
        (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        (byte >= '0' && byte <= '9') ||
        std::string_view("-._~!$'()*+,;=:@/?").find(static_cast<char>(byte)) !=
            std::string_view::npos;
  }
  return kept;
}
constexpr std::array<bool, 256> kKeptInLink = KeptInLinks();

// Each section's id, and the start of its entries' ids.
struct SectionNames {
  SectionKind Kind;
  std::string_view Id;
  std::string_view EntryPrefix;
};
constexpr SectionNames kSectionNames[] = {
    {SectionKind::kKeywords, "keywords", "kw-"},
    {SectionKind::kReferences, "references", "ref-"},
    {SectionKind::kMissingLines, "missing", "missing-"},
    {SectionKind::kDuplicateLines, "duplicate", "duplicate-"},
};

const SectionNames& NamesOf(SectionKind kind) {
  for (const SectionNames& names : kSectionNames) {
    if (names.Kind == kind) return names;
  }
  // A kind without a row gets the references names, so that row must stay second in the table.
  return kSectionNames[1];
}

}  // namespace

std::string_view SectionId(SectionKind kind) { return NamesOf(kind).Id; }

std::string EntryId(SectionKind kind, std::string_view name) {
  std::string id;
  AppendEntryId(&id, kind, name);
  return id;
}

void AppendEntryId(std::string* out, SectionKind kind, std::string_view name) {
  *out += NamesOf(kind).EntryPrefix;
  // `out` may already hold text with spaces of its own, so the replacement starts where the name
  // does.
  const std::size_t from = out->size();
  if (IsValidUtf8(name)) {
    *out += name;
  } else {
    *out += AsShown(name);
  }
  std::replace(out->begin() + static_cast<std::ptrdiff_t>(from), out->end(),
               ' ', '-');
}

void AppendFragmentLink(std::string* out, std::string_view id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  *out += '#';
  // Runs of bytes kept as they are go in whole.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < id.size(); ++i) {
    // A plain char may be negative and would index before the table.
    const auto byte = static_cast<unsigned char>(id[i]);
    if (kKeptInLink[byte]) continue;
    // The run before the escaped byte goes out first: "Total%" appends "Total", then "%25", and
    // leaves an empty run for the end.
    out->append(id.substr(kept, i - kept));
    const char escaped[] = {'%', kHex[byte >> 4], kHex[byte & 15]};
    out->append(escaped, sizeof escaped);
    kept = i + 1;
  }
  out->append(id.substr(kept));
}

std::string_view LetterOf(std::string_view name) {
  static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  if (name.empty()) return {};
  char first = name.front();
  if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 32);
  if (first < 'A' || first > 'Z') return {};
  // The view is of static storage, so it stays valid after `name` is gone.
  return kLetters.substr(static_cast<std::size_t>(first - 'A'), 1);
}

}  // namespace srcmap
