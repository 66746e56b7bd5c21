// The report model: one description of what a run read, built by the run
// and read by every writer. The files read and the modules they make, each
// listed line with its file and its line within that file, each recorded
// occurrence with its kind, role and place, the definitions of each name,
// the lines each line label starts, the cross-reference entries in report
// order and the line checks. A writer states what it needs (ModelNeeds), and
// the run keeps only that: the text report keeps no line text and no
// occurrence, and with /D only a small record for each label that starts its
// line.
#ifndef SRCMAP_REPORT_REPORT_MODEL_H_
#define SRCMAP_REPORT_REPORT_MODEL_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/counts.h"
#include "report/cross_reference.h"
#include "report/line_checks.h"
#include "report/procedure_index.h"
#include "symbols/occurrence.h"
#include "symbols/ref_runs.h"
#include "symbols/symbol_table.h"

namespace srcmap {

// What a writer needs the run to keep, beyond the symbol table, the files
// and the line checks (always kept).
struct ModelNeeds {
  bool Lines = false;         // each listed line's file and file line, and
                              // the include marks among the lines
  bool LineTexts = false;     // each listed line's text (implies Lines)
  bool Occurrences = false;   // every occurrence, placed (implies Lines)
  bool Definitions = false;   // the definitions and declarations, placed,
                              // and the look-ups FindDefinitions and
                              // DefinitionsOf
  bool IncludeMarks = false;  // the include marks alone (implied by Lines)
  bool LabelStarts = false;   // each line label that starts its line, and
                              // the look-up LabelStartsOf: what the line
                              // checks are found from (the run asks for
                              // them with /D)
  // A whole program: the procedure index (implies LineTexts, Occurrences
  // and Definitions).
  bool Procedures = false;

  ModelNeeds& operator|=(const ModelNeeds& other) {
    Lines |= other.Lines;
    LineTexts |= other.LineTexts;
    Occurrences |= other.Occurrences;
    Definitions |= other.Definitions;
    IncludeMarks |= other.IncludeMarks;
    LabelStarts |= other.LabelStarts;
    Procedures |= other.Procedures;
    return *this;
  }
};

// One file the run read: the main file of a module, or an included one.
struct SourceFile {
  std::string Name;      // as written on the command line or in the metacommand
  std::string Path;      // as opened
  LineNumber Lines = 0;  // lines read from it
  std::int32_t Module = 0;   // index in ReportModel::modules()
  std::int32_t Parent = -1;  // the file whose line included it; -1: none
};

// One module: a main file and the files it includes. A program read from
// one file has one module.
struct SourceModule {
  std::string Name;           // the main file's name as written
  std::int32_t MainFile = 0;  // index in ReportModel::files()
  // The running number of its first listed line; 0 while it has none.
  LineNumber FirstLine = 0;
};

// A listed line: where it stands in the listing and in its own file.
struct ModelLine {
  LineNumber LineNo = 0;        // the running number the listing shows
  std::int32_t File = 0;        // index in ReportModel::files()
  LineNumber FileLine = 0;      // from 1, within its file
  std::int64_t FileOffset = 0;  // where it begins in its file, in bytes
};

// Where an included file's lines begin or end among the listed lines.
struct ModelMark {
  std::size_t BeforeLine = 0;  // the index of the line it precedes, among
                               // all lines added (lines() when kept)
  bool Begins = true;          // its first line comes next; else it ended
  std::int32_t File = 0;       // index in ReportModel::files()
  std::string Name;            // as written in the metacommand
  // The file holds $INCLUDEONCE and was read before: it is not read again
  // here (Begins is false).
  bool Skipped = false;
};

// A whole program: the part of a cross-reference entry that lies in one
// module. A label is local to its module, so a label met in several
// modules is one entry a module, named with its module.
struct ModulePart {
  std::int32_t Module = 0;  // index in ReportModel::modules()
  std::string Name;         // "Name (MODULE.BAS)"
  RefRuns Lines;            // the entry's lines in that module
};

// An occurrence as the model keeps every one: what it is and where it
// stands on its line. Its file and line are its line's (see
// ReportModel::lines()); its name is its record's, or the line's text at
// its columns (see ReportModel::Placed). Kept small: a program has many.
struct ModelOccurrence {
  ColumnNumber Column = 0;  // first column of the text as written, from 1
  ColumnNumber Length = 0;  // its columns; a joined phrase: its head's
  // A joined phrase's continuation word: its first column and its columns;
  // 0 for every other kind.
  ColumnNumber ContinuationColumn = 0;
  std::int32_t Record = 0;  // its record in the table, 0 when it has none
  std::uint8_t ContinuationLength = 0;
  std::uint8_t Symbol = 0;  // SymbolKind of the record
  OccurrenceKind Kind = OccurrenceKind::kName;
  OccurrenceRole Role = OccurrenceRole::kReference;
  DefinitionKind Defines = DefinitionKind::kNothing;
  bool InProcedure = false;  // see Occurrence::InProcedure
  bool StartsLine = false;   // the line label that starts its line
  bool Called = false;       // see Occurrence::Called
};

// An occurrence with its name and its place in the program.
struct PlacedOccurrence : Occurrence {
  std::int32_t File = 0;    // index in ReportModel::files()
  LineNumber FileLine = 0;  // from 1, within that file
  LineNumber LineNo = 0;    // the running line number
};

// A line label where it starts its line. Kept for every such label whose
// name the table holds, so kept small: a numbered program has one a line.
struct LabelStart {
  LineNumber LineNo = 0;         // the running number of its line
  std::int32_t Record = 0;       // the label's record in the table
  std::int32_t Definition = -1;  // its index in ReportModel::definitions();
                                 // -1 when the definitions are not kept
};

class ReportModel {
 public:
  // Over `symbols` (which must outlive the model), keeping what `needs`
  // asks for. `key_words` (/K) puts the keyword section in the cross
  // reference; `base_name` titles its references section.
  ReportModel(const SymbolTable& symbols, ModelNeeds needs, bool key_words,
              std::string base_name);
  ReportModel(const ReportModel&) = delete;
  ReportModel& operator=(const ReportModel&) = delete;

