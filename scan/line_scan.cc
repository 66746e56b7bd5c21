#include "scan/line_scan.h"

#include <string_view>

#include "platform/ascii.h"
#include "platform/interrupt.h"
#include "scan/keywords.h"
#include "scan/scan_token.h"

namespace srcmap {
namespace {

constexpr std::string_view kTableFullMessage = "Maximum References Reached";

// What a keyword does to the numbers after it and to the rest of the line,
// as the vocabulary says. Exact scanning leaves the items of DATA to the
// caller (`*data_items`).
void FollowKeyword(ScanState& state, bool exact_scan, bool* data_items) {
  switch (state.Effect) {
    case KeywordEffect::kLineNumbers:
    case KeywordEffect::kJump:
      state.LineRefContext = true;
      break;
    case KeywordEffect::kExactLineNumbers:
      state.LineRefContext = exact_scan;
      break;
    case KeywordEffect::kData:
      state.LineRefContext = false;
      if (exact_scan) {
        *data_items = true;
      } else {
        state.SkipRest = true;
      }
      break;
    case KeywordEffect::kRemark:
      state.LineRefContext = false;
      state.InComment = true;
      break;
    case KeywordEffect::kNone:
      state.LineRefContext = false;
      break;
  }
}

}  // namespace

ColumnNumber LineScanner::ApostropheSearch::Find(const ScanState& state,
                                                 ColumnNumber from) {
  if (from > state.LineLen) return 0;
  // Nothing lies between `from_` and `found_`: the answer stands for any
  // column in that stretch (and for any column after `from_` when there
  // is no apostrophe at all).
  if (from_ != 0 && from >= from_ && (found_ == 0 || found_ >= from)) {
    return found_;
  }
  std::size_t found = state.Line.find('\'', static_cast<std::size_t>(from - 1));
  from_ = from;
  found_ = found == std::string::npos ? 0 : static_cast<ColumnNumber>(found) + 1;
  return found_;
}

LineScanner::LineScanner(SymbolTable& symbols, SourceReader& source,
                         ProgressDisplay& progress, bool key_words,
                         bool list_only, bool collect, bool exact_scan)
    : symbols_(symbols),
      source_(source),
      progress_(progress),
      key_words_(key_words),
      list_only_(list_only),
      collect_(collect),
      exact_scan_(exact_scan) {}

void LineScanner::Record(std::uint8_t kind, LineNumber line_no) {
  int record = 0;
  if (!list_only_) {
    SymbolTable::InsertResult result =
        symbols_.InsertSymbol(state_.Token, kind, line_no, &record);
    if (result == SymbolTable::InsertResult::kTableFull) {
      progress_.MessageAtCursor(kTableFullMessage);
    }
  }
  if (collect_) {
    Occurrence& noted = occurrences_.emplace_back();
    noted.Column = token_pos_;
    noted.Length = token_tail_ - token_pos_;
    noted.Name = state_.Token;
    noted.Kind = kind;
    noted.Record = record;
    // The label that begins the line: at column 1, or with exact scanning
    // the line's first token.
    noted.StartsLine = kind == kLineLabel && state_.LabelStartsLine;
  }
}

void LineScanner::ClassifyToken(LineNumber line_no) {
  ScanState& state = state_;
  // Inside a comment only metacommands are looked at. For a refused number
  // or an "&" literal this tests the Token left by the word before it.
  if (state.InComment && state.Token[0] != '$') {
    state.SkipRest = true;
    return;
  }
  if (state.TokenKind == TokenType::kWord) {
    if (!state.IsKeyword) state.IsKeyword = LookupKeyword(state);
    if (key_words_ || !state.IsKeyword) {
      Record(state.IsKeyword ? kKeyword : kIdentifier, line_no);
    }
    if (state.IsKeyword) FollowKeyword(state, exact_scan_, &data_items_);
  } else if (state.TokenKind == TokenType::kLineLabel) {
    Record(kLineLabel, line_no);
  }
}

Status LineScanner::CheckInclude(ColumnNumber& tail) {
  const ScanState& state = state_;
  if (state.Token[0] != '$' || TokenText(state.Token) != "$INCLUDE") {
    return Status::Ok();
  }
  ColumnNumber open = opening_.Find(state, tail + 1);
  if (open == 0) return Status::Ok();
  ColumnNumber start = open + 1;
  ColumnNumber close = closing_.Find(state, start);
  if (close == 0) return Status::Ok();
  const std::string written = state.Line.substr(
      static_cast<std::size_t>(start - 1),
      static_cast<std::size_t>(close - start));
  Status status = source_.OpenInclude(AsciiUpper(written), written);
  if (status.ok()) {
    tail = state.LineLen;
    state_.SkipRest = true;
    return Status::Ok();
  }
  if (status.not_found()) return Status::Ok();
  return status;
}

Status LineScanner::ScanLine(const std::string& line, LineNumber line_no) {
  state_.StartLine(line);
  occurrences_.clear();
  data_items_ = false;
  opening_ = ApostropheSearch();
  closing_ = ApostropheSearch();
  return exact_scan_ ? ScanTokens<RuleSet::kExact>(line_no)
                     : ScanTokens<RuleSet::kClassic>(line_no);
}

template <RuleSet kRules>
Status LineScanner::ScanTokens(LineNumber line_no) {
  ScanState& state = state_;
  ColumnNumber pos = 1;
  ColumnNumber tail = 1;
  while (pos <= state.LineLen) {
    // A long line is left at once when the interrupt key is pressed.
    if (InterruptRequested()) return Status::Interrupted();
    bool found = ScanToken<kRules>(state, pos, tail);
    if (found) {
      token_pos_ = pos;
      token_tail_ = tail;
      ClassifyToken(line_no);
      if (state.InComment && state.IsKeyword) {
        Status status = CheckInclude(tail);
        if (!status.ok()) return status;
      }
    }
    if (state.SkipRest) {
      pos = state.LineLen + 1;
    } else if constexpr (kRules == RuleSet::kExact) {
      // Nothing is skipped: the character that ended the token is the
      // next one looked at.
      pos = tail;
      if (data_items_) {
        data_items_ = false;
        pos = SkipDataItems(state, tail);
      }
    } else {
      pos = tail + 1;
    }
  }
  return Status::Ok();
}

}  // namespace srcmap
