#include "scan/keywords.h"

#include <algorithm>
#include <array>
#include <vector>

#include "scan/scan_token.h"

namespace srcmap {

// 222 entries. TIME$ stands twice and LINE INPUT holds a space, so it never
// equals a single word; both are harmless.
const std::string_view KeywordList =
    "/$DYNAMIC/$INCLUDE/$STATIC/ABS/ACCESS/ALIAS/AND/ANY/APPEND/AS/ASC/"
    "ATN/BASE/BEEP/BINARY/BLOAD/BSAVE/BYVAL/CALL/CALLS/CASE/CDBL/CDECL/"
    "CHAIN/CHDIR/CHR$/CINT/CIRCLE/CLEAR/CLNG/CLOSE/CLS/COLOR/COM/"
    "COMMAND$/COMMON/CONST/COS/CSNG/CSRLIN/CVD/CVDMBF/CVI/CVL/CVS/"
    "CVSMBF/DATA/DATE$/DECLARE/DEFDBL/DEFINT/DEFLNG/DEFSNG/DEFSTR/DIM/"
    "DO/DOUBLE/DRAW/ELSE/ELSEIF/END/ENVIRON/ENVIRON$/EOF/EQV/ERASE/"
    "ERDEV/ERDEV$/ERL/ERR/ERROR/EXIT/EXP/FIELD/FILEATTR/FILES/FIX/FOR/"
    "FRE/FREEFILE/FUNCTION/GET/GOSUB/GOTO/HEX$/IF/IMP/INKEY$/INP/INPUT/"
    "INPUT$/INSTR/INT/INTEGER/IOCTL/IOCTL$/IS/KEY/KILL/LBOUND/LCASE$/"
    "LEFT$/LEN/LET/LINE/LINE INPUT/LIST/LOC/LOCAL/LOCATE/LOCK/LOF/LOG/"
    "LONG/LOOP/LPOS/LPRINT/LSET/LTRIM$/MID$/MKD$/MKDIR/MKDMBF$/MKI$/"
    "MKL$/MKS$/MKSMBF$/MOD/NAME/NEXT/NOT/OCT$/OFF/ON/OPEN/OR/OUT/"
    "OUTPUT/PAINT/PALETTE/PCOPY/PEEK/PEN/PLAY/PMAP/POINT/POKE/POS/"
    "PRESET/PRINT/PSET/PUT/RANDOM/RANDOMIZE/READ/REDIM/REM/RESET/"
    "RESTORE/RESUME/RETURN/RIGHT$/RMDIR/RND/RSET/RTRIM$/RUN/SADD/"
    "SCREEN/SEEK/SEG/SETMEM/SGN/SHARED/SHELL/SIGNAL/SIN/SINGLE/SLEEP/"
    "SOUND/SPACE$/SPC/SQR/STATIC/STEP/STICK/STOP/STR$/STRIG/STRING/"
    "STRING$/SUB/SWAP/SYSTEM/TAB/TAN/THEN/TIME$/TIME$/TIMER/TO/TROFF/"
    "TRON/TYPE/UBOUND/UCASE$/UEVENT/UNLOCK/USING/UNTIL/VAL/VARPTR/"
    "VARPTR$/VARSEG/VIEW/WAIT/WEND/WHILE/WIDTH/WINDOW/WRITE/XOR/";

namespace {

// The phrase rows in their stored form: the head between "/" and its
// continuations, each with its leading space and followed by "|", between
// "[" and "]". The double quotes play no part in the lookup.
constexpr std::array<std::string_view, 18> kPhraseRows = {
    "/CALL/\"[ ABSOLUTE| INTERRUPT|]\"",
    "/COM/\"[ ON| OFF| STOP|]\"",
    "/DEF/\"[ SEG| FN|]\"",
    "/END/\"[ DEF| FUNCTION| IF| SELECT| SUB| TYPE|]\"",
    "/INPUT/\"[ #|]\"",
    "/KEY/\"[ ON| OFF| STOP|]\"",
    "/LINE/\"[ INPUT|]\"",
    "/ON/\"[ COM| KEY| PEN| PLAY| STRIG| TIMER| UEVENT| ERROR| GOSUB| GOTO|]\"",
    "/OPEN/\"[ COM|]\"",
    "/OPTION/\"[ BASE|]\"",
    "/PEN/\"[ ON| OFF| STOP|]\"",
    "/PLAY/\"[ ON| OFF| STOP|]\"",
    "/PRINT/\"[ #| USING|]\"",
    "/RESUME/\"[ NEXT|]\"",
    "/SELECT/\"[ CASE|]\"",
    "/STRIG/\"[ ON| OFF| STOP|]\"",
    "/TIMER/\"[ ON| OFF| STOP|]\"",
    "/UEVENT/\"[ ON| OFF| STOP|]\"",
};

constexpr std::size_t kPhraseTableRoom = 800;

// One head of the joined table with its continuations, views into the text.
struct PhraseEntry {
  std::string_view Head;
  std::vector<std::string_view> Continuations;
  // The number of each continuation in ContinuationTexts.
  std::vector<std::size_t> TextIds;
};

struct Vocabulary {
  std::string PhraseText;            // the joined rows
  std::vector<PhraseEntry> Phrases;  // parsed from PhraseText, table order
  // Every continuation text once, in order of first appearance: the texts
  // the line's PhraseSearch remembers occurrences of.
  std::vector<std::string_view> ContinuationTexts;
  std::vector<std::string_view> Keywords;  // KeywordList entries, sorted
  std::size_t LongestKeyword = 0;          // no longer word can be a keyword
};

// Splits the joined phrase text into heads and continuation lists.
std::vector<PhraseEntry> ParsePhrases(std::string_view text) {
  std::vector<PhraseEntry> entries;
  std::size_t at = 0;
  while ((at = text.find('/', at)) != std::string_view::npos) {
    std::size_t head_end = text.find('/', at + 1);
    std::size_t open = text.find('[', head_end);
    std::size_t close = text.find(']', open);
    PhraseEntry entry;
    entry.Head = text.substr(at + 1, head_end - at - 1);
    std::string_view list = text.substr(open + 1, close - open - 1);
    for (std::size_t bar; (bar = list.find('|')) != std::string_view::npos;) {
      entry.Continuations.push_back(list.substr(0, bar));
      list.remove_prefix(bar + 1);
    }
    entries.push_back(std::move(entry));
    at = close;
  }
  return entries;
}

// Numbers the distinct continuation texts and gives every entry the
// numbers of its continuations.
std::vector<std::string_view> NumberContinuations(
    std::vector<PhraseEntry>& entries) {
  std::vector<std::string_view> texts;
  for (PhraseEntry& entry : entries) {
    for (std::string_view continuation : entry.Continuations) {
      auto known = std::find(texts.begin(), texts.end(), continuation);
      entry.TextIds.push_back(static_cast<std::size_t>(known - texts.begin()));
      if (known == texts.end()) texts.push_back(continuation);
    }
  }
  return texts;
}

std::vector<std::string_view> SplitKeywords(std::string_view list) {
  std::vector<std::string_view> words;
  list.remove_prefix(1);
  for (std::size_t slash; (slash = list.find('/')) != std::string_view::npos;) {
    words.push_back(list.substr(0, slash));
    list.remove_prefix(slash + 1);
  }
  std::sort(words.begin(), words.end());
  return words;
}

const Vocabulary& GetVocabulary() {
  static const Vocabulary* const vocabulary = [] {
    auto* v = new Vocabulary;
    v->PhraseText.reserve(kPhraseTableRoom);
    for (std::string_view row : kPhraseRows) v->PhraseText += row;
    v->Phrases = ParsePhrases(v->PhraseText);
    v->ContinuationTexts = NumberContinuations(v->Phrases);
    v->Keywords = SplitKeywords(KeywordList);
    for (std::string_view k : v->Keywords) {
      v->LongestKeyword = std::max(v->LongestKeyword, k.size());
    }
    return v;
  }();
  return *vocabulary;
}

const PhraseEntry* FindPhrase(const Vocabulary& vocabulary,
                              std::string_view head) {
  for (const PhraseEntry& entry : vocabulary.Phrases) {
    if (entry.Head == head) return &entry;
  }
  return nullptr;
}

std::string UpperCased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperCase(c);
  return upper;
}

}  // namespace