  // --- Built by the run, in reading order. ---

  // A new module whose main file is named `name` (as written) and opened as
  // `path`; its index. Files added after it belong to it.
  std::int32_t AddModule(std::string name, std::string path);
  // A file included by `parent`, into the current module; its index.
  std::int32_t AddFile(std::string name, std::string path, std::int32_t parent);
  // A line read from `file` (its `file_line`-th), listed as `line_no`, with
  // the occurrences the scan found on it. `file_offset` is where the line
  // begins in its file, in bytes. Inline: a model that keeps nothing of its
  // lines (the text report's) only counts them.
  void AddLine(std::string_view text, LineNumber line_no, std::int32_t file,
               LineNumber file_line, const LineOccurrences& occurrences,
               std::int64_t file_offset = 0) {
    // A negative index turns into one past every file.
    if (static_cast<std::size_t>(file) < files_.size()) {
      SourceFile& read = files_[static_cast<std::size_t>(file)];
      ++read.Lines;
      const auto module = static_cast<std::size_t>(read.Module);
      if (module < modules_.size() && modules_[module].FirstLine == 0) {
        modules_[module].FirstLine = line_no;
      }
    }
    ++lines_added_;
    if (keeps_lines_) {
      KeepLine(text, line_no, file, file_line, occurrences, file_offset);
    }
  }
  // An included file begins or ends after the lines added so far, or with
  // `skipped` is not read again (see ModelMark); the mark made.
  const ModelMark& AddIncludeMark(bool begins, std::int32_t file,
                                  std::string_view name, bool skipped = false);
  // All lines are in: groups the definitions and the label starts for the
  // look-ups.
  void FinishReading();
  // /D: the line checks, found over this model (see FindLineChecks).
  void SetLineChecks(LineChecks checks) { checks_ = std::move(checks); }

  // --- Read by the writers. ---

  const SymbolTable& symbols() const { return symbols_; }
  const ModelNeeds& needs() const { return needs_; }
  bool key_words() const { return key_words_; }
  const std::string& base_name() const { return base_name_; }

  std::span<const SourceModule> modules() const { return modules_; }
  std::span<const SourceFile> files() const { return files_; }
  // The module of file `file`.
  std::int32_t ModuleOf(std::int32_t file) const;
  // After FinishReading: the module running line `line_no` belongs to.
  std::int32_t ModuleOfLine(LineNumber line_no) const;
  // After FinishReading, for a program of several modules: the parts of
  // record `record`'s entry, one a module, when it is a label (a line
  // number, or a name some module defines as a label) met in more than one
  // module; empty otherwise. The entries of VisitEntries and of the line
  // checks are these parts.
  std::span<const ModulePart> ModuleParts(std::int32_t record) const;
  // After FinishReading, with needs().Procedures: the procedure index, and
  // the names of the modules and files its places name.
  const ProcedureIndex& procedures() const { return procedures_; }
  ProcedureNames PlaceNames() const;

