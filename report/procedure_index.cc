/*
 * Gathers every mention of a procedure under its compared key, derives findings from the gathered
 * entries, and writes both as folded text columns. BuildProcedureIndex passes the mentions through
 * AddMention, then sets each entry's Library flag before FindProblems reads it. Findings point to
 * their entries by position, so the entries must keep their order from then on. FindingText and
 * WriteProcedureIndex only read the finished index, and both text sections share WriteHead and
 * WriteFolded for their layout.
 */
#include "report/procedure_index.h"

#include <algorithm>
#include <array>
#include <map>

#include "report/cross_reference.h"

namespace srcmap {
namespace {

// The routines a program calls from the Quick library that comes with the
// compiler; their code is linked in, never written in BASIC.
constexpr std::array<std::string_view, 5> kLibraryRoutines = {
    "ABSOLUTE", "INT86OLD", "INT86XOLD", "INTERRUPT", "INTERRUPTX",
};

// Module, LineNo and Column are left out on purpose: an include read by two modules gives two
// places that differ in module but share File and FileLine.
bool SameLine(const ProcedurePlace& a, const ProcedurePlace& b) {
  return a.File == b.File && a.FileLine == b.FileLine;
}

// Mentions must arrive in reading order, since places are only appended and the first of a role
// supplies the name. A definition's spelling outranks a declaration's, and a declaration's
// outranks a call's, whichever comes first.
void AddMention(ProcedureEntry& entry, const ProcedureMention& mention) {
  switch (mention.Role) {
    case MentionRole::kDefinition:
      // The first definition overwrites what an earlier declaration or call set; later ones leave
      // it. Total% declared and then Total defined is shown as Total.
      if (entry.Definitions.empty()) {
        entry.Name = mention.Name;
        entry.Kind = mention.Kind;
      }
      entry.Definitions.push_back(mention.Place);
      break;
    case MentionRole::kDeclaration: {
      // Tests the lists and not Name, because an earlier call may already have filled Name without
      // giving a kind.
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
      // A call sets no Kind, so an entry with calls alone keeps the default kSub, which must not
      // be shown as fact.
      if (entry.Name.empty()) entry.Name = mention.Name;
      entry.Calls.push_back(mention.Place);
      // Keeps each calling module once, in order of first call; BuildProcedureIndex sorts them
      // afterwards.
      if (std::find(entry.CallingModules.begin(), entry.CallingModules.end(),
                    mention.Place.Module) == entry.CallingModules.end()) {
        entry.CallingModules.push_back(mention.Place.Module);
      }
      break;
  }
}

// An entry without a definition gets at most one finding, and a declaration takes precedence over
// the library check. A defined entry can get several: two definitions and no call yield both
// kDefinedTwice and kNeverCalled.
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
  // Starts at 1 because the first definition is the one the others repeat: four definitions give
  // three findings, each at the later place.
  for (std::size_t i = 1; i < entry.Definitions.size(); ++i) {
    add(FindingKind::kDefinedTwice, entry.Definitions[i]);
  }
  if (entry.Calls.empty()) {
    add(FindingKind::kNeverCalled, entry.Definitions.front());
  }
}

// An index that is negative or past the end yields an empty name; the sign is tested before the
// cast, which would turn -1 into a huge value.
std::string NameOf(std::span<const std::string> names, std::int32_t at) {
  return at >= 0 && static_cast<std::size_t>(at) < names.size()
             ? names[static_cast<std::size_t>(at)]
             : std::string();
}

// Columns of the index: the kind, the row's title, its items.
constexpr std::int64_t kKindColumn = 20;
constexpr std::int64_t kRowColumn = 30;
constexpr std::int64_t kItemColumn = 40;
// The text of a finding, after its place.
constexpr std::int64_t kFindingColumn = 20;
constexpr std::string_view kIndexTitle = "Procedure Index";
constexpr std::string_view kFindingsTitle = "Procedure Findings";

// Writes `head` from column 1, then goes to `column`: a head that reaches
// it puts what follows on a line of its own.
void WriteHead(ReportWriter& report, std::string_view title,
               std::string_view head, std::int64_t column) {
  report.NewReportLine(title);
  report.Write(head);
  // With column 20, a head of 19 characters leaves column 20 free, while one of 20 fills it and
  // costs an extra line, counted here.
  if (static_cast<std::int64_t>(head.size()) >= column) {
    report.CountBodyLines(1);
  }
  report.TabTo(column);
}

// Writes `pieces` from column `column` on (the current column), with
// `separator` between them, going on at `column` of a new line where the
// next piece would pass the right edge (the separator's trailing spaces
// are then left out); ends the line.
void WriteFolded(ReportWriter& report, std::string_view title,
                 std::span<const std::string> pieces,
                 std::string_view separator, std::int64_t column) {
  // For ", " this keeps the comma. For " " the search returns npos, and npos + 1 wraps to 0, so
  // nothing is kept.
  const std::string_view kept =
      separator.substr(0, separator.find_last_not_of(' ') + 1);
  // The next free column, counted from 1; it must follow each Write below or the fold test goes
  // wrong.
  std::int64_t at = column;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto size = static_cast<std::int64_t>(pieces[i].size());
    if (i > 0) {
      const auto sep = static_cast<std::int64_t>(separator.size());
      // The left side is the last column the piece would fill. From column 40, pieces of 9, 11 and
      // 11 characters bring `at` to 75; a further one of 12 would end at 75 + 2 + 12 - 1 = 88, so
      // it folds on a width of 80.
      if (at + sep + size - 1 > report.width()) {
        report.Write(kept);
        report.EndLine();
        report.NewReportLine(title);
        report.TabTo(column);
        at = column;
      } else {
        report.Write(separator);
        at += sep;
      }
    }
    report.Write(pieces[i]);
    at += size;
  }
  report.EndLine();
}

// One row of a procedure: its title from kRowColumn, its items from
// kItemColumn. The first row goes on the line of the name and kind.
void WriteRow(ReportWriter& report, bool* first, std::string_view row,
              std::span<const std::string> items) {
  // Returning before `first` is cleared lets the next row that has items take the line of the
  // name: a procedure only declared shows "declared" there.
  if (items.empty()) return;
  if (!*first) {
    report.NewReportLine(kIndexTitle);
    report.TabTo(kRowColumn);
  } else {
    report.TabTo(kRowColumn);
  }
  *first = false;
  report.Write(row);
  report.TabTo(kItemColumn);
  WriteFolded(report, kIndexTitle, items, ", ", kItemColumn);
}

// The words of `text`, for folding.
std::vector<std::string> Words(std::string_view text) {
  // Two spaces in a row give an empty word, so joining the words with single spaces restores the
  // text; an empty text gives no words.
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t space = text.find(' ', at);
    if (space == std::string_view::npos) space = text.size();
    words.emplace_back(text.substr(at, space - at));
    at = space + 1;
  }
  return words;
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
  // Reached only by a value that is none of the enumerators.
  return "SUB";
}

