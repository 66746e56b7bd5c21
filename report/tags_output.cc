/*
 * Turns the definitions of a finished model into tags and writes them to the sink as one text in
 * the chosen format. Open notes the output directory, which WriteReport later hands to CollectTags
 * so that file names are relative to it. CollectTags filters through KindOf, cuts each name out of
 * its source line where it can, and drops repeated variables.
 */
#include "report/tags_output.h"

#include <cstddef>
#include <set>
#include <string_view>
#include <utility>

#include "platform/ascii.h"
#include "platform/file_names.h"

namespace srcmap {
namespace {

// The tag kind of a definition, or none when it makes no tag. Variables
// are sorted out by the caller.
bool KindOf(const PlacedOccurrence& found, TagKind* kind) {
  // Variables are tagged from declarations outside procedures, the other kinds from definitions.
  // On false `kind` is left unset, so the caller must not read it.
  if (found.Role != OccurrenceRole::kDefinition) {
    if (found.Role != OccurrenceRole::kDeclaration ||
        found.Defines != DefinitionKind::kVariable || found.InProcedure) {
      return false;
    }
    *kind = TagKind::kVariable;
    return true;
  }
  switch (found.Defines) {
    case DefinitionKind::kLabel:
      *kind = TagKind::kLabel;
      return true;
    case DefinitionKind::kSub:
    case DefinitionKind::kFunction:
    case DefinitionKind::kDefFn:
      *kind = TagKind::kProcedure;
      return true;
    case DefinitionKind::kType:
      *kind = TagKind::kType;
      return true;
    case DefinitionKind::kConst:
      *kind = TagKind::kConstant;
      return true;
    case DefinitionKind::kNothing:
    case DefinitionKind::kVariable:
      break;
  }
  return false;
}

// The directory a file named `out_name` (as typed) is written in; "" for
// the current one and for the devices.
std::string OutputDirectory(const std::string& out_name) {
  // Works on a copy: OUT\TAGS is split as OUT/TAGS, while the name as typed still goes to the base
  // class.
  std::string path = out_name;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return DirectoryOf(path);
}

}  // namespace

std::vector<TagDefinition> CollectTags(const ReportModel& model,
                                       const std::string& directory,
                                       std::vector<TagFileName>* files) {
  files->clear();
  // One entry per model file in the same order, which keeps each tag's `File` a valid index into
  // this list.
  for (const SourceFile& file : model.files()) {
    files->push_back(TagFileName{PathFrom(file.Path, directory)});
  }
  std::vector<TagDefinition> tags;
  // Module-level variables already tagged, by module and upper-cased name.
  std::set<std::pair<std::int32_t, std::string>> variables;
  const std::span<const ModelLine> lines = model.lines();
  for (const PlacedOccurrence& found : model.definitions()) {
    TagKind kind;
    if (!KindOf(found, &kind)) continue;
    // The name as its line writes it; as recorded when the line is not kept.
    std::string_view text;
    // Line numbers count from 1. The range test comes before the lookup, and a line that fails it
    // leaves `text` empty.
    const auto index = static_cast<std::size_t>(found.LineNo - 1);
    if (found.LineNo >= 1 && index < lines.size() &&
        lines[index].LineNo == found.LineNo) {
      text = model.LineText(index);
    }
    // For SUB Show$ with column 5 and length 5, `begin` is 4 and the end is 9, the full line
    // length, so the name is Show$.
    const auto begin = static_cast<std::size_t>(found.Column - 1);
    const auto length = static_cast<std::size_t>(found.Length);
    std::string_view name;
    if (found.Column >= 1 && found.Length > 0 &&
        begin + length <= text.size()) {
      name = text.substr(begin, length);
    } else {
      name = TrimSpaces(std::string_view(found.Name.data(), found.Name.size()));
      // Empty text marks the fallback from here on: the tag then has no head and offset 0.
      text = {};
    }
    // The insertion runs for variables alone, so repeated labels all stay. Total and TOTAL in one
    // module share a key, and the first in model order wins.
    if (kind == TagKind::kVariable &&
        !variables.emplace(model.ModuleOf(found.File), AsciiUpper(name))
             .second) {
      continue;
    }
    TagDefinition tag;
    tag.Name = std::string(name);
    tag.Kind = kind;
    tag.File = found.File;
    tag.Line = found.FileLine;
    // `begin` may be meaningless after the fallback, so it is used only when there is text.
    tag.Head = std::string(text.substr(0, text.empty() ? 0 : begin + length));
    if (!text.empty()) tag.Offset = lines[index].FileOffset;
    tags.push_back(std::move(tag));
  }
  return tags;
}

TagsOutput::TagsOutput(ReportSink& sink, Format format, std::string version,
                       bool exact_name)
    : WholeOutput(sink, exact_name),
      format_(format),
      version_(std::move(version)) {}

ModelNeeds TagsOutput::Needs() const {
  ModelNeeds needs;
  needs.Lines = true;
  needs.LineTexts = true;
  needs.Definitions = true;
  return needs;
}

Status TagsOutput::Open(const std::string& out_name, const FileId& protect) {
  // Must be set before WriteReport, which computes the file names from it.
  directory_ = OutputDirectory(out_name);
  return WholeOutput::Open(out_name, protect);
}

void TagsOutput::WriteReport(const ReportModel& model) {
  std::vector<TagFileName> files;
  const std::vector<TagDefinition> tags =
      CollectTags(model, directory_, &files);
  sink().Write(format_ == Format::kVim ? FormatTagsFile(tags, files, version_)
                                       : FormatEmacsTags(tags, files));
}

}  // namespace srcmap
