/*
 * Stores what a run reads in flat arrays and answers look-ups over them. Lines, texts and
 * occurrences are appended in reading order, and end offsets by line mark which stretch belongs to
 * which line. FinishReading then groups the label starts and the definitions, and the look-ups
 * return spans into those groups. The constructor settles what is kept, so a look-up over
 * something not asked for comes back empty. Returned spans and views point into the model's own
 * storage, so adding more lines can invalidate them.
 */
#include "report/report_model.h"

#include <algorithm>
#include <utility>

#include "platform/ascii.h"

namespace srcmap {

ReportModel::ReportModel(const SymbolTable& symbols, ModelNeeds needs,
                         bool key_words, std::string base_name)
    : symbols_(symbols),
      needs_(needs),
      key_words_(key_words),
      base_name_(std::move(base_name)) {
  // The order matters: Procedures switches on LineTexts and Occurrences, and these in turn switch
  // on Lines below.
  if (needs_.Procedures) {
    needs_.LineTexts = needs_.Occurrences = needs_.Definitions = true;
  }
  if (needs_.LineTexts || needs_.Occurrences) needs_.Lines = true;
  // IncludeMarks is left out because marks arrive through AddIncludeMark, so they alone give
  // AddLine nothing to keep.
  keeps_lines_ = needs_.Lines || needs_.Definitions || needs_.LabelStarts;
}

std::int32_t ReportModel::AddModule(std::string name, std::string path) {
  const auto module = static_cast<std::int32_t>(modules_.size());
  const auto file = static_cast<std::int32_t>(files_.size());
  // The name is copied here and moved only on the next line; in the other order the module would
  // get a moved-from string.
  modules_.push_back(SourceModule{name, file});
  files_.push_back(SourceFile{std::move(name), std::move(path), 0, module, -1});
  return module;
}

std::int32_t ReportModel::AddFile(std::string name, std::string path,
                                  std::int32_t parent) {
  const auto file = static_cast<std::int32_t>(files_.size());
  const std::int32_t module =
      modules_.empty() ? 0 : static_cast<std::int32_t>(modules_.size()) - 1;
  files_.push_back(
      SourceFile{std::move(name), std::move(path), 0, module, parent});
  return file;
}

std::int32_t ReportModel::ModuleOf(std::int32_t file) const {
  // An index outside the files falls back to module 0 instead of reading past the array.
  if (file < 0 || static_cast<std::size_t>(file) >= files_.size()) return 0;
  return files_[static_cast<std::size_t>(file)].Module;
}

void ReportModel::KeepLine(std::string_view text, LineNumber line_no,
                           std::int32_t file, LineNumber file_line,
                           const LineOccurrences& occurrences,
                           std::int64_t file_offset) {
  if (needs_.Lines) {
    lines_.push_back(ModelLine{line_no, file, file_line, file_offset});
  }
  if (needs_.LineTexts) {
    text_ += text;
    text_ends_.push_back(text_.size());
  }
  if (!needs_.Occurrences && !needs_.Definitions && !needs_.LabelStarts) {
    return;
  }
  for (const Occurrence& found : occurrences) {
    if (needs_.Occurrences) {
      found_.push_back(ModelOccurrence{
          found.Column, found.Length, found.ContinuationColumn, found.Record,
          static_cast<std::uint8_t>(found.ContinuationLength), found.Symbol,
          found.Kind, found.Role, found.Defines, found.InProcedure,
          found.StartsLine, found.Called});
    }
    if (found.Role == OccurrenceRole::kReference) continue;
    // Stays -1 in the label start when definitions are not kept; otherwise it is the index the new
    // definition is about to take.
    std::int32_t definition = -1;
    if (needs_.Definitions) {
      definition = static_cast<std::int32_t>(definitions_.size());
      PlacedOccurrence& placed = definitions_.emplace_back();
      // Copies just the Occurrence part; the place fields come from the line and are filled in
      // after it.
      static_cast<Occurrence&>(placed) = found;
      placed.File = file;
      placed.FileLine = file_line;
      placed.LineNo = line_no;
    }
    // The record must be positive: GroupLabelStarts uses the sign of Record as its mark for a
    // start already in place.
    if (found.StartsLine && found.Kind == OccurrenceKind::kLineLabel &&
        found.Record > 0 && needs_.LabelStarts) {
      starts_.push_back(LabelStart{line_no, found.Record, definition});
    }
  }
  // Pushed also for a line without occurrences, so that index n here remains line n of lines().
  if (needs_.Occurrences) found_ends_.push_back(found_.size());
}

const ModelMark& ReportModel::AddIncludeMark(bool begins, std::int32_t file,
                                             std::string_view name,
                                             bool skipped) {
  // The count of lines added so far is also the index the next line will get, and it advances even
  // when lines are not kept.
  ModelMark mark{lines_added_, begins, file, std::string(name), skipped};
  // With marks not kept, one slot is reused. In both cases the returned reference is good only
  // until the next mark is added.
  if (!needs_.Lines && !needs_.IncludeMarks) {
    last_mark_ = std::move(mark);
    return last_mark_;
  }
  marks_.push_back(std::move(mark));
  return marks_.back();
}

std::string_view ReportModel::LineText(std::size_t index) const {
  if (index >= text_ends_.size()) return {};
  const std::size_t begin = index == 0 ? 0 : text_ends_[index - 1];
  return std::string_view(text_).substr(begin, text_ends_[index] - begin);
}

std::span<const ModelOccurrence> ReportModel::LineOccurrencesOf(
    std::size_t index) const {
  if (index >= found_ends_.size()) return {};
  const std::size_t begin = index == 0 ? 0 : found_ends_[index - 1];
  return std::span<const ModelOccurrence>(found_).subspan(
      begin, found_ends_[index] - begin);
}

std::size_t ReportModel::LineIndexOf(std::size_t index) const {
  // The first line whose occurrences end after `index`.
  return static_cast<std::size_t>(
      std::upper_bound(found_ends_.begin(), found_ends_.end(), index) -
      found_ends_.begin());
}

PlacedOccurrence ReportModel::Placed(std::size_t line,
                                     const ModelOccurrence& found) const {
  PlacedOccurrence placed;
  placed.Column = found.Column;
  placed.Length = found.Length;
  placed.ContinuationColumn = found.ContinuationColumn;
  placed.ContinuationLength = found.ContinuationLength;
  placed.Symbol = found.Symbol;
  placed.Kind = found.Kind;
  placed.Role = found.Role;
  placed.Defines = found.Defines;
  placed.InProcedure = found.InProcedure;
  placed.Record = found.Record;
  placed.StartsLine = found.StartsLine;
  placed.Called = found.Called;
  placed.Name.fill(' ');
  if (found.Record > 0 && found.Record <= symbols_.NodeCount()) {
    placed.Name = symbols_.Node(found.Record).Name;
  } else {
    const std::string_view text = LineText(line);
    // Columns count from 1. A column of 0 wraps to a huge offset, fails the range test below and
    // yields an empty name, as does a line whose text was not kept.
    const auto begin = static_cast<std::size_t>(found.Column - 1);
    const std::string_view written =
        begin < text.size()
            ? text.substr(begin, static_cast<std::size_t>(found.Length))
            : std::string_view();
    if (found.Kind == OccurrenceKind::kLineLabel) {
      SetLabelToken(placed.Name, written);
    } else {
      SetWordToken(placed.Name, written);
    }
  }
  if (line < lines_.size()) {
    placed.File = lines_[line].File;
    placed.FileLine = lines_[line].FileLine;
    placed.LineNo = lines_[line].LineNo;
  }
  return placed;
}

std::string ReportModel::DefinitionKey(std::string_view name) {
  std::string key = AsciiUpper(TrimSpaces(name));
  // A key of one character is left whole, so a lone "%" does not become an empty key. At most one
  // suffix is taken off.
  if (key.size() > 1) {
    const char last = key.back();
    if (last == '%' || last == '&' || last == '!' || last == '#' ||
        last == '$') {
      key.pop_back();
    }
  }
  return key;
}

void ReportModel::GroupLabelStarts() {
  record_starts_.clear();
  if (starts_.empty()) return;
  // Where each record's starts begin, so that a look-up costs no search:
  // one entry a record, and one past the last.
  std::int32_t last = 0;
  for (const LabelStart& start : starts_) last = std::max(last, start.Record);
  const auto records = static_cast<std::size_t>(last) + 2;
  record_starts_.assign(records, 0);
  for (const LabelStart& start : starts_) {
    // Counting one slot to the right makes the running sums come out as beginnings. Records 3, 1,
    // 3 give five entries, summed to 0, 0, 1, 1, 3: record 1 begins at 0 and record 3 at 1.
    ++record_starts_[static_cast<std::size_t>(start.Record) + 1];
  }
  for (std::size_t i = 1; i < records; ++i) {
    record_starts_[i] += record_starts_[i - 1];
  }
  // Each start is swapped straight into the next free place of its record's
  // stretch, so none moves more than once and no second copy is made. The
  // index serves as each record's next free place meanwhile (it ends on the
  // next record's beginning), and a start in its place is marked by a
  // negative record until all are.
  for (std::size_t i = 0; i < starts_.size(); ++i) {
    // A swap brings another start to i, so the loop goes on until the one at i is marked as
    // placed.
    while (starts_[i].Record > 0) {
      const auto home = static_cast<std::size_t>(
          record_starts_[static_cast<std::size_t>(starts_[i].Record)]++);
      if (home != i) std::swap(starts_[i], starts_[home]);
      starts_[home].Record = -starts_[home].Record;
    }
  }
  for (LabelStart& start : starts_) start.Record = -start.Record;
  // Each entry has moved on to its record's end, which is the next record's beginning, so shifting
  // by one restores the index. Going downwards reads each value before it is overwritten.
  for (std::size_t i = records - 1; i > 0; --i) {
    record_starts_[i] = record_starts_[i - 1];
  }
  record_starts_[0] = 0;
  // A label's starts in reading order: a line has one label that starts
  // it, so its running number orders them.
  for (std::size_t record = 0; record + 1 < records; ++record) {
    const auto begin = starts_.begin() + record_starts_[record];
    const auto end = starts_.begin() + record_starts_[record + 1];
    if (end - begin > 1) {
      std::sort(begin, end, [](const LabelStart& a, const LabelStart& b) {
        return a.LineNo < b.LineNo;
      });
    }
  }
}

// Call this after the last AddLine: the groups cover only what was added before it. Both look-up
// indexes are ready before the module and procedure steps run.
void ReportModel::FinishReading() {
  GroupLabelStarts();
  GroupDefinitions();
  FindModuleParts();
  FindProcedures();
}

void ReportModel::GroupDefinitions() {
  keys_.clear();
  grouped_.clear();
  groups_.clear();
  if (definitions_.empty()) return;
  // Every definition's key, one after another in one buffer.
  std::vector<std::size_t> key_ends;
  key_ends.reserve(definitions_.size());
  for (const PlacedOccurrence& found : definitions_) {
    keys_ +=
        DefinitionKey(std::string_view(found.Name.data(), found.Name.size()));
    key_ends.push_back(keys_.size());
  }
  // Returns views into keys_, so the buffer has to be complete before the first call.
  auto key_of = [&](std::int32_t at) {
    const auto i = static_cast<std::size_t>(at);
    const std::size_t begin = i == 0 ? 0 : key_ends[i - 1];
    return std::string_view(keys_).substr(begin, key_ends[i] - begin);
  };
  // The indices sorted by key, each key's in reading order.
  grouped_.resize(definitions_.size());
  for (std::size_t i = 0; i < grouped_.size(); ++i) {
    grouped_[i] = static_cast<std::int32_t>(i);
  }
  // Only indices are sorted; definitions_ keeps its order, so the Definition index in a LabelStart
  // stays valid. The sort must be stable to leave equal keys in reading order.
  std::stable_sort(
      grouped_.begin(), grouped_.end(),
      [&](std::int32_t a, std::int32_t b) { return key_of(a) < key_of(b); });
  // Cuts the sorted indices into runs of equal keys: A, A, B gives the groups [0, 2) and [2, 3).
  for (std::size_t begin = 0, end = 0; begin < grouped_.size(); begin = end) {
    const std::string_view key = key_of(grouped_[begin]);
    end = begin + 1;
    while (end < grouped_.size() && key_of(grouped_[end]) == key) ++end;
    groups_.push_back(Group{static_cast<std::size_t>(key.data() - keys_.data()),
                            key.size(), begin, end});
  }
}

std::span<const std::int32_t> ReportModel::FindDefinitions(
    std::string_view name) const {
  // The wanted name goes through the same key function as the stored ones, and the search compares
  // as the sort did; changing one side alone would break the look-up.
  const std::string key = DefinitionKey(name);
  auto key_of = [this](const Group& group) {
    return std::string_view(keys_).substr(group.Key, group.KeyLength);
  };
  // The groups are in key order.
  auto found =
      std::lower_bound(groups_.begin(), groups_.end(), key,
                       [&](const Group& group, const std::string& wanted) {
                         return key_of(group) < wanted;
                       });
  // lower_bound stops at the first key not less than the wanted one, which may be another name, so
  // equality is checked too.
  if (found == groups_.end() || key_of(*found) != key) return {};
  return std::span<const std::int32_t>(grouped_).subspan(
      found->Begin, found->End - found->Begin);
}

std::span<const std::int32_t> ReportModel::DefinitionsOf(
    std::int32_t record) const {
  if (record <= 0 || record > symbols_.NodeCount()) return {};
  const SymbolName& name = symbols_.Node(record).Name;
  return FindDefinitions(std::string_view(name.data(), name.size()));
}

std::span<const LabelStart> ReportModel::LabelStartsOf(
    std::int32_t record) const {
  const auto at = static_cast<std::size_t>(record);
  // The sign test is needed: -1 converts to the largest size, and adding 1 wraps to 0, which would
  // pass the size test. Records above the highest one with a start also end here.
  if (record < 0 || at + 1 >= record_starts_.size()) return {};
  return std::span<const LabelStart>(starts_).subspan(
      static_cast<std::size_t>(record_starts_[at]),
      static_cast<std::size_t>(record_starts_[at + 1] - record_starts_[at]));
}

void ReportModel::VisitEntries(
    const std::function<void(const SectionHeading& section)>& section,
    const std::function<void(const CrossReferenceEntry& entry)>& entry) const {
  // Without module parts the entries go to the caller unchanged.
  if (parts_.empty()) {
    VisitCrossReference(symbols_, key_words_, base_name_, section, entry);
    return;
  }
  VisitCrossReference(symbols_, key_words_, base_name_, section,
                      [&](const CrossReferenceEntry& whole) {
                        const std::span<const ModulePart> parts =
                            ModuleParts(whole.Record);
                        if (parts.empty()) return entry(whole);
                        for (const ModulePart& part : parts) {
                          // The copy keeps the rest of the whole entry; only its name, lines and
                          // module are replaced, so one label met in two modules reaches the
                          // caller as two entries.
                          CrossReferenceEntry local = whole;
                          local.Name = part.Name;
                          local.RefList = part.Lines;
                          local.Module = part.Module;
                          entry(local);
                        }
                      });
}

}  // namespace srcmap
