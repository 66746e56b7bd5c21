#include "report/cross_reference.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/ascii.h"

namespace srcmap {

namespace {

// Names are followed by their references from this column.
constexpr std::int64_t kRefColumn = 20;
// Each reference takes a "#### " field.
constexpr std::int64_t kRefFieldWidth = 5;
// Lines of the title block that opens a section on a page already begun.
constexpr std::int32_t kTitleBlockLines = 3;

enum Pass { kKeywordPass = 1, kReferencePass = 2 };

// A record's name as shown: without the spaces that pad a word on the
// right or a label on the left. Both are passed eight bytes at a time
// (TokenText does so on the right): byte by byte they cost more than the
// rest of a short entry.
std::string_view ShownName(const SymbolNode& node) {
  std::string_view name = TokenText(node.Name);
  if (IsLabelKind(node.Kind)) {
    constexpr std::uint64_t kEightSpaces = 0x2020202020202020u;
    std::size_t begin = 0;
    std::uint64_t word;
    while (name.size() - begin >= sizeof word) {
      std::memcpy(&word, name.data() + begin, sizeof word);
      if (word != kEightSpaces) {
        // The first byte that is not a space, the lowest that differs
        // (bytes are in memory order).
        begin +=
            static_cast<std::size_t>(__builtin_ctzll(word ^ kEightSpaces) / 8);
        return name.substr(begin);
      }
      begin += sizeof word;
    }
    name = TrimLeft(name.substr(begin));
  }
  return name;
}

}  // namespace

EntryKind EntryKindOf(std::uint8_t symbol_kind) {
  if (IsKeywordKind(symbol_kind)) return EntryKind::kKeyword;
  if (IsLabelKind(symbol_kind)) return EntryKind::kLineLabel;
  return EntryKind::kName;
}

void VisitCrossReference(
    const SymbolTable& symbols, bool key_words, std::string_view base_name,
    const std::function<void(const SectionHeading& heading)>& section,
    const std::function<void(const CrossReferenceEntry& entry)>& entry) {
  int last_pass = 0;  // the pass whose section was last started
  auto visit_pass = [&](int pass) {
    symbols.TraverseSymbols([&](int index) {
      const SymbolNode& node = symbols.Node(index);
      const int record_pass =
          IsKeywordKind(node.Kind) ? kKeywordPass : kReferencePass;
      if (record_pass != pass) return;
      if (last_pass != pass) {
        last_pass = pass;
        section(pass == kKeywordPass
                    ? SectionHeading{SectionKind::kKeywords, "BASIC Keywords"}
                    : SectionHeading{
                          SectionKind::kReferences,
                          std::string(TrimRight(base_name)) + " References"});
      }
      entry(CrossReferenceEntry{index, ShownName(node), symbols.RefList(index),
                                EntryKindOf(node.Kind)});
    });
  };
  if (key_words) visit_pass(kKeywordPass);
  visit_pass(kReferencePass);
}

void WriteCrossReference(ReportWriter& report, const SymbolTable& symbols,
                         bool key_words, const std::string& base_name) {
  WriteCrossReference(
      report, [&](const SectionVisitor& section, const EntryVisitor& entry) {
        VisitCrossReference(symbols, key_words, base_name, section, entry);
      });
}

void WriteCrossReference(ReportWriter& report, const CrossReferenceWalk& walk) {
  report.StartNewPage();
  std::optional<ReportSection> section;
  walk(
      [&](const SectionHeading& heading) {
        section.emplace(report, heading.Title);
        section->Start();
      },
      [&](const CrossReferenceEntry& e) {
        // An interrupt or a failed write ends the cross reference at once.
        if (!report.stopped()) section->WriteEntry(e.Name, e.RefList);
      });
}

void ReportSection::Start() {
  if (report_.Fits(kTitleBlockLines + 1)) {
    report_.EndLine();
    report_.Write(title_);
    report_.EndLine();
    report_.EndLine();
    report_.CountBodyLines(kTitleBlockLines);
  } else if (when_full_ == WhenFull::kNewPage) {
    report_.StartNewPage();  // the new page's header carries the title
  }
}

void ReportSection::WriteEntry(std::string_view name, RefRuns lines) {
  report_.NewReportLine(title_);
  const std::int64_t width = report_.width();
  char* at = report_.Reserve();
  std::int64_t column = report_.column();
  if (column == 1 && static_cast<std::int64_t>(name.size()) < kRefColumn) {
    // The name and the spaces after it, made in place.
    std::memset(at, ' ', kRefColumn);
    CopyShort(name.data(), name.size(), at);
    at += kRefColumn - 1;
    column = kRefColumn;
  } else {
    report_.Commit(at, column);
    report_.Write(name);
    report_.TabTo(kRefColumn);
    if (static_cast<std::int64_t>(name.size()) >= kRefColumn) {
      report_.CountBodyLines(1);  // the references went to a line of their own
    }
    at = report_.Reserve();
    column = report_.column();
  }

  // The fields go straight into the report's bytes; one that would pass
  // the page edge, or is not a short field, goes through the writer.
  std::int64_t col = kRefColumn;  // where the next field starts
  for (const RefRun run : lines) {
    // A line the name occurs on several times shows as often.
    std::uint64_t field;
    const auto size =
        static_cast<std::int64_t>(ShortLineField(run.Line, &field));
    for (std::int64_t left = run.Count; left > 0;) {
      if (width < col + kRefFieldWidth) {
        report_.Commit(at, column);
        if (report_.stopped()) return;
        report_.EndLine();
        report_.NewReportLine(title_);
        report_.TabTo(kRefColumn);
        col = kRefColumn;
        at = report_.Reserve();
        column = report_.column();
      }
      if (size == 0 || column + size - 1 > width) {
        report_.Commit(at, column);
        report_.WriteNumber(run.Line, NumberField::kLine);
        at = report_.Reserve();
        column = report_.column();
        col += kRefFieldWidth;
        --left;
        continue;
      }
      if (left == 1) {
        std::memcpy(at, &field, sizeof field);  // one store of eight bytes
        at += size;
        column += size;
        col += kRefFieldWidth;
        break;
      }
      // As many copies as fit on the line.
      const std::int64_t count =
          std::min(std::min(left, (width - col) / kRefFieldWidth),
                   (width + 1 - column) / size);
      for (std::int64_t k = 0; k < count; ++k, at += size) {
        std::memcpy(at, &field, sizeof field);
      }
      column += count * size;
      col += count * kRefFieldWidth;
      left -= count;
    }
  }
  report_.Commit(at, column);
  report_.EndLine();
}

}  // namespace srcmap
