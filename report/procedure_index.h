// The procedure index of a whole program: each SUB, FUNCTION and DEF FN
// with where it is defined, where it is declared and which modules call
// it, and what is wrong with them (declared but never defined, defined
// twice, called but unknown, never called).
#ifndef SRCMAP_REPORT_PROCEDURE_INDEX_H_
#define SRCMAP_REPORT_PROCEDURE_INDEX_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/counts.h"
#include "report/report_writer.h"

namespace srcmap {

enum class ProcedureKind : std::uint8_t { kSub, kFunction, kDefFn };

// "SUB", "FUNCTION" or "DEF FN".
std::string_view ProcedureKindName(ProcedureKind kind);

// Where a procedure is named.
struct ProcedurePlace {
  std::int32_t Module = 0;  // index of the module it belongs to
  std::int32_t File = 0;    // index of the file it stands in
  LineNumber FileLine = 0;  // from 1, within that file
  ColumnNumber Column = 0;  // from 1, in bytes of the line
  LineNumber LineNo = 0;    // the running line number of the listing
};

// What a procedure's name does where it stands.
enum class MentionRole : std::uint8_t {
  kDefinition,   // SUB name, FUNCTION name, DEF FNname
  kDeclaration,  // DECLARE SUB name, DECLARE FUNCTION name
  kCall,         // any other use outside its own body, or after CALL
};

// One place a procedure is named, as the builder is given it.
struct ProcedureMention {
  std::string Key;   // the name compared: upper case, no type suffix
  std::string Name;  // as written
  MentionRole Role = MentionRole::kCall;
  ProcedureKind Kind = ProcedureKind::kSub;  // of a definition or declaration
  ProcedurePlace Place;
};

// One procedure of the index.
struct ProcedureEntry {
  std::string Name;  // as its first definition (else declaration, else
                     // call) writes it
  ProcedureKind Kind = ProcedureKind::kSub;
  std::vector<ProcedurePlace> Definitions;   // in reading order
  std::vector<ProcedurePlace> Declarations;  // one a file line
  std::vector<std::int32_t> CallingModules;  // ascending
  std::vector<ProcedurePlace> Calls;         // every call, in reading order
  // A routine of the Quick library (ABSOLUTE, INTERRUPT, ...): called from
  // BASIC and defined outside it.
  bool Library = false;
};

enum class FindingKind : std::uint8_t {
  kDeclaredNeverDefined,
  kDefinedTwice,
  kCalledUnknown,   // called, neither defined nor declared
  kLibraryRoutine,  // the same for a Quick-library routine: not an error
  kNeverCalled,
};

// One finding about a procedure, at the place it points to.
struct ProcedureFinding {
  FindingKind Kind = FindingKind::kNeverCalled;
  std::size_t Entry = 0;  // index in ProcedureIndex::Entries
  ProcedurePlace Place;
  bool Warning() const { return Kind != FindingKind::kLibraryRoutine; }
};

struct ProcedureIndex {
  std::vector<ProcedureEntry> Entries;  // in name order
  // Grouped by kind in the order of FindingKind, each group in name order.
  std::vector<ProcedureFinding> Findings;
};

// The index of the procedures `mentions` name. A name that is only ever
// called is a procedure when some mention calls it after CALL (the
// caller gives only those).
ProcedureIndex BuildProcedureIndex(std::span<const ProcedureMention> mentions);

// True for the routines of the Quick library a program calls without
// defining them.
bool IsLibraryRoutine(std::string_view key);

// The finding as a sentence, for every report kind; `module_names` are
// the modules' names by index.
std::string FindingText(const ProcedureIndex& index,
                        const ProcedureFinding& finding,
                        std::span<const std::string> module_names);

// The names a report shows for the indices of ProcedurePlace.
struct ProcedureNames {
  std::vector<std::string> Modules;  // by module index
  std::vector<std::string> Files;    // by file index, as written
};

// "FILE LINE": where `place` stands, as the reports show it.
std::string PlaceText(const ProcedurePlace& place, const ProcedureNames& names);

// The text report's sections, on a new page: "Procedure Index", each
// procedure with its kind and a row for its definitions, its declarations
// and the modules that call it; then, when there are any, "Procedure
// Findings", each at its place.
void WriteProcedureIndex(ReportWriter& report, const ProcedureIndex& index,
                         const ProcedureNames& names);

}  // namespace srcmap

#endif  // SRCMAP_REPORT_PROCEDURE_INDEX_H_