void PreparePhraseTable() { GetVocabulary(); }

const std::string& PhraseTableText() { return GetVocabulary().PhraseText; }

bool LookupKeyword(SymbolName& token) {
  const Vocabulary& vocabulary = GetVocabulary();
  std::string_view text = TokenText(token);
  if (text.empty() || text.size() > vocabulary.LongestKeyword) return false;
  std::string word = UpperCased(text);
  const std::vector<std::string_view>& keywords = vocabulary.Keywords;
  if (!std::binary_search(keywords.begin(), keywords.end(),
                          std::string_view(word))) {
    return false;
  }
  SetWordToken(token, word);
  return true;
}

std::span<const std::string_view> LookupPhrase(std::string_view head) {
  const PhraseEntry* entry = FindPhrase(GetVocabulary(), head);
  if (entry == nullptr) return {};
  return entry->Continuations;
}

std::int32_t StatementBound(const ScanState& state, std::int32_t pos) {
  std::int32_t bound = state.LineLen;
  for (char stop : {'"', '\'', ':'}) {
    std::size_t found =
        state.Line.find(stop, static_cast<std::size_t>(pos - 1));
    if (found != std::string::npos) {
      bound = std::min(bound, static_cast<std::int32_t>(found) + 1);
    }
  }
  return bound;
}

std::int32_t FindContinuation(const ScanState& state, std::string_view text,
                              std::int32_t from) {
  std::size_t found = state.Line.find(text, static_cast<std::size_t>(from - 1));
  if (found == std::string::npos) return 0;
  return static_cast<std::int32_t>(found) + 1;
}

// The same results as searching the line afresh with StatementBound and
// FindContinuation for every head, but through the line's PhraseSearch, so
// that the work per line stays about linear in its length however many
// heads it holds.
void CheckPhrase(ScanState& state, std::int32_t pos, std::int32_t tail) {
  const Vocabulary& vocabulary = GetVocabulary();
  std::string word = UpperCased(TokenText(state.Token));
  const PhraseEntry* entry = FindPhrase(vocabulary, word);
  if (entry == nullptr) return;
  state.IsKeyword = false;
  // A word at column 1 is the first of its line.
  if (pos == 1) state.Search.Reset();
  std::span<const std::string_view> texts = vocabulary.ContinuationTexts;
  std::int32_t bound =
      state.Search.StatementBound(state.Line, state.LineLen, pos);
  for (std::size_t i = 0; i < entry->Continuations.size(); ++i) {
    std::string_view continuation = entry->Continuations[i];
    std::int32_t m =
        state.Search.Find(state.Line, texts, entry->TextIds[i], tail);
    if (m != 0 && m < bound) {
      state.ContinuationMark = m;
      word += continuation;
      state.IsKeyword = true;
      if (continuation != " FN") {
        state.Search.Blank(state.Line, texts, m,
                           static_cast<std::int32_t>(continuation.size()));
      }
      break;
    }
  }
  SetWordToken(state.Token, word);
}

}  // namespace srcmap
