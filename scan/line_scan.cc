#include "scan/line_scan.h"

#include <algorithm>
#include <cstring>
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
  found_ =
      found == std::string::npos ? 0 : static_cast<ColumnNumber>(found) + 1;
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

void LineScanner::Insert(const SymbolName& name, std::uint8_t kind,
                         LineNumber line_no, std::int32_t* record,
                         std::int32_t* known, std::int64_t times,
                         const NameHash::Hint* hint) {
  const SymbolTable::InsertResult result =
      symbols_.InsertSymbol(name, kind, line_no, record, known, times, hint);
  if (result == SymbolTable::InsertResult::kTableFull) {
    for (std::int64_t n = 0; n < times; ++n) {
      progress_.MessageAtCursor(kTableFullMessage);
    }
  }
}

// A name whose slot was not prefetched yet has an empty hint, which the
// look-up ignores.
void LineScanner::InsertHeld(std::uint64_t end) {
  for (; head_ != end; ++head_) {
    const PendingName& name = Pending(head_);
    Insert(name.Name, name.Kind, name.Line, nullptr, name.Known, name.Times,
           &name.Slot);
  }
}

void LineScanner::InsertPending() {
  InsertHeld(tail_);
  fetched_ = hashed_ = tail_;
}

void LineScanner::AdvancePending() {
  InsertHeld(fetched_);
  for (; fetched_ != hashed_; ++fetched_) {
    symbols_.PrefetchRecord(Pending(fetched_).Slot);
  }
  // A keyword's known record is in the cache already.
  for (; hashed_ != tail_; ++hashed_) {
    PendingName& name = Pending(hashed_);
    if (name.Known == nullptr || *name.Known == 0) {
      name.Slot = symbols_.PrefetchName(name.Name);
    }
  }
}

void LineScanner::Finish() { InsertPending(); }

void LineScanner::Record(std::uint8_t kind, LineNumber line_no, bool insert) {
  std::int32_t record = 0;
  if (!list_only_ && insert) {
    // Every name held back may be a new one: the table must have room for
    // all of them, so that none is refused later than it would be now.
    const auto held = static_cast<std::int64_t>(tail_ - head_);
    const bool hold = hold_names_ && !collect_ &&
                      held < static_cast<std::int64_t>(kRing) &&
                      held + 1 < symbols_.RoomLeft();
    if (!hold) {
      InsertPending();
      Insert(state_.Token, kind, line_no, &record, known_record_, 1);
    } else if (tail_ != hashed_ && Pending(tail_ - 1).Kind == kind &&
               std::memcmp(Pending(tail_ - 1).Name.data(), state_.Token.data(),
                           state_.Token.size()) == 0) {
      // The same name again on the line (X = X + 1).
      ++Pending(tail_ - 1).Times;
    } else {
      PendingName& name = Pending(tail_++);
      name.Name = state_.Token;
      name.Kind = kind;
      name.Known = known_record_;
      name.Line = line_no;
      name.Times = 1;
      name.Slot = NameHash::Hint{};  // none until PrefetchName
    }
  }
  if (collect_) {
    Occurrence& noted = occurrences_.emplace_back();
    noted.Column = token_pos_;
    noted.Length = token_tail_ - token_pos_;
    noted.Name = state_.Token;
    noted.Symbol = kind;
    // A joined phrase holds the space that joined its words; its
    // continuation word stands after the space the joiner marked, beyond
    // the head. A phrase read as one token ($END IF) spans both words
    // already. The FN of DEF FN is not taken out of the line: it is part of
    // the name after it.
    bool joined = false;
    if (IsKeywordKind(kind)) {
      const std::string_view text = TokenText(state_.Token);
      const std::size_t space = text.find(' ');
      joined = space != std::string_view::npos;
      if (joined && state_.ContinuationMark >= token_tail_ &&
          text.substr(space + 1) != "FN") {
        noted.ContinuationColumn = state_.ContinuationMark + 1;
        noted.ContinuationLength =
            static_cast<ColumnNumber>(text.size() - space - 1);
      }
    }
    noted.Kind = OccurrenceKindOf(kind, joined);
    noted.Role = role_;
    noted.Defines = defines_;
    noted.InProcedure = roles_.InProcedure;
    noted.Record = record;
    noted.StartsLine = StartsLine(kind);
    noted.Called = called_;
  }
}