  // Needs().Lines: every listed line, in order, and the include marks.
  std::span<const ModelLine> lines() const { return lines_; }
  std::span<const ModelMark> include_marks() const { return marks_; }
  // Needs().LineTexts: the text of lines()[index].
  std::string_view LineText(std::size_t index) const;
  // Needs().Occurrences: every occurrence in reading order, and those of
  // lines()[index].
  std::span<const ModelOccurrence> occurrences() const { return found_; }
  std::span<const ModelOccurrence> LineOccurrencesOf(std::size_t index) const;
  // The index in lines() of the line that occurrences()[index] stands on.
  std::size_t LineIndexOf(std::size_t index) const;
  // `found`, an occurrence of lines()[line], with its place and its name:
  // its record's, or (with Needs().LineTexts) the text at its columns.
  PlacedOccurrence Placed(std::size_t line, const ModelOccurrence& found) const;

  // Needs().Definitions: every occurrence whose role is a definition or a
  // declaration, in reading order.
  std::span<const PlacedOccurrence> definitions() const { return definitions_; }
  // After FinishReading: the definitions and declarations of a name, as
  // indices into definitions() in reading order. Names compare without
  // their type suffix and in any letter case (`HighKeys%` finds `FUNCTION
  // HighKeys`); a label compares as written without padding.
  std::span<const std::int32_t> FindDefinitions(std::string_view name) const;
  // The same for the name of record `record`.
  std::span<const std::int32_t> DefinitionsOf(std::int32_t record) const;

  // Needs().LabelStarts: every line label that starts its line and has a
  // record; after FinishReading in record order, each label's in reading
  // order.
  std::span<const LabelStart> label_starts() const { return starts_; }
  // After FinishReading: where record `record`'s label starts a line, in
  // reading order.
  std::span<const LabelStart> LabelStartsOf(std::int32_t record) const;
  // The key names are compared by: upper case, without a trailing type
  // suffix (% & ! # $) and without padding.
  static std::string DefinitionKey(std::string_view name);

  // The cross reference in report order (see VisitCrossReference): the
  // keyword section with key_words(), then the references section.
  void VisitEntries(
      const std::function<void(const SectionHeading& section)>& section,
      const std::function<void(const CrossReferenceEntry& entry)>& entry) const;

  // /D: the line checks; null without them.
  const LineChecks* line_checks() const {
    return checks_ ? &*checks_ : nullptr;
  }

 private:
  // Puts the label starts in record order, each record's in reading order,
  // and indexes them by record.
  void GroupLabelStarts();
  // What AddLine keeps of a line, as needs_ asks.
  void KeepLine(std::string_view text, LineNumber line_no, std::int32_t file,
                LineNumber file_line, const LineOccurrences& occurrences,
                std::int64_t file_offset);

  const SymbolTable& symbols_;
  ModelNeeds needs_;
  bool keeps_lines_ = false;  // needs_ asks for anything of each line
  bool key_words_;
  std::string base_name_;

  std::vector<SourceModule> modules_;
  std::vector<SourceFile> files_;
  std::vector<ModelLine> lines_;
  std::vector<ModelMark> marks_;
  std::size_t lines_added_ = 0;  // lines added, kept or not
  ModelMark last_mark_;          // the mark last made, when marks are not kept
  std::string text_;             // the kept texts, one after another
  std::vector<std::size_t> text_ends_;   // by line: where its text ends
  std::vector<ModelOccurrence> found_;   // every occurrence
  std::vector<std::size_t> found_ends_;  // by line: where its ones end
  std::vector<PlacedOccurrence> definitions_;
  // The definitions' keys, one after another; the definition indices
  // grouped by key, each group in reading order; and the groups in key
  // order, each with where its key and its indices lie.
  std::string keys_;
  std::vector<std::int32_t> grouped_;
  struct Group {
    std::size_t Key = 0;  // in keys_
    std::size_t KeyLength = 0;
    std::size_t Begin = 0;  // in grouped_
    std::size_t End = 0;
  };
  std::vector<Group> groups_;
  std::vector<LabelStart> starts_;
  // After FinishReading, by record: where its starts begin in starts_; the
  // next record's entry is where they end.
  std::vector<std::int32_t> record_starts_;
  std::optional<LineChecks> checks_;

  // Groups the definitions for FindDefinitions.
  void GroupDefinitions();
  // A whole program: the entries local to their modules, and the index.
  void FindModuleParts();
  void FindProcedures();
  std::vector<std::pair<LineNumber, std::int32_t>> module_starts_;
  std::unordered_map<std::int32_t, std::vector<ModulePart>> parts_;
  // The lines of the parts, in the plain form their RefRuns read; a deque,
  // so that a list stays where it is as more are added.
  std::deque<std::vector<LineNumber>> part_lines_;
  ProcedureIndex procedures_;
};

}  // namespace srcmap

#endif  // SRCMAP_REPORT_REPORT_MODEL_H_
