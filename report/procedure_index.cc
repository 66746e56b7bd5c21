#include "report/procedure_index.h"

#include <algorithm>
#include <array>
#include <map>

namespace srcmap {
namespace {

// The routines a program calls from the Quick library that comes with the
// compiler; their code is linked in, never written in BASIC.
constexpr std::array<std::string_view, 5> kLibraryRoutines = {
    "ABSOLUTE", "INT86OLD", "INT86XOLD", "INTERRUPT", "INTERRUPTX",
};

bool SameLine(const ProcedurePlace& a, const ProcedurePlace& b) {
  return a.File == b.File && a.FileLine == b.FileLine;
}

void AddMention(ProcedureEntry& entry, const ProcedureMention& mention) {
  switch (mention.Role) {
    case MentionRole::kDefinition:
      if (entry.Definitions.empty()) {
        entry.Name = mention.Name;
        entry.Kind = mention.Kind;
      }
      entry.Definitions.push_back(mention.Place);
      break;
    case MentionRole::kDeclaration: {
      if (entry.Definitions.empty() && entry.Declarations.empty()) {
        entry.Name = mention.Name;
        entry.Kind = mention.Kind;
      }
      // A declaring include read by every module is one declaration.
      const bool known = std::any_of(
          entry.Declarations.begin(), entry.Declarations.end(),
          [&](const ProcedurePlace& p) { return SameLine(p, mention.Place); });
      if (!known) entry.Declarations.push_back(mention.Place);
      break;
    }
    case MentionRole::kCall:
      if (entry.Name.empty()) entry.Name = mention.Name;
      entry.Calls.push_back(mention.Place);
      if (std::find(entry.CallingModules.begin(), entry.CallingModules.end(),
                    mention.Place.Module) == entry.CallingModules.end()) {
        entry.CallingModules.push_back(mention.Place.Module);
      }
      break;
  }
}

void FindProblems(const ProcedureEntry& entry, std::size_t index,
                  std::vector<ProcedureFinding>* found) {
  auto add = [&](FindingKind kind, const ProcedurePlace& place) {
    found->push_back(ProcedureFinding{kind, index, place});
  };
  if (entry.Definitions.empty()) {
    if (!entry.Declarations.empty()) {
      add(FindingKind::kDeclaredNeverDefined, entry.Declarations.front());
    } else if (!entry.Calls.empty()) {
      add(entry.Library ? FindingKind::kLibraryRoutine
                        : FindingKind::kCalledUnknown,
          entry.Calls.front());
    }
    return;
  }
  for (std::size_t i = 1; i < entry.Definitions.size(); ++i) {
    add(FindingKind::kDefinedTwice, entry.Definitions[i]);
  }
  if (entry.Calls.empty()) {
    add(FindingKind::kNeverCalled, entry.Definitions.front());
  }
}

std::string ModuleName(std::span<const std::string> names, std::int32_t m) {
  return m >= 0 && static_cast<std::size_t>(m) < names.size()
             ? names[static_cast<std::size_t>(m)]
             : std::string();
}

}  // namespace

std::string_view ProcedureKindName(ProcedureKind kind) {
  switch (kind) {
    case ProcedureKind::kSub:
      return "SUB";
    case ProcedureKind::kFunction:
      return "FUNCTION";
    case ProcedureKind::kDefFn:
      return "DEF FN";
  }
  return "SUB";
}

bool IsLibraryRoutine(std::string_view key) {
  return std::find(kLibraryRoutines.begin(), kLibraryRoutines.end(), key) !=
         kLibraryRoutines.end();
}

ProcedureIndex BuildProcedureIndex(std::span<const ProcedureMention> mentions) {
  std::map<std::string, ProcedureEntry> by_key;
  for (const ProcedureMention& mention : mentions) {
    AddMention(by_key[mention.Key], mention);
  }
  ProcedureIndex index;
  index.Entries.reserve(by_key.size());
  for (auto& [key, entry] : by_key) {
    entry.Library = IsLibraryRoutine(key);
    std::sort(entry.CallingModules.begin(), entry.CallingModules.end());
    index.Entries.push_back(std::move(entry));
  }
  for (std::size_t i = 0; i < index.Entries.size(); ++i) {
    FindProblems(index.Entries[i], i, &index.Findings);
  }
  std::stable_sort(index.Findings.begin(), index.Findings.end(),
                   [](const ProcedureFinding& a, const ProcedureFinding& b) {
                     return a.Kind < b.Kind;
                   });
  return index;
}

std::string FindingText(const ProcedureIndex& index,
                        const ProcedureFinding& finding,
                        std::span<const std::string> module_names) {
  const ProcedureEntry& entry = index.Entries[finding.Entry];
  const std::string named =
      std::string(ProcedureKindName(entry.Kind)) + " " + entry.Name;
  switch (finding.Kind) {
    case FindingKind::kDeclaredNeverDefined:
      return named + " is declared but defined in no module";
    case FindingKind::kDefinedTwice: {
      const std::int32_t first = entry.Definitions.front().Module;
      if (first == finding.Place.Module) {
        return named + " is defined twice in " +
               ModuleName(module_names, first);
      }
      return named + " is defined in " + ModuleName(module_names, first) +
             " and again in " + ModuleName(module_names, finding.Place.Module);
    }
    case FindingKind::kCalledUnknown:
      return entry.Name + " is called but neither defined nor declared";
    case FindingKind::kLibraryRoutine:
      return entry.Name +
             " is a Quick-library routine: called here, defined outside the "
             "program";
    case FindingKind::kNeverCalled:
      return named + " is defined but never called";
  }
  return named;
}

}  // namespace srcmap