bool LineScanner::StartsLine(std::uint8_t kind) const {
  // The label that begins the line: at column 1, or with exact scanning
  // the line's first token.
  return kind == kLineLabel && state_.LabelStartsLine;
}

void LineScanner::PassGap() {
  RoleState& roles = roles_;
  const std::string& line = state_.Line;
  const ColumnNumber end = std::min(token_pos_, state_.LineLen + 1);
  for (ColumnNumber p = roles.GapFrom; p < end; ++p) {
    switch (line[static_cast<std::size_t>(p - 1)]) {
      case '"': {
        // A string literal lies whole in the gap: the scan passed over it.
        const std::size_t close = line.find('"', static_cast<std::size_t>(p));
        p = close == std::string::npos ||
                    static_cast<ColumnNumber>(close) >= end
                ? end
                : static_cast<ColumnNumber>(close) + 1;
        break;
      }
      case ':':
        roles = RoleState{.InProcedure = roles.InProcedure};
        roles.FirstOnLine = false;
        break;
      case '(':
        ++roles.Depth;
        break;
      case ')':
        if (roles.Depth > 0) --roles.Depth;
        break;
      case ',':
        if (roles.Depth == 0) roles.ItemStart = true;
        break;
      case '/':
        if (roles.Common && roles.Depth == 0) {
          roles.InSlashes = !roles.InSlashes;
        }
        break;
      default:
        break;
    }
  }
}

void LineScanner::FindRole() {
  RoleState& roles = roles_;
  role_ = OccurrenceRole::kReference;
  defines_ = DefinitionKind::kNothing;
  called_ = false;
  PassGap();
  roles.GapFrom = token_tail_;
  const bool first_on_line = roles.FirstOnLine;
  const bool at_start = roles.StatementStart;
  roles.FirstOnLine = false;
  roles.StatementStart = false;

  if (state_.TokenKind == TokenType::kLineLabel) {
    if (StartsLine(kLineLabel)) {
      role_ = OccurrenceRole::kDefinition;
      defines_ = DefinitionKind::kLabel;
      roles.StatementStart = at_start;  // the statement follows the label
    }
    return;
  }
  if (state_.IsKeyword) {
    // A keyword where the one name of SUB, FUNCTION or TYPE should stand
    // (SUB Draw: DRAW is a statement) leaves the statement without a
    // definition; the name after it is none.
    if (roles.Expecting == RoleState::Expect::kOne) {
      roles.Expecting = RoleState::Expect::kNothing;
    }
    FollowStatement(at_start);
    return;
  }
  called_ = roles.Calls;
  roles.Calls = false;
  // A name that begins its line and is followed at once by ":" is the
  // line's label.
  if (first_on_line && token_tail_ <= state_.LineLen &&
      state_.Line[static_cast<std::size_t>(token_tail_ - 1)] == ':') {
    role_ = OccurrenceRole::kDefinition;
    defines_ = DefinitionKind::kLabel;
    return;
  }
  switch (roles.Expecting) {
    case RoleState::Expect::kNothing:
      return;
    case RoleState::Expect::kOne:
      // DEF FN Area: the name is the word after a separate FN.
      if (roles.Defines == DefinitionKind::kDefFn &&
          AsciiUpper(TokenText(state_.Token)) == "FN") {
        return;
      }
      role_ = roles.Role;
      defines_ = roles.Defines;
      roles.Expecting = RoleState::Expect::kNothing;
      roles.OpensProcedure = role_ == OccurrenceRole::kDefinition &&
                             (defines_ == DefinitionKind::kSub ||
                              defines_ == DefinitionKind::kFunction);
      return;
    case RoleState::Expect::kList:
      if (!roles.ItemStart || roles.InSlashes) return;
      if (roles.Redim && AsciiUpper(TokenText(state_.Token)) == "PRESERVE") {
        return;
      }
      role_ = roles.Role;
      defines_ = roles.Defines;
      roles.ItemStart = false;
      return;
  }
}

