// Scans one source line: classifies every token, records names in the
// symbol table and follows $INCLUDE metacommands.
#ifndef SRCMAP_SCAN_LINE_SCAN_H_
#define SRCMAP_SCAN_LINE_SCAN_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/counts.h"
#include "platform/status.h"
#include "scan/keywords.h"
#include "scan/scan_state.h"
#include "source/source_reader.h"
#include "symbols/occurrence.h"
#include "symbols/symbol_table.h"

namespace srcmap {

// What the line scan works with for the whole run.
class LineScanner {
 public:
  // Names go into `symbols` (unless `list_only`, /L), keywords too with
  // `key_words` (/K); $INCLUDE files are opened through `source`; "Maximum
  // References Reached" goes to `progress`. With `collect`, each scan also
  // notes where the line's names stand and the role the statement gives
  // each one (see occurrences()); without it no role is looked for. With
  // `exact_scan` (/X) the tokens are read as an interpreter reads them (see
  // ScanToken with RuleSet::kExact); RESTORE, RETURN and RUN then take line
  // numbers too, and the scan goes on after the items of a DATA statement.
  LineScanner(SymbolTable& symbols, SourceReader& source,
              ProgressDisplay& progress, bool key_words, bool list_only,
              bool collect = false, bool exact_scan = false);

  // Scans `line`, recording names with `line_no`. Fails only when an include
  // file cannot be opened for a reason other than not existing.
  Status ScanLine(std::string_view line, LineNumber line_no);

  // With `collect`: the names of the line last scanned, in the order found.
  const LineOccurrences& occurrences() const { return occurrences_; }

  // From now on, without `collect`, the names of a line go into the symbol
  // table two lines later (see Record): Finish must then be called once
  // the scan is over, before the table is read.
  void HoldNames() { hold_names_ = true; }
  // Puts every name held back into the symbol table.
  void Finish();

 private:
  // For the keyword $INCLUDE in a comment: opens the file named between the
  // next two apostrophes after `tail`. When it opens, the scan of the line
  // ends (`tail` becomes LineLen and SkipRest is set).
  Status CheckInclude(ColumnNumber& tail);
  // Decides what the token just scanned means: records it (unless /L), sets
  // LineRefContext for the keywords that take line numbers, and stops the
  // scan of the line for DATA and inside comments.
  void ClassifyToken(LineNumber line_no);
  // Records the current token (unless /L, or `insert` is false) and, with
  // `collect`, notes it with the role the statement gives it (see
  // FindRole). With HoldNames and without `collect`, and while the table
  // has room to spare,
  // the name is held back: the names of one line have their slots in the
  // name hash fetched into the cache after it is scanned, their records
  // after the next, and are put into the table after the one after that,
  // so that the waits on memory of many names overlap with the scan.
  void Record(std::uint8_t kind, LineNumber line_no, bool insert = true);
  // Puts one name into the table now, reporting a full table.
  void Insert(const SymbolName& name, std::uint8_t kind, LineNumber line_no,
              std::int32_t* record, std::int32_t* known, std::int64_t times,
              const NameHash::Hint* hint = nullptr);
  // At the end of a line's scan: moves the held-back names one step on.
  void AdvancePending();
  // Puts every held-back name into the table, in the order scanned.
  void InsertPending();
  // Puts the held-back names before position `end` into the table.
  void InsertHeld(std::uint64_t end);
  // Reads the line between the last word or label and the current token
  // for what ends a statement or an item of a list (":", ",", "/" outside
  // strings and parentheses).
  void PassGap();
  // What the current token does: sets role_ and defines_ for the name it
  // is, and follows the statement's keywords.
  void FindRole();
  // FindRole for a keyword: `at_start` when it begins its statement.
  void FollowStatement(bool at_start);
  // True when a token of `kind` just scanned is the label its line starts
  // with.
  bool StartsLine(std::uint8_t kind) const;
  // The scan of the line in the line's state, by either set of rules.
  template <RuleSet kRules>
  Status ScanTokens(LineNumber line_no);

