// The cross reference: the keyword section (with /K) and the references
// section, every name in sorted order with the lines it occurs on.
#ifndef SRCMAP_REPORT_CROSS_REFERENCE_H_
#define SRCMAP_REPORT_CROSS_REFERENCE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/counts.h"
#include "report/report_writer.h"
#include "symbols/symbol_table.h"

namespace srcmap {

// The sections of the cross reference and of the line checks.
enum class SectionKind : std::uint8_t {
  kKeywords,        // "BASIC Keywords" (with /K)
  kReferences,      // "<name> References"
  kMissingLines,    // "Missing Line Numbers" (with /D)
  kDuplicateLines,  // "Duplicate Line Numbers" (with /D)
};

// A section as the cross reference starts it: its kind and the title the
// reports show.
struct SectionHeading {
  SectionKind Kind = SectionKind::kReferences;
  std::string Title;
};

// What an entry of the cross reference holds.
enum class EntryKind : std::uint8_t {
  kName,       // an identifier
  kLineLabel,  // a line number
  kKeyword,    // a keyword or joined phrase (with /K)
};

// One entry of the cross reference, as every kind of report shows it.
struct CrossReferenceEntry {
  std::int32_t Record = 0;  // the name's record in the table
  std::string_view Name;    // as shown: no padding on either side
  RefRuns RefList;          // its lines, in order
  EntryKind Kind = EntryKind::kName;
  // The module the entry is local to (see ModulePart); -1 for an entry of
  // the whole program.
  std::int32_t Module = -1;
};

// The entry kind of a record's SymbolKind.
EntryKind EntryKindOf(std::uint8_t symbol_kind);

// Walks the cross reference in report order: the keyword section (only
// with `key_words`), then the references section, each in name order.
// `section` gets a section's heading before its first entry (a section with
// no entries is never started); `entry` gets each entry.
void VisitCrossReference(
    const SymbolTable& symbols, bool key_words, std::string_view base_name,
    const std::function<void(const SectionHeading& heading)>& section,
    const std::function<void(const CrossReferenceEntry& entry)>& entry);

// The visitors of a walk over the cross reference, and a walk that calls
// them in report order (as VisitCrossReference does).
using SectionVisitor = std::function<void(const SectionHeading& heading)>;
using EntryVisitor = std::function<void(const CrossReferenceEntry& entry)>;
using CrossReferenceWalk =
    std::function<void(const SectionVisitor&, const EntryVisitor&)>;

// The paginated text of the cross reference, on a new page.
void WriteCrossReference(ReportWriter& report, const SymbolTable& symbols,
                         bool key_words, const std::string& base_name);
// The same for the entries `walk` visits.
void WriteCrossReference(ReportWriter& report, const CrossReferenceWalk& walk);

// One titled section of entries: a name, then line numbers in five-column
// fields from column 20, folded over as many lines as they need. The
// sections of the cross reference and of the line checks are all written
// this way.
class ReportSection {
 public:
  // Where the title goes when its block and the first entry do not fit on
  // the page: only into the headers of the pages that follow (the sections
  // of the cross reference), or onto a new page that the section begins,
  // so that the title shows even when the section would end on this one.
  enum class WhenFull { kTitleInLaterHeaders, kNewPage };

  ReportSection(ReportWriter& report, std::string title,
                WhenFull when_full = WhenFull::kTitleInLaterHeaders)
      : report_(report), title_(std::move(title)), when_full_(when_full) {}

  // Opens the section before its first entry: with its title block when
  // the block and the first entry still fit on the page; otherwise as
  // `when_full` says.
  void Start();
  // One entry, each line as often as its run says. A name of 20 or more
  // characters puts the lines on a line of their own.
  void WriteEntry(std::string_view name, RefRuns lines);

 private:
  ReportWriter& report_;
  std::string title_;
  WhenFull when_full_;
};

}  // namespace srcmap

#endif  // SRCMAP_REPORT_CROSS_REFERENCE_H_