void LineScanner::FollowStatement(bool at_start) {
  RoleState& roles = roles_;
  // Every keyword below begins with one of these letters: the others are
  // passed by their first letter alone.
  switch (state_.Token[0]) {
    case 'C':
    case 'D':
    case 'E':
    case 'F':
    case 'R':
    case 'S':
    case 'T':
      break;
    default:
      roles.Declare = roles.Declare && !at_start;
      return;
  }
  const std::string_view word = TokenText(state_.Token);
  if (word == "END SUB" || word == "END FUNCTION") {
    roles.ClosesProcedure = true;
    return;
  }
  if (word == "THEN" || word == "ELSE") {
    roles.StatementStart = true;
    return;
  }
  if (!at_start) return;
  if (word == "CALL" || word == "CALLS") {
    roles.Calls = true;
    return;
  }
  if (word == "CALL ABSOLUTE" || word == "CALL INTERRUPT") {
    called_ = true;
    return;
  }
  if (word == "DECLARE") {
    roles.Declare = true;
    roles.StatementStart = true;
    return;
  }
  // The statements that define or declare names, and what they make.
  struct Maker {
    std::string_view Keyword;
    RoleState::Expect Expecting;
    DefinitionKind Defines;
    OccurrenceRole Role;
  };
  static constexpr Maker kMakers[] = {
      {"SUB", RoleState::Expect::kOne, DefinitionKind::kSub,
       OccurrenceRole::kDefinition},
      {"FUNCTION", RoleState::Expect::kOne, DefinitionKind::kFunction,
       OccurrenceRole::kDefinition},
      {"DEF FN", RoleState::Expect::kOne, DefinitionKind::kDefFn,
       OccurrenceRole::kDefinition},
      {"TYPE", RoleState::Expect::kOne, DefinitionKind::kType,
       OccurrenceRole::kDefinition},
      {"CONST", RoleState::Expect::kList, DefinitionKind::kConst,
       OccurrenceRole::kDefinition},
      {"DIM", RoleState::Expect::kList, DefinitionKind::kVariable,
       OccurrenceRole::kDeclaration},
      {"REDIM", RoleState::Expect::kList, DefinitionKind::kVariable,
       OccurrenceRole::kDeclaration},
      {"COMMON", RoleState::Expect::kList, DefinitionKind::kVariable,
       OccurrenceRole::kDeclaration},
      {"SHARED", RoleState::Expect::kList, DefinitionKind::kVariable,
       OccurrenceRole::kDeclaration},
      {"STATIC", RoleState::Expect::kList, DefinitionKind::kVariable,
       OccurrenceRole::kDeclaration},
  };
  for (const Maker& maker : kMakers) {
    if (word != maker.Keyword) continue;
    roles.Expecting = maker.Expecting;
    roles.Defines = maker.Defines;
    // DECLARE SUB and DECLARE FUNCTION announce the procedure.
    roles.Role = roles.Declare ? OccurrenceRole::kDeclaration : maker.Role;
    roles.ItemStart = maker.Expecting == RoleState::Expect::kList;
    roles.Redim = word == "REDIM";
    roles.Common = word == "COMMON";
    break;
  }
  roles.Declare = false;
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
    known_record_ = nullptr;
    if (!state.IsKeyword) {
      state.IsKeyword = LookupKeyword(state);
      if (state.IsKeyword) {
        known_record_ =
            &keyword_records_[static_cast<std::size_t>(state.KeywordNumber)];
      }
    }
    // Roles are only noted with the occurrences.
    if (collect_) FindRole();
    if (key_words_ || !state.IsKeyword) {
      Record(state.IsKeyword ? kKeyword : kIdentifier, line_no);
    } else if (called_) {
      Record(kKeyword, line_no, false);
    }
    if (state.IsKeyword) FollowKeyword(state, exact_scan_, &data_items_);
    if (collect_) {
      // The procedure begins after its name and ends after its END.
      if (roles_.OpensProcedure) roles_.InProcedure = true;
      if (roles_.ClosesProcedure) roles_.InProcedure = false;
      roles_.OpensProcedure = false;
      roles_.ClosesProcedure = false;
    }
  } else if (state.TokenKind == TokenType::kLineLabel) {
    known_record_ = nullptr;
    if (collect_) FindRole();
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
  const std::string written =
      state.Line.substr(static_cast<std::size_t>(start - 1),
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

Status LineScanner::ScanLine(std::string_view line, LineNumber line_no) {
  state_.StartLine(line);
  occurrences_.clear();
  roles_ = RoleState{.InProcedure = roles_.InProcedure};
  data_items_ = false;
  opening_ = ApostropheSearch();
  closing_ = ApostropheSearch();
  Status status = exact_scan_ ? ScanTokens<RuleSet::kExact>(line_no)
                              : ScanTokens<RuleSet::kClassic>(line_no);
  AdvancePending();
  return status;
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
