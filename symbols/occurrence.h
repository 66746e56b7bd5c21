// Where the line scan found the names of one line and what each one does
// there (defines, declares or refers to a name), for the report model.
#ifndef SRCMAP_SYMBOLS_OCCURRENCE_H_
#define SRCMAP_SYMBOLS_OCCURRENCE_H_

#include <cstdint>
#include <vector>

#include "platform/counts.h"
#include "symbols/symbol_name.h"
#include "symbols/symbol_node.h"

namespace srcmap {

// What was found: the cross reference's kinds of entry, with a keyword that
// the scan joined from two words (ON ... GOTO, PRINT USING) told apart.
enum class OccurrenceKind : std::uint8_t {
  kName,       // an identifier (an alphanumeric label `Name:` included)
  kLineLabel,  // a line number, where it starts its line or is referred to
  kKeyword,    // a keyword of one word (recorded with /K)
  kPhrase,     // a keyword joined from a head and a continuation
};

// What an occurrence does to its name.
enum class OccurrenceRole : std::uint8_t {
  kReference,    // uses the name
  kDefinition,   // the place the name is made: see DefinitionKind
  kDeclaration,  // announces the name without making it
};

// What a definition or declaration is of; kNothing for a reference.
enum class DefinitionKind : std::uint8_t {
  kNothing,
  kLabel,     // a line number or `Name:` that starts its line
  kSub,       // SUB name; DECLARE SUB name
  kFunction,  // FUNCTION name; DECLARE FUNCTION name
  kDefFn,     // DEF FNname
  kType,      // TYPE name
  kConst,     // each name a CONST statement defines
  kVariable,  // each name DIM, REDIM, COMMON, SHARED or STATIC declares
};

// One name the scan records (or would record, were /L not given), in the
// order found on the line.
struct Occurrence {
  ColumnNumber Column = 0;  // first column of the text as written, from 1
  ColumnNumber Length = 0;  // its columns; a joined phrase: its head's
  // A joined phrase's continuation word (GOTO of ON ... GOTO): its first
  // column and its columns; 0 for every other kind.
  ColumnNumber ContinuationColumn = 0;
  ColumnNumber ContinuationLength = 0;
  SymbolName Name{};        // as recorded
  std::uint8_t Symbol = 0;  // SymbolKind of the record (see symbol_node.h)
  OccurrenceKind Kind = OccurrenceKind::kName;
  OccurrenceRole Role = OccurrenceRole::kReference;
  DefinitionKind Defines = DefinitionKind::kNothing;
  // Between a SUB or FUNCTION line and its END SUB or END FUNCTION (the
  // procedure's own name on its first line is not inside it).
  bool InProcedure = false;
  std::int32_t Record = 0;  // its record in the table, 0 when it has none
  // The line label that starts its line (a definition of a line number).
  bool StartsLine = false;
  // The procedure a CALL or CALLS statement names; for the phrases CALL
  // ABSOLUTE and CALL INTERRUPT, the routine of the continuation word. Such
  // a phrase is noted even when keywords are not recorded (Record 0).
  bool Called = false;
};

// The occurrence kind of a name recorded as `symbol_kind`; `joined` for a
// keyword the scan joined from two words.
constexpr OccurrenceKind OccurrenceKindOf(std::uint8_t symbol_kind,
                                          bool joined) {
  if (IsKeywordKind(symbol_kind)) {
    return joined ? OccurrenceKind::kPhrase : OccurrenceKind::kKeyword;
  }
  return IsLabelKind(symbol_kind) ? OccurrenceKind::kLineLabel
                                  : OccurrenceKind::kName;
}

using LineOccurrences = std::vector<Occurrence>;

}  // namespace srcmap

#endif  // SRCMAP_SYMBOLS_OCCURRENCE_H_
