// The BASIC vocabulary: the single-word keywords and metacommands, the
// phrase heads with the continuations that may join them, and one lookup
// that tells what an upper-case word is.
#ifndef SRCMAP_SCAN_KEYWORDS_H_
#define SRCMAP_SCAN_KEYWORDS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "scan/scan_state.h"

namespace srcmap {

// Every keyword and metacommand once, in ascending byte order. LINE INPUT
// holds a space, so no scanned word ever equals it.
inline constexpr auto KeywordList = std::to_array<std::string_view>({
    "$DYNAMIC", "$INCLUDE", "$STATIC",  "ABS",        "ACCESS",   "ALIAS",
    "AND",      "ANY",      "APPEND",   "AS",         "ASC",      "ATN",
    "BASE",     "BEEP",     "BINARY",   "BLOAD",      "BSAVE",    "BYVAL",
    "CALL",     "CALLS",    "CASE",     "CDBL",       "CDECL",    "CHAIN",
    "CHDIR",    "CHR$",     "CINT",     "CIRCLE",     "CLEAR",    "CLNG",
    "CLOSE",    "CLS",      "COLOR",    "COM",        "COMMAND$", "COMMON",
    "CONST",    "COS",      "CSNG",     "CSRLIN",     "CVD",      "CVDMBF",
    "CVI",      "CVL",      "CVS",      "CVSMBF",     "DATA",     "DATE$",
    "DECLARE",  "DEFDBL",   "DEFINT",   "DEFLNG",     "DEFSNG",   "DEFSTR",
    "DIM",      "DO",       "DOUBLE",   "DRAW",       "ELSE",     "ELSEIF",
    "END",      "ENVIRON",  "ENVIRON$", "EOF",        "EQV",      "ERASE",
    "ERDEV",    "ERDEV$",   "ERL",      "ERR",        "ERROR",    "EXIT",
    "EXP",      "FIELD",    "FILEATTR", "FILES",      "FIX",      "FOR",
    "FRE",      "FREEFILE", "FUNCTION", "GET",        "GOSUB",    "GOTO",
    "HEX$",     "IF",       "IMP",      "INKEY$",     "INP",      "INPUT",
    "INPUT$",   "INSTR",    "INT",      "INTEGER",    "IOCTL",    "IOCTL$",
    "IS",       "KEY",      "KILL",     "LBOUND",     "LCASE$",   "LEFT$",
    "LEN",      "LET",      "LINE",     "LINE INPUT", "LIST",     "LOC",
    "LOCAL",    "LOCATE",   "LOCK",     "LOF",        "LOG",      "LONG",
    "LOOP",     "LPOS",     "LPRINT",   "LSET",       "LTRIM$",   "MID$",
    "MKD$",     "MKDIR",    "MKDMBF$",  "MKI$",       "MKL$",     "MKS$",
    "MKSMBF$",  "MOD",      "NAME",     "NEXT",       "NOT",      "OCT$",
    "OFF",      "ON",       "OPEN",     "OR",         "OUT",      "OUTPUT",
    "PAINT",    "PALETTE",  "PCOPY",    "PEEK",       "PEN",      "PLAY",
    "PMAP",     "POINT",    "POKE",     "POS",        "PRESET",   "PRINT",
    "PSET",     "PUT",      "RANDOM",   "RANDOMIZE",  "READ",     "REDIM",
    "REM",      "RESET",    "RESTORE",  "RESUME",     "RETURN",   "RIGHT$",
    "RMDIR",    "RND",      "RSET",     "RTRIM$",     "RUN",      "SADD",
    "SCREEN",   "SEEK",     "SEG",      "SETMEM",     "SGN",      "SHARED",
    "SHELL",    "SIGNAL",   "SIN",      "SINGLE",     "SLEEP",    "SOUND",
    "SPACE$",   "SPC",      "SQR",      "STATIC",     "STEP",     "STICK",
    "STOP",     "STR$",     "STRIG",    "STRING",     "STRING$",  "SUB",
    "SWAP",     "SYSTEM",   "TAB",      "TAN",        "THEN",     "TIME$",
    "TIMER",    "TO",       "TROFF",    "TRON",       "TYPE",     "UBOUND",
    "UCASE$",   "UEVENT",   "UNLOCK",   "UNTIL",      "USING",    "VAL",
    "VARPTR",   "VARPTR$",  "VARSEG",   "VIEW",       "WAIT",     "WEND",
    "WHILE",    "WIDTH",    "WINDOW",   "WRITE",      "XOR",
});

// What the keywords that act on the scan do; every other keyword does
// nothing to it. Each word here is an entry of KeywordList.
struct KeywordFact {
  std::string_view Word;
  KeywordEffect Effect;
};

inline constexpr auto KeywordFacts = std::to_array<KeywordFact>({
    {"DATA", KeywordEffect::kData},
    {"ELSE", KeywordEffect::kLineNumbers},
    {"GOSUB", KeywordEffect::kJump},
    {"GOTO", KeywordEffect::kJump},
    {"ON", KeywordEffect::kLineNumbers},
    {"REM", KeywordEffect::kRemark},
    {"RESTORE", KeywordEffect::kExactLineNumbers},
    {"RESUME", KeywordEffect::kLineNumbers},
    {"RETURN", KeywordEffect::kExactLineNumbers},
    {"RUN", KeywordEffect::kExactLineNumbers},
    {"THEN", KeywordEffect::kLineNumbers},
});

// The most continuations one phrase head has.
inline constexpr std::size_t kMostContinuations = 10;

// A phrase head and its continuations, each with its leading space, in the
// order they are tried; the unused places are empty, and what the joined
// phrase does to the scan. The rows are in no particular order: each head
// stands once.
struct PhraseRow {
  std::string_view Head;
  std::array<std::string_view, kMostContinuations> Continuations;
  KeywordEffect Joined = KeywordEffect::kNone;
};

inline constexpr auto PhraseTable = std::to_array<PhraseRow>({
    {"CALL", {" ABSOLUTE", " INTERRUPT"}},
    {"COM", {" ON", " OFF", " STOP"}},
    {"DEF", {" SEG", " FN"}},
    {"END", {" DEF", " FUNCTION", " IF", " SELECT", " SUB", " TYPE"}},
    {"INPUT", {" #"}},
    {"KEY", {" ON", " OFF", " STOP"}},
    {"LINE", {" INPUT"}},
    {"ON",
     {" COM", " KEY", " PEN", " PLAY", " STRIG", " TIMER", " UEVENT", " ERROR",
      " GOSUB", " GOTO"},
     KeywordEffect::kLineNumbers},
    {"OPEN", {" COM"}},
    {"OPTION", {" BASE"}},
    {"PEN", {" ON", " OFF", " STOP"}},
    {"PLAY", {" ON", " OFF", " STOP"}},
    {"PRINT", {" #", " USING"}},
    {"RESUME", {" NEXT"}},
    {"SELECT", {" CASE"}},
    {"STRIG", {" ON", " OFF", " STOP"}},
    {"TIMER", {" ON", " OFF", " STOP"}},
    {"UEVENT", {" ON", " OFF", " STOP"}},
});

// The number of continuations of `row`.
constexpr std::size_t ContinuationCount(const PhraseRow& row) {
  std::size_t n = 0;
  while (n < row.Continuations.size() && !row.Continuations[n].empty()) ++n;
  return n;
}

// The continuations of `row` in the order they are tried.
inline std::span<const std::string_view> ContinuationsOf(const PhraseRow& row) {
  return std::span<const std::string_view>(row.Continuations)
      .first(ContinuationCount(row));
}

// What the vocabulary knows of one word.
struct VocabularyWord {
  std::string_view Text;    // upper case, as in the tables above
  bool IsKeyword = false;   // an entry of KeywordList
  std::int8_t Phrase = -1;  // the row it heads in PhraseTable; -1: none
  KeywordEffect Effect = KeywordEffect::kNone;  // from KeywordFacts
  // Its place in the vocabulary, below kVocabularyRoom: a word's number
  // stands for its upper-case text.
  std::uint8_t Number = 0;
};

// More than the number of vocabulary words.
inline constexpr std::size_t kVocabularyRoom = 256;

// No longer word is in the vocabulary.
inline constexpr std::size_t kLongestVocabularyWord = 10;

// The vocabulary's entry for `upper` (compared exactly, so pass it in upper
// case), or null when it is neither a keyword nor a phrase head.
const VocabularyWord* FindWord(std::string_view upper);

// FindWord for the `length` bytes at the start of `padded`, the rest of
// which are zero: the scanner builds its words in this form.
inline constexpr std::size_t kPaddedWordBytes = 16;
const VocabularyWord* FindPaddedWord(
    const std::array<char, kPaddedWordBytes>& padded, std::size_t length);

// For the word just scanned and not joined into a phrase: true when it is a
// keyword, and then Token becomes its upper-case form. ScanWord has already
// looked the word up; this only reads the answer.
bool LookupKeyword(ScanState& state);

}  // namespace srcmap

#endif  // SRCMAP_SCAN_KEYWORDS_H_