  // The first apostrophe at or after a column of the line being scanned,
  // remembered: the queries of one line come with columns that only grow,
  // so a comment full of $INCLUDE words is searched once, not once a word.
  class ApostropheSearch {
   public:
    // Column of the first apostrophe at or after column `from`, or 0.
    ColumnNumber Find(const ScanState& state, ColumnNumber from);

   private:
    ColumnNumber from_ = 0;   // the column last asked about; 0: none yet
    ColumnNumber found_ = 0;  // its answer
  };

  ScanState state_;
  SymbolTable& symbols_;
  SourceReader& source_;
  ProgressDisplay& progress_;
  bool key_words_;
  bool list_only_;
  bool collect_;
  bool exact_scan_;
  // Exact scanning: the keyword just classified is DATA, whose items the
  // scan passes over.
  bool data_items_ = false;
  // Where the current token stands, for the occurrences.
  ColumnNumber token_pos_ = 0;
  ColumnNumber token_tail_ = 0;

  // The roles: what the statement being scanned makes of its names.
  struct RoleState {
    bool StatementStart = true;  // the next token begins a statement
    bool FirstOnLine = true;     // no word or label was met on the line yet
    bool Declare = false;        // the statement began with DECLARE
    // What the next name (kOne) or each list item's first name (kList) is.
    enum class Expect : std::uint8_t { kNothing, kOne, kList } Expecting{};
    DefinitionKind Defines = DefinitionKind::kNothing;
    OccurrenceRole Role = OccurrenceRole::kReference;
    bool Redim = false;        // the list is REDIM's (PRESERVE is no item)
    bool Common = false;       // the list is COMMON's (it may name a /block/)
    bool ItemStart = false;    // a list item begins with the next name
    int Depth = 0;             // parentheses open in the statement
    bool InSlashes = false;    // between the slashes of COMMON /block/
    ColumnNumber GapFrom = 1;  // the column after the last word or label
    // Between a SUB or FUNCTION line and its END: kept across lines.
    bool InProcedure = false;
    bool OpensProcedure = false;   // the name just found opens one
    bool ClosesProcedure = false;  // the keyword just found ends it
    bool Calls = false;            // the next name is the procedure CALL names
  };
  RoleState roles_;
  OccurrenceRole role_ = OccurrenceRole::kReference;  // of the current token
  DefinitionKind defines_ = DefinitionKind::kNothing;
  bool called_ = false;  // the current token is a called procedure
  LineOccurrences occurrences_;
  // The record of each vocabulary word as a keyword, 0 until it is first
  // recorded: a keyword's record is tried before its name is hashed.
  std::array<std::int32_t, kVocabularyRoom> keyword_records_{};
  // The entry of keyword_records_ for the current token; null for a token
  // that is no single vocabulary word.
  std::int32_t* known_record_ = nullptr;
  // The names held back (see Record), oldest first, in a ring: from head_
  // to fetched_ they have their records on the way into the cache, to
  // hashed_ their slots, to tail_ they are the current line's. The
  // positions only grow; an entry is at its position modulo the ring.
  struct PendingName {
    SymbolName Name;
    std::uint8_t Kind;
    std::int32_t* Known;  // see known_record_
    LineNumber Line;
    std::int64_t Times;   // occurrences in a row on the line
    NameHash::Hint Slot;  // from SymbolTable::PrefetchName
  };
  static constexpr std::size_t kRing = 256;  // a power of two
  PendingName& Pending(std::uint64_t at) { return ring_[at & (kRing - 1)]; }
  bool hold_names_ = false;
  std::array<PendingName, kRing> ring_;
  std::uint64_t head_ = 0;
  std::uint64_t fetched_ = 0;
  std::uint64_t hashed_ = 0;
  std::uint64_t tail_ = 0;
  // One for the apostrophe that opens an include name, one for the one that
  // closes it.
  ApostropheSearch opening_;
  ApostropheSearch closing_;
};

}  // namespace srcmap

#endif  // SRCMAP_SCAN_LINE_SCAN_H_
