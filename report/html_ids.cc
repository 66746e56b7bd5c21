#include "report/html_ids.h"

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

bool KeptInLink(unsigned char byte) {
  if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
      (byte >= '0' && byte <= '9')) {
    return true;
  }
  return std::string_view("-._~!$'()*+,;=:@/?").find(static_cast<char>(byte)) !=
         std::string_view::npos;
}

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
  return kSectionNames[1];
}

}  // namespace

std::string_view SectionId(SectionKind kind) { return NamesOf(kind).Id; }

std::string EntryId(SectionKind kind, std::string_view name) {
  std::string id(NamesOf(kind).EntryPrefix);
  for (const char c : AsShown(name)) id += c == ' ' ? '-' : c;
  return id;
}

void AppendFragmentLink(std::string* out, std::string_view id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  *out += '#';
  for (const char c : id) {
    const auto byte = static_cast<unsigned char>(c);
    if (KeptInLink(byte)) {
      *out += c;
    } else {
      *out += '%';
      *out += kHex[byte >> 4];
      *out += kHex[byte & 15];
    }
  }
}

std::string_view LetterOf(std::string_view name) {
  static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  if (name.empty()) return {};
  char first = name.front();
  if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 32);
  if (first < 'A' || first > 'Z') return {};
  return kLetters.substr(static_cast<std::size_t>(first - 'A'), 1);
}

}  // namespace srcmap
