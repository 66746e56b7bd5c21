// The parts of the report model that only a program of several modules
// has: the running lines of each module, the cross-reference entries local
// to one module, and the procedure index.
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/ascii.h"
#include "report/report_model.h"

namespace srcmap {
namespace {

std::string_view NameOf(const PlacedOccurrence& found) {
  return TrimSpaces(std::string_view(found.Name.data(), found.Name.size()));
}

// The procedure a definition or declaration names, if it names one.
bool ProcedureKindOf(DefinitionKind defines, ProcedureKind* kind) {
  switch (defines) {
    case DefinitionKind::kSub:
      *kind = ProcedureKind::kSub;
      return true;
    case DefinitionKind::kFunction:
      *kind = ProcedureKind::kFunction;
      return true;
    case DefinitionKind::kDefFn:
      *kind = ProcedureKind::kDefFn;
      return true;
    default:
      return false;
  }
}

}  // namespace

std::int32_t ReportModel::ModuleOfLine(LineNumber line_no) const {
  auto after = std::upper_bound(
      module_starts_.begin(), module_starts_.end(), line_no,
      [](LineNumber line, const std::pair<LineNumber, std::int32_t>& start) {
        return line < start.first;
      });
  return after == module_starts_.begin() ? 0 : std::prev(after)->second;
}

ProcedureNames ReportModel::PlaceNames() const {
  ProcedureNames names;
  for (const SourceModule& module : modules_)
    names.Modules.push_back(module.Name);
  for (const SourceFile& file : files_) names.Files.push_back(file.Name);
  return names;
}

std::span<const ModulePart> ReportModel::ModuleParts(
    std::int32_t record) const {
  auto found = parts_.find(record);
  if (found == parts_.end()) return {};
  return found->second;
}

void ReportModel::FindModuleParts() {
  module_starts_.clear();
  parts_.clear();
  part_lines_.clear();
  for (std::size_t m = 0; m < modules_.size(); ++m) {
    if (modules_[m].FirstLine != 0) {
      module_starts_.emplace_back(modules_[m].FirstLine,
                                  static_cast<std::int32_t>(m));
    }
  }
  if (module_starts_.size() < 2) return;
  // A name is a label where some module defines it as one.
  std::vector<bool> label(static_cast<std::size_t>(symbols_.NodeCount()) + 1);
  for (const PlacedOccurrence& found : definitions_) {
    if (found.Defines == DefinitionKind::kLabel && found.Record > 0 &&
        found.Record <= symbols_.NodeCount()) {
      label[static_cast<std::size_t>(found.Record)] = true;
    }
  }
  for (std::int32_t record = 1; record <= symbols_.NodeCount(); ++record) {
    const SymbolNode& node = symbols_.Node(record);
    if (IsKeywordKind(node.Kind)) continue;
    if (!IsLabelKind(node.Kind) && !label[static_cast<std::size_t>(record)]) {
      continue;
    }
    // The lines are in reading order, so each module's lie together: each
    // module's runs are copied out in the plain form.
    const std::size_t first = part_lines_.size();
    std::vector<std::int32_t> modules;
    for (const RefRun run : symbols_.RefList(record)) {
      const std::int32_t module = ModuleOfLine(run.Line);
      if (modules.empty() || modules.back() != module) {
        modules.push_back(module);
        part_lines_.emplace_back();
      }
      std::vector<LineNumber>& lines = part_lines_.back();
      lines.push_back(run.Line);
      if (run.Count > 1) lines.push_back(1 - run.Count);
    }
    if (modules.size() < 2) {
      part_lines_.resize(first);
      continue;
    }
    const std::string_view name = TrimSpaces(TokenText(node.Name));
    std::vector<ModulePart> parts;
    for (std::size_t i = 0; i < modules.size(); ++i) {
      const std::int32_t module = modules[i];
      parts.push_back(ModulePart{
          module,
          std::string(name) + " (" +
              modules_[static_cast<std::size_t>(module)].Name + ")",
          RefRuns(std::span<const LineNumber>(part_lines_[first + i]))});
    }
    parts_.emplace(record, std::move(parts));
  }
}

// Every procedure a definition or declaration names, and every use of its
// name elsewhere (its own body, where a FUNCTION assigns its value or
// calls itself, is left out); a name only ever called after CALL is a
// procedure too.
void ReportModel::FindProcedures() {
  procedures_ = ProcedureIndex();
  if (!needs_.Procedures) return;
  std::vector<ProcedureMention> mentions;
  std::unordered_map<std::string, bool> procedure_keys;
  for (const PlacedOccurrence& found : definitions_) {
    ProcedureKind kind;
    if (!ProcedureKindOf(found.Defines, &kind)) continue;
    procedure_keys.emplace(DefinitionKey(NameOf(found)), true);
  }
  // An include that every module reads is one file to the index: each
  // file index stands for the first one opened on the same path.
  std::vector<std::int32_t> same_file(files_.size());
  std::unordered_map<std::string, std::int32_t> first_of_path;
  for (std::size_t f = 0; f < files_.size(); ++f) {
    same_file[f] =
        first_of_path.emplace(files_[f].Path, static_cast<std::int32_t>(f))
            .first->second;
  }
  std::string own_body;  // the key of the SUB or FUNCTION being read
  for (std::size_t line = 0; line < lines_.size(); ++line) {
    for (const ModelOccurrence& found : LineOccurrencesOf(line)) {
      if (found.Kind != OccurrenceKind::kName &&
          !(found.Kind == OccurrenceKind::kPhrase && found.Called)) {
        continue;
      }
      const PlacedOccurrence placed = Placed(line, found);
      std::string_view name = NameOf(placed);
      if (found.Kind == OccurrenceKind::kPhrase) {
        // CALL ABSOLUTE: the routine is the continuation word.
        name = LineText(line).substr(
            static_cast<std::size_t>(found.ContinuationColumn - 1),
            found.ContinuationLength);
      }
      ProcedureMention mention;
      ProcedureKind kind = ProcedureKind::kSub;
      const bool names_procedure = ProcedureKindOf(found.Defines, &kind);
      mention.Key = DefinitionKey(name);
      if (found.Role == OccurrenceRole::kDefinition && names_procedure) {
        mention.Role = MentionRole::kDefinition;
        if (kind != ProcedureKind::kDefFn) own_body = mention.Key;
      } else if (found.Role == OccurrenceRole::kDeclaration &&
                 names_procedure) {
        mention.Role = MentionRole::kDeclaration;
      } else if (found.Role == OccurrenceRole::kReference &&
                 (found.Called || procedure_keys.count(mention.Key) != 0)) {
        if (found.InProcedure && mention.Key == own_body) continue;
        mention.Role = MentionRole::kCall;
      } else {
        continue;
      }
      mention.Name = std::string(name);
      mention.Kind = kind;
      const std::int32_t file =
          placed.File >= 0 &&
                  static_cast<std::size_t>(placed.File) < files_.size()
              ? same_file[static_cast<std::size_t>(placed.File)]
              : placed.File;
      const ColumnNumber column = found.Kind == OccurrenceKind::kPhrase
                                      ? found.ContinuationColumn
                                      : placed.Column;
      mention.Place = ProcedurePlace{ModuleOf(placed.File), file,
                                     placed.FileLine, column, placed.LineNo};
      mentions.push_back(std::move(mention));
    }
  }
  procedures_ = BuildProcedureIndex(mentions);
}

}  // namespace srcmap
