#include "report/tags_file.h"

#include <algorithm>
#include <set>
#include <cstddef>

namespace srcmap {
namespace {

constexpr std::string_view kTypeSuffixes = "$%&!#~`";

std::string Number(std::int64_t n) { return std::to_string(n); }

// The text of a TAGS entry before its name: the line's head, cut before the
// first byte that would end the entry.
std::string_view EmacsHead(std::string_view head) {
  return head.substr(0, head.find_first_of("\x7f\x01\n"));
}

}  // namespace

std::vector<std::string> TagNames(std::string_view name) {
  std::vector<std::string> names{std::string(name)};
  const std::size_t end = name.find_last_not_of(kTypeSuffixes);
  if (end != std::string_view::npos && end + 1 < name.size()) {
    names.emplace_back(name.substr(0, end + 1));
  }
  return names;
}

std::string FormatTagsFile(const std::vector<TagDefinition>& definitions,
                           const std::vector<TagFileName>& files,
                           std::string_view version) {
  std::vector<std::string> lines;
  for (const TagDefinition& definition : definitions) {
    const std::string line = Number(definition.Line);
    std::string address = "\t" + files[definition.File].Name + "\t" + line +
                          ";\"\tkind:" + static_cast<char>(definition.Kind) +
                          "\tline:" + line;
    if (definition.Kind == TagKind::kLabel) address += "\tfile:";
    address += '\n';
    for (const std::string& name : TagNames(definition.Name)) {
      lines.push_back(name + address);
    }
  }
  std::sort(lines.begin(), lines.end());
  // A file read more than once (an include that every module of a whole
  // program reads) gives each of its tags once.
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());

  std::string text =
      "!_TAG_FILE_FORMAT\t2\t/extended format/\n"
      "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
      "!_TAG_FILE_ENCODING\tutf-8\t//\n"
      "!_TAG_PROGRAM_NAME\tsrcmap\t//\n"
      "!_TAG_PROGRAM_VERSION\t";
  text += version;
  text += "\t//\n";
  for (const std::string& line : lines) text += line;
  return text;
}

std::string FormatEmacsTags(const std::vector<TagDefinition>& definitions,
                            const std::vector<TagFileName>& files) {
  std::vector<const TagDefinition*> ordered;
  ordered.reserve(definitions.size());
  for (const TagDefinition& definition : definitions) {
    ordered.push_back(&definition);
  }
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const TagDefinition* a, const TagDefinition* b) {
                     return a->File != b->File ? a->File < b->File
                                               : a->Line < b->Line;
                   });

  std::string text;
  std::set<std::string> sections;
  std::size_t next = 0;
  for (std::size_t file = 0; file < files.size(); ++file) {
    std::string section;
    for (;
         next < ordered.size() && ordered[next]->File == static_cast<int>(file);
         ++next) {
      const TagDefinition& definition = *ordered[next];
      const std::string position =
          Number(definition.Line) + "," + Number(definition.Offset) + "\n";
      for (const std::string& name : TagNames(definition.Name)) {
        section += EmacsHead(definition.Head);
        section += '\x7f';
        section += name;
        section += '\x01';
        section += position;
      }
    }
    // A file read more than once (an include that every module of a whole
    // program reads) has its section once.
    std::string written =
        "\x0c\n" + files[file].Name + "," + Number(section.size()) + "\n";
    written += section;
    if (!sections.insert(written).second) continue;
    text += written;
  }
  return text;
}

}  // namespace srcmap
