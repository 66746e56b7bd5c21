/*
 * Writes a whole report model as one JSON document. As lines are read, LineRead notes for each
 * file whether its text is valid UTF-8; WriteReport uses those notes to decide how an entry's name
 * is decoded, so the lines have to come first. WriteReport appends to one string through a
 * JsonText and hands that string to the sink as it grows. Occurrences are sorted by record
 * beforehand, so that an entry finds its own without another walk over the model.
 */
#include "report/json_output.h"

#include <cstddef>
#include <string_view>
#include <utility>

#include "platform/ascii.h"
#include "report/findings.h"
#include "report/json_text.h"
#include "report/text_encoding.h"

namespace srcmap {
namespace {

// The document is handed to the sink in pieces of about this size.
constexpr std::size_t kFlushSize = 1 << 16;

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// role added later. The return after it serves kReference and gives every path a value.
std::string_view RoleName(OccurrenceRole role) {
  switch (role) {
    case OccurrenceRole::kDefinition:
      return "definition";
    case OccurrenceRole::kDeclaration:
      return "declaration";
    case OccurrenceRole::kReference:
      break;
  }
  return "reference";
}

// "name", "label", "keyword", or "phrase" for a keyword joined from two
// words; `first` is one of the entry's occurrences, if any.
std::string_view KindName(EntryKind kind, const ModelOccurrence* first) {
  switch (kind) {
    case EntryKind::kName:
      return "name";
    case EntryKind::kLineLabel:
      return "label";
    case EntryKind::kKeyword:
      break;
  }
  // The entry's kind does not tell a phrase from a single keyword, so the occurrence decides.
  // Without one the answer is "keyword".
  return first != nullptr && first->Kind == OccurrenceKind::kPhrase ? "phrase"
                                                                    : "keyword";
}

// The object of a place in the program: "file", "line", "column", then
// "role" when `role` is not empty, and "listing_line".
void WritePosition(JsonText& json, std::int32_t file, LineNumber line,
                   ColumnNumber column, std::string_view role,
                   LineNumber listing_line) {
  json.BeginObject();
  json.Key("file");
  json.Number(file);
  json.Key("line");
  json.Number(line);
  json.Key("column");
  json.Number(column);
  if (!role.empty()) {
    json.Key("role");
    json.String(role);
  }
  json.Key("listing_line");
  json.Number(listing_line);
  json.EndObject();
}

void WriteOccurrence(JsonText& json, const PlacedOccurrence& found) {
  WritePosition(json, found.File, found.FileLine, found.Column,
                RoleName(found.Role), found.LineNo);
}

// "sub", "function" or "def fn"; "library" for a Quick-library routine
// and "unknown" for any other procedure only ever called.
std::string ProcedureKindWord(const ProcedureEntry& entry) {
  if (entry.Definitions.empty() && entry.Declarations.empty()) {
    return entry.Library ? "library" : "unknown";
  }
  std::string word(ProcedureKindName(entry.Kind));
  for (char& c : word) {
    // Only ASCII capitals change, whatever the locale; spaces stay.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return word;
}

void WritePlace(JsonText& json, const ProcedurePlace& place) {
  // The empty role makes WritePosition leave out the "role" key.
  WritePosition(json, place.File, place.FileLine, place.Column, {},
                place.LineNo);
}

void WritePlaces(JsonText& json, std::string_view key,
                 const std::vector<ProcedurePlace>& places) {
  json.Key(key);
  json.BeginArray();
  for (const ProcedurePlace& place : places) WritePlace(json, place);
  json.EndArray();
}

// A whole program: "procedures", the procedure index, and
// "procedure_findings".
void WriteProcedures(JsonText& json, const ReportModel& model) {
  const ProcedureIndex& index = model.procedures();
  const ProcedureNames names = model.PlaceNames();
  json.Break();
  json.Key("procedures");
  json.BeginArray();
  for (const ProcedureEntry& entry : index.Entries) {
    json.Break();
    json.BeginObject();
    json.Key("name");
    json.String(entry.Name);
    json.Key("kind");
    json.String(ProcedureKindWord(entry));
    WritePlaces(json, "definitions", entry.Definitions);
    WritePlaces(json, "declarations", entry.Declarations);
    json.Key("called_from");
    json.BeginArray();
    for (std::int32_t module : entry.CallingModules) {
      // The module number is used directly as an index, so it has to lie within names.Modules.
      json.String(names.Modules[static_cast<std::size_t>(module)]);
    }
    json.EndArray();
    json.EndObject();
  }
  // Puts the closing bracket on a line of its own; JsonText drops the break when the array is
  // empty.
  json.Break();
  json.EndArray();
  json.Break();
  json.Key("procedure_findings");
  json.BeginArray();
  for (const ProcedureFinding& finding : index.Findings) {
    json.Break();
    json.BeginObject();
    json.Key("place");
    WritePlace(json, finding.Place);
    json.Key("severity");
    json.String(finding.Warning() ? "warning" : "note");
    json.Key("text");
    json.String(FindingText(index, finding, names.Modules));
    json.EndObject();
  }
  json.Break();
  json.EndArray();
}

// The occurrences of each record, in reading order, as one list with
// where each record's part begins.
struct OccurrencesByRecord {
  // Found points at the model's own occurrences, so the model must stay alive and unchanged while
  // the lists are in use.
  struct Kept {
    std::size_t Line;  // index in the model's lines()
    const ModelOccurrence* Found;
  };
  std::vector<Kept> All;
  std::vector<std::size_t> Begin;  // by record; Begin[r + 1] ends record r

  explicit OccurrencesByRecord(const ReportModel& model) {
    // Record numbers start at 1 and run up to the node count, so slot 0 stays empty. Begin gets
    // one element more, so that the last record has an end too.
    const auto records =
        static_cast<std::size_t>(model.symbols().NodeCount()) + 1;
    Begin.assign(records + 1, 0);
    // Both passes share this walk and its filter, because the second fills exactly the places that
    // the first has counted.
    auto each = [&](auto&& visit) {
      for (std::size_t line = 0; line < model.lines().size(); ++line) {
        for (const ModelOccurrence& found : model.LineOccurrencesOf(line)) {
          if (found.Record > 0 &&
              static_cast<std::size_t>(found.Record) < records) {
            visit(line, found);
          }
        }
      }
    };
    // Counts each record one slot further on, so that the running sums turn the counts into
    // starts. With two nodes and occurrences of records 1, 2, 1, Begin is 0, 0, 2, 1 after
    // counting and 0, 0, 2, 3 after summing: record 1 has places 0 and 1, record 2 has place 2.
    each([&](std::size_t, const ModelOccurrence& found) {
      ++Begin[static_cast<std::size_t>(found.Record) + 1];
    });
    for (std::size_t r = 1; r <= records; ++r) Begin[r] += Begin[r - 1];
    All.resize(Begin[records]);
    // A copy of the starts moves forward as places are filled, leaving Begin intact for Of. Since
    // lines are walked in order, each record's part stays in reading order.
    std::vector<std::size_t> next(Begin.begin(), Begin.end() - 1);
    each([&](std::size_t line, const ModelOccurrence& found) {
      All[next[static_cast<std::size_t>(found.Record)]++] = Kept{line, &found};
    });
  }

  std::span<const Kept> Of(std::int32_t record) const {
    const auto r = static_cast<std::size_t>(record);
    // Zero, negative and too large record numbers give an empty span; the largest accepted is the
    // node count.
    if (record <= 0 || r + 1 >= Begin.size()) return {};
    return std::span<const Kept>(All).subspan(Begin[r],
                                              Begin[r + 1] - Begin[r]);
  }
};

}  // namespace

JsonOutput::JsonOutput(ReportSink& sink, std::string version)
    : WholeOutput(sink), version_(std::move(version)) {}

ModelNeeds JsonOutput::Needs() const {
  ModelNeeds needs;
  needs.Occurrences = true;
  return needs;
}

void JsonOutput::LineRead(const ReportModel& model, const ModelLine& line,
                          std::string_view text) {
  (void)model;
  // A line with a negative file number has no slot to mark.
  if (line.File < 0) return;
  const auto file = static_cast<std::size_t>(line.File);
  // Files skipped over by the resize start as UTF-8 too.
  if (file >= file_is_utf8_.size()) file_is_utf8_.resize(file + 1, true);
  // One malformed line settles it for the whole file: the flag never returns to true, and later
  // lines of that file are not checked.
  if (file_is_utf8_[file] && !IsValidUtf8(text)) file_is_utf8_[file] = false;
}

bool JsonOutput::FileIsUtf8(std::int32_t file) const {
  const auto at = static_cast<std::size_t>(file);
  // A file without a recorded flag counts as UTF-8. The range tests come first, so the vector is
  // not indexed with a bad number.
  return file < 0 || at >= file_is_utf8_.size() || file_is_utf8_[at];
}

void JsonOutput::WriteReport(const ReportModel& model) {
  std::string out;
  JsonText json(&out);
  // Clearing the string in the middle of the document is harmless to the commas, because JsonText
  // keeps its nesting state apart from the text.
  auto flush = [&](bool always) {
    if (out.empty() || (!always && out.size() < kFlushSize)) return;
    sink().Write(out);
    out.clear();
  };

  json.BeginObject();
  json.Key("program");
  json.String("srcmap");
  json.Key("version");
  json.String(version_);
  json.Key("source");
  json.String(model.base_name());
  json.Break();
  json.Key("files");
  json.BeginArray();
  for (const SourceFile& file : model.files()) {
    json.Break();
    json.BeginObject();
    json.Key("name");
    json.String(file.Name);
    json.Key("path");
    json.String(file.Path);
    json.Key("lines");
    json.Number(file.Lines);
    json.EndObject();
  }
  json.Break();
  json.EndArray();
  json.Break();
  json.Key("lines");
  LineNumber lines = 0;
  for (const SourceFile& file : model.files()) lines += file.Lines;
  json.Number(lines);

  json.Break();
  json.Key("entries");
  json.BeginArray();
  // Built once ahead of the visit; it costs two walks over the occurrences instead of one for each
  // entry.
  const OccurrencesByRecord by_record(model);
  model.VisitEntries(
      [](const SectionHeading&) {},
      [&](const CrossReferenceEntry& entry) {
        const auto found = by_record.Of(entry.Record);
        const ModelOccurrence* first =
            found.empty() ? nullptr : found.front().Found;
        // The name is decoded by the file of the record's first occurrence. With no occurrence
        // there is no file to ask, and UTF-8 is assumed.
        const bool utf8 =
            found.empty() || FileIsUtf8(model.lines()[found.front().Line].File);
        json.Break();
        json.BeginObject();
        json.Key("name");
        json.String(entry.Name, utf8);
        json.Key("kind");
        json.String(KindName(entry.Kind, first));
        json.Key("occurrences");
        json.BeginArray();
        for (const auto& kept : found) {
          // An entry local to a module holds that module's occurrences.
          if (entry.Module >= 0 &&
              model.ModuleOf(model.lines()[kept.Line].File) != entry.Module) {
            continue;
          }
          WriteOccurrence(json, model.Placed(kept.Line, *kept.Found));
        }
        json.EndArray();
        json.EndObject();
        // Flushing after each entry keeps the buffer near kFlushSize, plus at most what one entry
        // adds.
        flush(false);
      });
  json.Break();
  json.EndArray();

  // The "line_checks" key is absent, not empty, when the model has no checks.
  if (const LineChecks* checks = model.line_checks(); checks != nullptr) {
    const CheckedLabels checked = FindCheckedLabels(model);
    json.Break();
    json.Key("line_checks");
    json.BeginObject();
    const struct {
      std::string_view Key;
      const LineCheckSection& Section;
      const std::unordered_map<std::int64_t, CheckedLabels::Places>& Places;
    } sections[] = {{"missing", checks->Missing, checked.Missing},
                    {"duplicate", checks->Duplicate, checked.Duplicate}};
    for (const auto& section : sections) {
      json.Key(section.Key);
      json.BeginArray();
      for (const LineCheckEntry& entry : section.Section.Entries) {
        json.Break();
        json.BeginObject();
        json.Key("label");
        json.String(entry.Label);
        json.Key("occurrences");
        json.BeginArray();
        // A label without recorded places still gets its object, with an empty "occurrences"
        // array.
        auto places = section.Places.find(
            CheckedLabels::KeyOf(entry.Record, entry.Module));
        if (places != section.Places.end()) {
          for (const PlacedOccurrence& one : places->second) {
            WriteOccurrence(json, one);
          }
        }
        json.EndArray();
        json.EndObject();
      }
      json.Break();
      json.EndArray();
    }
    json.EndObject();
  }
  if (model.needs().Procedures) WriteProcedures(json, model);
  json.Break();
  json.EndObject();
  out += '\n';
  // Sends what is left even when it is below kFlushSize; without this the end of the document
  // would be lost.
  flush(true);
}

}  // namespace srcmap
