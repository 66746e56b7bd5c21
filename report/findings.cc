/*
 * Turns what the model knows about labels and procedures into one list of messages, each with a
 * file, line and column, and formats a message as a line of text. FindCheckedLabels first makes an
 * empty list of places for each label in the line checks, then walks the lines once to fill them.
 * CollectFindings words those places, adds the procedure findings and sorts the lot. The model is
 * only read, and the findings own copies of their paths and texts.
 */
#include "report/findings.h"

#include <algorithm>

#include "platform/ascii.h"

namespace srcmap {
namespace {

// "line 100" for a line number, "label Retry" for a name.
std::string LabelWords(std::string_view label, std::string_view number_word) {
  // The test for empty is needed because a search in an empty label also returns npos. So "20"
  // takes number_word, while "20A" and an empty label take "label".
  const bool number = !label.empty() && label.find_first_not_of("0123456789") ==
                                            std::string_view::npos;
  std::string words(number ? number_word : "label");
  words += ' ';
  words += label;
  return words;
}

}  // namespace

std::string QuickfixLine(const Finding& finding) {
  std::string line = finding.File;
  line += ':';
  line += std::to_string(finding.Line);
  line += ':';
  line += std::to_string(finding.Column);
  line += finding.Grade == Severity::kWarning ? ": warning: " : ": note: ";
  line += finding.Text;
  line += '\n';
  return line;
}

std::string MissingLineText(std::string_view label) {
  return "jump to " + LabelWords(label, "line") + ", which does not exist";
}

std::string DuplicateLineText(std::string_view label,
                              std::string_view first_file,
                              LineNumber first_line) {
  std::string text = LabelWords(label, "line number");
  text += " used again, first at ";
  text += first_file;
  text += ':';
  text += std::to_string(first_line);
  return text;
}

CheckedLabels FindCheckedLabels(const ReportModel& model) {
  CheckedLabels checked;
  const LineChecks* checks = model.line_checks();
  if (checks == nullptr) return checked;
  for (const LineCheckEntry& entry : checks->Missing.Entries) {
    // Indexing creates the key with an empty list; the walk below fills only keys made here.
    checked.Missing[CheckedLabels::KeyOf(entry.Record, entry.Module)];
  }
  for (const LineCheckEntry& entry : checks->Duplicate.Entries) {
    checked.Duplicate[CheckedLabels::KeyOf(entry.Record, entry.Module)];
  }
  for (std::size_t line = 0; line < model.lines().size(); ++line) {
    for (const ModelOccurrence& kept : model.LineOccurrencesOf(line)) {
      if (kept.Kind != OccurrenceKind::kLineLabel || kept.Record == 0) continue;
      // A label that starts a line is looked up among the duplicates only, a reference among the
      // missing ones only, so a jump to a duplicated label adds nothing.
      auto& labels = kept.StartsLine ? checked.Duplicate : checked.Missing;
      // Must agree with the module of the check's entry, or the look-up finds nothing. Module -1
      // leaves the key's low half 0; record 5 in module 2 gives 5 * 2^32 + 3.
      const std::int32_t module =
          model.ModuleParts(kept.Record).empty()
              ? -1
              : model.ModuleOf(model.lines()[line].File);
      auto places = labels.find(CheckedLabels::KeyOf(kept.Record, module));
      if (places != labels.end()) {
        places->second.push_back(model.Placed(line, kept));
      }
    }
  }
  return checked;
}

namespace {

// A finding at `found`.
Finding FindingAt(const ReportModel& model, const PlacedOccurrence& found,
                  std::string text) {
  Finding finding;
  finding.File = model.files()[static_cast<std::size_t>(found.File)].Path;
  finding.Line = found.FileLine;
  finding.Column = found.Column;
  finding.Text = std::move(text);
  finding.LineNo = found.LineNo;
  return finding;
}

// A label as written, without the padding of its record.
std::string_view LabelOf(const PlacedOccurrence& found) {
  // The result is a view into `found`, which must outlive it.
  return TrimSpaces(std::string_view(found.Name.data(), found.Name.size()));
}

}  // namespace

std::vector<Finding> CollectFindings(const ReportModel& model) {
  std::vector<Finding> findings;
  const CheckedLabels checked = FindCheckedLabels(model);
  for (const auto& [record, places] : checked.Missing) {
    for (const PlacedOccurrence& found : places) {
      findings.push_back(
          FindingAt(model, found, MissingLineText(LabelOf(found))));
    }
  }
  for (const auto& [record, places] : checked.Duplicate) {
    // A label can have a check entry and no place met in the walk, and front() needs at least one.
    if (places.empty()) continue;
    const PlacedOccurrence& first = places.front();
    const std::string& first_file =
        model.files()[static_cast<std::size_t>(first.File)].Path;
    // The first place is what the others refer to and gets no finding: three lines labelled 20
    // give two findings, both naming the first.
    for (std::size_t i = 1; i < places.size(); ++i) {
      findings.push_back(FindingAt(
          model, places[i],
          DuplicateLineText(LabelOf(places[i]), first_file, first.FileLine)));
    }
  }
  const ProcedureIndex& procedures = model.procedures();
  const ProcedureNames names = model.PlaceNames();
  for (const ProcedureFinding& found : procedures.Findings) {
    Finding finding;
    finding.File =
        model.files()[static_cast<std::size_t>(found.Place.File)].Path;
    finding.Line = found.Place.FileLine;
    finding.Column = found.Place.Column;
    finding.Grade = found.Warning() ? Severity::kWarning : Severity::kNote;
    finding.Text = FindingText(procedures, found, names.Modules);
    finding.LineNo = found.Place.LineNo;
    findings.push_back(std::move(finding));
  }
  // The hash maps are walked in no fixed order, so reading order comes from this sort. It compares
  // LineNo because Line is counted within each file. Findings equal in both LineNo and Column may
  // land either way round.
  std::sort(
      findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        return a.LineNo != b.LineNo ? a.LineNo < b.LineNo : a.Column < b.Column;
      });
  return findings;
}

}  // namespace srcmap