// The comparison is exact, so `key` must already be in upper case, as ProcedureMention::Key is.
bool IsLibraryRoutine(std::string_view key) {
  return std::find(kLibraryRoutines.begin(), kLibraryRoutines.end(), key) !=
         kLibraryRoutines.end();
}

ProcedureIndex BuildProcedureIndex(std::span<const ProcedureMention> mentions) {
  // The map's order becomes the order of the index: entries sort by key, not by the spelling
  // shown.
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
  // Runs once Entries is complete, because `i` is stored in each finding.
  for (std::size_t i = 0; i < index.Entries.size(); ++i) {
    FindProblems(index.Entries[i], i, &index.Findings);
  }
  // Stability keeps name order within a kind, and definition order within one entry. The order of
  // the FindingKind enumerators decides which group comes first.
  std::stable_sort(index.Findings.begin(), index.Findings.end(),
                   [](const ProcedureFinding& a, const ProcedureFinding& b) {
                     return a.Kind < b.Kind;
                   });
  return index;
}

// `finding` must come from this same `index`, as its Entry is used without a range check.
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
      // Compares with the first definition, not the one before: for modules 1, 2, 0, 1 the last
      // finding reads "defined twice" in module 1.
      const std::int32_t first = entry.Definitions.front().Module;
      if (first == finding.Place.Module) {
        return named + " is defined twice in " + NameOf(module_names, first);
      }
      return named + " is defined in " + NameOf(module_names, first) +
             " and again in " + NameOf(module_names, finding.Place.Module);
    }
    // This case and the next use the bare name, since an entry known only from calls has no real
    // kind.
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

std::string PlaceText(const ProcedurePlace& place,
                      const ProcedureNames& names) {
  return NameOf(names.Files, place.File) + " " + std::to_string(place.FileLine);
}

void WriteProcedureIndex(ReportWriter& report, const ProcedureIndex& index,
                         const ProcedureNames& names) {
  // The new page is begun even for an empty index, which then gets no heading.
  report.StartNewPage();
  if (index.Entries.empty()) return;
  ReportSection(report, std::string(kIndexTitle)).Start();
  auto places = [&](const std::vector<ProcedurePlace>& from) {
    std::vector<std::string> shown;
    for (const ProcedurePlace& place : from) {
      shown.push_back(PlaceText(place, names));
    }
    return shown;
  };
  for (const ProcedureEntry& entry : index.Entries) {
    if (report.stopped()) return;
    WriteHead(report, kIndexTitle, entry.Name, kKindColumn);
    // Leaves the kind column blank for a procedure known only from calls.
    if (!entry.Definitions.empty() || !entry.Declarations.empty()) {
      report.Write(ProcedureKindName(entry.Kind));
    }
    std::vector<std::string> callers;
    for (std::int32_t module : entry.CallingModules) {
      callers.push_back(NameOf(names.Modules, module));
    }
    // Starts true for each procedure, as WriteHead has just left the line of its name open.
    bool first = true;
    WriteRow(report, &first, "defined", places(entry.Definitions));
    WriteRow(report, &first, "declared", places(entry.Declarations));
    WriteRow(report, &first, "called", callers);
  }
  if (index.Findings.empty()) return;
  ReportSection(report, std::string(kFindingsTitle)).Start();
  for (const ProcedureFinding& finding : index.Findings) {
    if (report.stopped()) return;
    WriteHead(report, kFindingsTitle, PlaceText(finding.Place, names),
              kFindingColumn);
    // Split into words so that WriteFolded can break the sentence at any space.
    const std::vector<std::string> words =
        Words(FindingText(index, finding, names.Modules));
    WriteFolded(report, kFindingsTitle, words, " ", kFindingColumn);
  }
}

}  // namespace srcmap
