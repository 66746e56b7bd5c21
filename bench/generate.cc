#include "bench/generate.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace srcmap::bench {
namespace {

// splitmix64: small, fast, and the same sequence on every machine.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform enough in [0, n) for n > 0.
  uint64_t Below(uint64_t n) { return Next() % n; }
  int64_t Range(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(Below(static_cast<uint64_t>(hi - lo + 1)));
  }
  bool Chance(int percent) { return Below(100) < static_cast<uint64_t>(percent); }
  template <typename Container>
  const auto& Pick(const Container& items) {
    return items[Below(items.size())];
  }

 private:
  uint64_t state_;
};

// Picks an index by weight.
size_t PickWeighted(Rng& rng, const std::vector<int>& weights) {
  int total = 0;
  for (int w : weights) total += w;
  int roll = static_cast<int>(rng.Below(static_cast<uint64_t>(total)));
  for (size_t i = 0; i < weights.size(); ++i) {
    if (roll < weights[i]) return i;
    roll -= weights[i];
  }
  return weights.size() - 1;
}

// Splits `total` into `parts` random sizes of at least 1 each.
std::vector<int64_t> Split(Rng& rng, int64_t total, int64_t parts) {
  std::vector<int64_t> sizes(static_cast<size_t>(parts), 1);
  for (int64_t left = total - parts; left > 0; --left) {
    ++sizes[rng.Below(sizes.size())];
  }
  return sizes;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Words a BASIC program cannot use as a variable name, and the phrase heads
// that are no keywords on their own: generated names avoid all of them.
constexpr std::array<std::string_view, 227> kReserved = {
    "ABS",      "ACCESS",  "ALIAS",    "AND",     "ANY",      "APPEND",
    "AS",       "ASC",     "ATN",      "BASE",    "BEEP",     "BINARY",
    "BLOAD",    "BSAVE",   "BYVAL",    "CALL",    "CALLS",    "CASE",
    "CDBL",     "CDECL",   "CHAIN",    "CHDIR",   "CHR$",     "CINT",
    "CIRCLE",   "CLEAR",   "CLNG",     "CLOSE",   "CLS",      "COLOR",
    "COM",      "COMMAND$", "COMMON",  "CONST",   "COS",      "CSNG",
    "CSRLIN",   "CVD",     "CVDMBF",   "CVI",     "CVL",      "CVS",
    "CVSMBF",   "DATA",    "DATE$",    "DECLARE", "DEFDBL",   "DEFINT",
    "DEFLNG",   "DEFSNG",  "DEFSTR",   "DIM",     "DO",       "DOUBLE",
    "DRAW",     "ELSE",    "ELSEIF",   "END",     "ENVIRON",  "ENVIRON$",
    "EOF",      "EQV",     "ERASE",    "ERDEV",   "ERDEV$",   "ERL",
    "ERR",      "ERROR",   "EXIT",     "EXP",     "FIELD",    "FILEATTR",
    "FILES",    "FIX",     "FOR",      "FRE",     "FREEFILE", "FUNCTION",
    "GET",      "GOSUB",   "GOTO",     "HEX$",    "IF",       "IMP",
    "INKEY$",   "INP",     "INPUT",    "INPUT$",  "INSTR",    "INT",
    "INTEGER",  "IOCTL",   "IOCTL$",   "IS",      "KEY",      "KILL",
    "LBOUND",   "LCASE$",  "LEFT$",    "LEN",     "LET",      "LINE",
    "LIST",     "LOC",     "LOCAL",    "LOCATE",  "LOCK",     "LOF",
    "LOG",      "LONG",    "LOOP",     "LPOS",    "LPRINT",   "LSET",
    "LTRIM$",   "MID$",    "MKD$",     "MKDIR",   "MKDMBF$",  "MKI$",
    "MKL$",     "MKS$",    "MKSMBF$",  "MOD",     "NAME",     "NEXT",
    "NOT",      "OCT$",    "OFF",      "ON",      "OPEN",     "OR",
    "OUT",      "OUTPUT",  "PAINT",    "PALETTE", "PCOPY",    "PEEK",
    "PEN",      "PLAY",    "PMAP",     "POINT",   "POKE",     "POS",
    "PRESET",   "PRINT",   "PSET",     "PUT",     "RANDOM",   "RANDOMIZE",
    "READ",     "REDIM",   "REM",      "RESET",   "RESTORE",  "RESUME",
    "RETURN",   "RIGHT$",  "RMDIR",    "RND",     "RSET",     "RTRIM$",
    "RUN",      "SADD",    "SCREEN",   "SEEK",    "SEG",      "SETMEM",
    "SGN",      "SHARED",  "SHELL",    "SIGNAL",  "SIN",      "SINGLE",
    "SLEEP",    "SOUND",   "SPACE$",   "SPC",     "SQR",      "STATIC",
    "STEP",     "STICK",   "STOP",     "STR$",    "STRIG",    "STRING",
    "STRING$",  "SUB",     "SWAP",     "SYSTEM",  "TAB",      "TAN",
    "THEN",     "TIME$",   "TIMER",    "TO",      "TROFF",    "TRON",
    "TYPE",     "UBOUND",  "UCASE$",   "UEVENT",  "UNLOCK",   "USING",
    "UNTIL",    "VAL",     "VARPTR",   "VARPTR$", "VARSEG",   "VIEW",
    "WAIT",     "WEND",    "WHILE",    "WIDTH",   "WINDOW",   "WRITE",
    "XOR",      "DEF",     "OPTION",   "SELECT",  "FN",
};

bool IsReserved(std::string_view name) {
  std::string upper = Upper(name);
  return std::find(kReserved.begin(), kReserved.end(), upper) !=
         kReserved.end();
}

constexpr std::array<std::string_view, 150> kStems = {
    "Total",    "Count",    "Index",    "Row",      "Col",      "Item",
    "Price",    "Qty",      "Amount",   "Balance",  "Rate",     "Tax",
    "Score",    "Level",    "Player",   "Enemy",    "Speed",    "Delay",
    "Cursor",   "Menu",     "Choice",   "Record",   "Offset",   "Length",
    "Width",    "Height",   "Size",     "Flag",     "Code",     "Value",
    "Sum",      "Average",  "Min",      "Max",      "Limit",    "Start",
    "Finish",   "Base",     "Ptr",      "Head",     "Tail",     "Node",
    "Entry",    "Key",      "Buffer",   "File",     "Path",     "Dir",
    "Name",     "Title",    "Label",    "Text",     "Word",     "Char",
    "Token",    "Column",   "Page",     "Line",     "Field",    "Month",
    "Year",     "Day",      "Hour",     "Minute",   "Second",   "Salary",
    "Wage",     "Hours",    "Employee", "Customer", "Account",  "Invoice",
    "Order",    "Stock",    "Part",     "Vendor",   "Ship",     "Bullet",
    "Wall",     "Door",     "Room",     "Maze",     "Tile",     "Map",
    "Sprite",   "Sound",    "Note",     "Tempo",    "Volume",   "Color",
    "Shade",    "Pixel",    "Point",    "Angle",    "Radius",   "Area",
    "Distance", "Vector",   "Matrix",   "Grid",     "Cell",     "Board",
    "Piece",    "Move",     "Turn",     "Round",    "Game",     "Hand",
    "Card",     "Deck",     "Suit",     "Bet",      "Pot",      "Port",
    "Baud",     "Modem",    "Printer",  "Report",   "Header",   "Footer",
    "Margin",   "Error",    "Retry",    "Status",   "Mode",     "State",
    "Option",   "Result",   "Answer",   "Guess",    "Target",   "Counter",
    "Timer",    "Clock",    "Alarm",    "Step",     "Delta",    "Scale",
    "Factor",   "Ratio",    "Percent",  "Weight",   "Mass",     "Force",
    "Energy",   "Temp",     "Pressure", "Lives",    "Bonus",    "Ammo",
};

constexpr std::array<std::string_view, 30> kPrefixes = {
    "Max",  "Min",   "Cur",   "Old",  "New",  "Num",  "Last", "First",
    "Next", "Prev",  "Tmp",   "Total", "Top", "Left", "Right", "Bottom",
    "Is",   "Has",   "Orig",  "Dest", "Src",  "Work", "Main", "Local",
    "In",   "Out",   "Hi",    "Lo",   "Avg",  "Org",
};

constexpr std::array<std::string_view, 44> kVerbs = {
    "Draw",    "Load",   "Save",    "Print",   "Show",    "Get",
    "Init",    "Calc",   "Update",  "Check",   "Parse",   "Sort",
    "Find",    "Add",    "Delete",  "Edit",    "Clear",   "Reset",
    "Open",    "Close",  "Play",    "Move",    "Build",   "Format",
    "Convert", "Compute", "Validate", "Display", "Ask",    "Choose",
    "Scroll",  "Wait",   "Fill",    "Copy",    "Merge",   "Split",
    "Insert",  "Remove", "Handle",  "Process", "Write",   "Scan",
    "Test",    "Make",
};

constexpr std::array<std::string_view, 44> kNouns = {
    "Menu",    "Screen",  "Board",   "Report",  "Scores",  "File",
    "Record",  "Table",   "Header",  "Footer",  "Window",  "Box",
    "Frame",   "Text",    "Status",  "Help",    "Title",   "Page",
    "List",    "Grid",    "Sprite",  "Player",  "Map",     "Config",
    "Options", "Buffer",  "Queue",   "Stack",   "Tree",    "Index",
    "Char",    "Word",    "Account", "Invoice", "Order",   "Stock",
    "Totals",  "Summary", "Chart",   "Graph",   "Dialog",  "Prompt",
    "Log",     "Music",
};

constexpr std::array<std::string_view, 40> kStringLiterals = {
    "Press any key to continue",
    "GOTO 100 is not allowed here",
    "END IF",
    "Total: ",
    "Enter your name: ",
    "Error 53: File not found",
    "SELECT CASE",
    "ON ERROR GOTO 0",
    "Page ",
    "Line 10 of 200",
    "Invalid choice, try again",
    "REM this is not a comment",
    "' not a comment either",
    "C:\\DATA\\SCORES.DAT",
    "PRINT USING",
    "Loading...",
    "Done.",
    "FOR I = 1 TO 10",
    "x = 5: y = 6",
    "Y",
    "N",
    "Q",
    "",
    " ",
    "=",
    "-",
    "Game over! Play again (Y/N)?",
    "Saved 3 records",
    "Insert disk in drive A: and press ENTER",
    "DATA 1, 2, 3",
    "Out of memory at 64K",
    "Player 1",
    "Player 2",
    "High scores",
    "Name          Score   Level",
    "Invoice #",
    "Balance due: ",
    "Month 12 of 1991",
    "THEN ELSE",
    "PRINT #1, GOSUB 500",
};

constexpr std::array<std::string_view, 24> kCommentTexts = {
    "Reset the counters",
    "GOTO 100 would be faster but is not allowed",
    "Check for the END of the file",
    "Draw the border: 80 columns by 25 rows",
    "TODO: handle error 53",
    "Keep this in step with the TYPE above",
    "Loop until the user presses ESC (27)",
    "The table holds 100 entries at most",
    "IF the file is empty THEN say so",
    "Called from the main menu only",
    "Save the old values first",
    "Scale to the screen, 640 x 350",
    "Fix: off by one when Count% = 0",
    "Returns -1 for true, 0 for false",
    "Skip the header line",
    "ON KEY(1) is set up in the main module",
    "This used to be a GOSUB 1000",
    "Round to 2 decimals",
    "Two passes: count, then fill",
    "Sound off while the menu is up",
    "Restore the cursor",
    "Records are 128 bytes long",
    "See the DATA lines at the end",
    "Version 2.1, 12-05-1991",
};

constexpr std::array<std::string_view, 12> kUsingMasks = {
    "###.##",       "#,###,###.##", "$$###.##",  "##:##",
    "\\   \\",      "!",            "&",         "###%",
    "+#.###^^^^",   "Total: ####",  "##.# C",    "**$##.##",
};

enum class VarType { kNumber, kString };

struct Var {
  std::string name;
  VarType type = VarType::kNumber;
};

struct Field {
  std::string name;
  VarType type = VarType::kNumber;
};

struct RecordType {
  std::string name;
  std::vector<Field> fields;
};

struct Array {
  std::string name;
  VarType type = VarType::kNumber;
  int rank = 1;
};

struct RecordVar {
  std::string name;
  size_t type = 0;
  bool is_array = false;
};

struct Proc {
  std::string name;
  bool is_function = false;
  VarType result = VarType::kNumber;
  std::vector<Var> params;
};

// The identifier vocabulary: a few thousand names in fixed spellings, each
// written the same way wherever it is used, as a real program would.
struct Vocabulary {
  std::vector<std::string> bases;  // names without a type suffix
  std::vector<Var> vars;           // the same names with their suffixes
};

Vocabulary BuildVocabulary() {
  Rng rng(0x5EEDF00DULL);
  std::vector<std::string> candidates;
  for (std::string_view stem : kStems) candidates.emplace_back(stem);
  for (std::string_view prefix : kPrefixes) {
    for (std::string_view stem : kStems) {
      if (prefix == stem) continue;
      candidates.push_back(std::string(prefix) + std::string(stem));
    }
  }
  Vocabulary vocab;
  std::set<std::string> seen;
  for (std::string& candidate : candidates) {
    if (rng.Chance(30)) continue;  // about 3,200 of the 4,600 pairs
    std::string base = candidate;
    int style = static_cast<int>(rng.Below(100));
    if (style < 15) {
      base = Upper(base);
    } else if (style < 25) {
      base = Lower(base);
    } else if (style < 30) {
      base += static_cast<char>('1' + rng.Below(4));
    }
    if (IsReserved(base) || !seen.insert(Upper(base)).second) continue;
    static constexpr std::array<std::string_view, 6> kSuffixes = {
        "", "%", "&", "!", "#", "$"};
    static const std::vector<int> kSuffixWeights = {25, 25, 10, 10, 10, 20};
    std::string_view suffix = kSuffixes[PickWeighted(rng, kSuffixWeights)];
    Var var;
    var.name = base + std::string(suffix);
    var.type = suffix == "$" ? VarType::kString : VarType::kNumber;
    if (IsReserved(var.name)) continue;
    vocab.bases.push_back(base);
    vocab.vars.push_back(std::move(var));
  }
  return vocab;
}

// Collects the text and counts its lines.
class Writer {
 public:
  void Line(int indent, std::string_view text) {
    out_.append(static_cast<size_t>(indent), '\t');
    out_.append(text);
    out_.push_back('\n');
    ++count_;
  }
  int64_t count() const { return count_; }
  // Cuts or pads the text to exactly `lines` lines.
  std::string Finish(int64_t lines) {
    while (count_ < lines) Line(0, "' ---");
    if (count_ > lines) {
      size_t end = 0;
      for (int64_t i = 0; i < lines; ++i) end = out_.find('\n', end) + 1;
      out_.resize(end);
      count_ = lines;
    }
    return std::move(out_);
  }

 private:
  std::string out_;
  int64_t count_ = 0;
};

std::string Quote(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// A SUB/FUNCTION program in the structured dialect, indented with tabs.
class StructuredProgram {
 public:
  StructuredProgram(uint64_t seed, int64_t lines)
      : rng_(seed), lines_(lines), vocab_(BuildVocabulary()) {}

  std::string Build() {
    Plan();
    EmitHeader();
    EmitMainModule();
    EmitProcedures();
    return out_.Finish(lines_);
  }

 private:
  // The names of one scope: what expressions and statements may refer to.
  struct Scope {
    std::vector<Var> vars;
    std::vector<Array> arrays;
    std::vector<RecordVar> records;
    const Proc* proc = nullptr;
    int loops = 0;  // open FOR/DO loops, for EXIT
  };

  // ---- planning --------------------------------------------------------

  const Var& TakeVar() {
    const Var& var = vocab_.vars[next_var_ % vocab_.vars.size()];
    ++next_var_;
    return var;
  }
  const std::string& TakeBase() {
    const std::string& base = vocab_.bases[next_var_ % vocab_.bases.size()];
    ++next_var_;
    return base;
  }

  void Plan() {
    // Shuffle the vocabulary so each seed draws names in its own order.
    for (size_t i = vocab_.vars.size(); i > 1; --i) {
      size_t j = rng_.Below(i);
      std::swap(vocab_.vars[i - 1], vocab_.vars[j]);
      std::swap(vocab_.bases[i - 1], vocab_.bases[j]);
    }
    int64_t proc_count = std::clamp<int64_t>(lines_ / 70, 1, 1500);
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t v = 0; v < kVerbs.size(); ++v) {
      for (size_t n = 0; n < kNouns.size(); ++n) pairs.emplace_back(v, n);
    }
    for (size_t i = pairs.size(); i > 1; --i) {
      std::swap(pairs[i - 1], pairs[rng_.Below(i)]);
    }
    static constexpr std::array<std::string_view, 4> kResultSuffixes = {
        "%", "#", "$", "&"};
    for (int64_t i = 0; i < proc_count && i < int64_t(pairs.size()); ++i) {
      Proc proc;
      proc.name = std::string(kVerbs[pairs[i].first]) +
                  std::string(kNouns[pairs[i].second]);
      proc.is_function = rng_.Chance(35);
      if (proc.is_function) {
        std::string_view suffix = rng_.Pick(kResultSuffixes);
        proc.name += suffix;
        proc.result = suffix == "$" ? VarType::kString : VarType::kNumber;
      }
      int64_t params = rng_.Range(0, 4);
      for (int64_t p = 0; p < params; ++p) proc.params.push_back(TakeVar());
      procs_.push_back(std::move(proc));
    }

    int64_t type_count = std::clamp<int64_t>(lines_ / 2000 + 1, 1, 12);
    static constexpr std::array<std::string_view, 3> kTypeSuffixes = {
        "Rec", "Type", "Info"};
    for (int64_t t = 0; t < type_count; ++t) {
      RecordType type;
      type.name = std::string(kStems[rng_.Below(kStems.size())]) +
                  std::string(rng_.Pick(kTypeSuffixes));
      if (std::any_of(types_.begin(), types_.end(),
                      [&](const RecordType& r) { return r.name == type.name; })) {
        continue;
      }
      int64_t fields = rng_.Range(2, 7);
      for (int64_t f = 0; f < fields; ++f) {
        Field field;
        field.name = TakeBase();
        field.type = rng_.Chance(35) ? VarType::kString : VarType::kNumber;
        type.fields.push_back(std::move(field));
      }
      types_.push_back(std::move(type));
    }

    int64_t shared = std::clamp<int64_t>(lines_ / 400 + 4, 4, 60);
    for (int64_t i = 0; i < shared; ++i) shared_.vars.push_back(TakeVar());
    int64_t arrays = std::clamp<int64_t>(lines_ / 1500 + 2, 2, 20);
    for (int64_t i = 0; i < arrays; ++i) {
      const Var& var = TakeVar();
      shared_.arrays.push_back({var.name, var.type, rng_.Chance(25) ? 2 : 1});
    }
    for (size_t t = 0; t < types_.size(); ++t) {
      shared_.records.push_back({TakeBase(), t, rng_.Chance(60)});
    }
  }

  // ---- expressions -----------------------------------------------------

  const Var* PickVar(const Scope& scope, VarType type) {
    std::vector<const Var*> matches;
    for (const Var& var : scope.vars) {
      if (var.type == type) matches.push_back(&var);
    }
    if (scope.proc != nullptr) {
      for (const Var& var : scope.proc->params) {
        if (var.type == type) matches.push_back(&var);
      }
    }
    if (matches.empty() || rng_.Chance(10)) {
      for (const Var& var : shared_.vars) {
        if (var.type == type) matches.push_back(&var);
      }
    }
    if (matches.empty()) return nullptr;
    return matches[rng_.Below(matches.size())];
  }

  std::string NumberLiteral() {
    switch (rng_.Below(10)) {
      case 0:
        return std::to_string(rng_.Range(0, 32767));
      case 1:
        return std::to_string(rng_.Range(1, 99)) + "." +
               std::to_string(rng_.Range(0, 99));
      case 2:
        return rng_.Chance(50) ? ".5" : "3.14159";
      case 3:
        return rng_.Chance(50) ? "&HFF" : "&H7FFF";
      case 4:
        return std::to_string(rng_.Range(1, 9)) + ".5E+" +
               std::to_string(rng_.Range(1, 9));
      default:
        return std::to_string(rng_.Range(0, 100));
    }
  }

  std::string ArrayElement(const Scope& scope, VarType type) {
    std::vector<const Array*> matches;
    for (const Array& array : shared_.arrays) {
      if (array.type == type) matches.push_back(&array);
    }
    for (const Array& array : scope.arrays) {
      if (array.type == type) matches.push_back(&array);
    }
    if (matches.empty()) return "";
    const Array& array = *matches[rng_.Below(matches.size())];
    std::string text = array.name + "(" + NumExpr(scope, 2);
    if (array.rank == 2) text += ", " + NumExpr(scope, 2);
    return text + ")";
  }

  std::string RecordField(const Scope& scope, VarType type) {
    std::vector<const RecordVar*> records;
    for (const RecordVar& r : shared_.records) records.push_back(&r);
    for (const RecordVar& r : scope.records) records.push_back(&r);
    if (records.empty()) return "";
    const RecordVar& record = *records[rng_.Below(records.size())];
    std::vector<const Field*> fields;
    for (const Field& f : types_[record.type].fields) {
      if (f.type == type) fields.push_back(&f);
    }
    if (fields.empty()) return "";
    std::string text = record.name;
    if (record.is_array) text += "(" + NumExpr(scope, 2) + ")";
    return text + "." + fields[rng_.Below(fields.size())]->name;
  }

  std::string CallArgs(const Scope& scope, const Proc& proc) {
    std::string text;
    for (size_t i = 0; i < proc.params.size(); ++i) {
      if (i > 0) text += ", ";
      text += proc.params[i].type == VarType::kString ? StrExpr(scope, 2)
                                                      : NumExpr(scope, 2);
    }
    return text;
  }

  std::string FunctionCall(const Scope& scope, VarType type) {
    std::vector<const Proc*> matches;
    for (const Proc& proc : procs_) {
      if (proc.is_function && proc.result == type) matches.push_back(&proc);
    }
    if (matches.empty()) return "";
    const Proc& proc = *matches[rng_.Below(matches.size())];
    if (proc.params.empty()) return proc.name;
    return proc.name + "(" + CallArgs(scope, proc) + ")";
  }

  std::string NumTerm(const Scope& scope, int depth) {
    std::string text;
    switch (depth >= 2 ? rng_.Below(2) : rng_.Below(12)) {
      case 0:
        return NumberLiteral();
      case 1:
        if (const Var* var = PickVar(scope, VarType::kNumber)) return var->name;
        return NumberLiteral();
      case 2:
        text = ArrayElement(scope, VarType::kNumber);
        break;
      case 3:
        text = RecordField(scope, VarType::kNumber);
        break;
      case 4: {
        static constexpr std::array<std::string_view, 8> kNumFns = {
            "ABS", "INT", "SQR", "CINT", "FIX", "SGN", "CLNG", "LOG"};
        return std::string(rng_.Pick(kNumFns)) + "(" +
               NumExpr(scope, depth + 1) + ")";
      }
      case 5: {
        static constexpr std::array<std::string_view, 3> kStrFns = {
            "LEN", "VAL", "ASC"};
        return std::string(rng_.Pick(kStrFns)) + "(" +
               StrExpr(scope, depth + 1) + ")";
      }
      case 6:
        return "INSTR(" + StrExpr(scope, depth + 1) + ", " +
               Quote(rng_.Pick(kStringLiterals)) + ")";
      case 7:
        return rng_.Chance(50) ? "INT(RND * " + NumberLiteral() + ") + 1"
                               : "TIMER";
      case 8:
        text = FunctionCall(scope, VarType::kNumber);
        break;
      case 9:
        return "(" + NumExpr(scope, depth + 1) + ")";
      default:
        if (const Var* var = PickVar(scope, VarType::kNumber)) return var->name;
        return NumberLiteral();
    }
    return text.empty() ? NumberLiteral() : text;
  }

  std::string NumExpr(const Scope& scope, int depth) {
    static constexpr std::array<std::string_view, 8> kOps = {
        " + ", " - ", " * ", " / ", " \\ ", " MOD ", " ^ ", " + "};
    std::string text = NumTerm(scope, depth);
    int64_t more = depth >= 2 ? 0 : rng_.Range(0, 2);
    for (int64_t i = 0; i < more; ++i) {
      text += std::string(rng_.Pick(kOps)) + NumTerm(scope, depth + 1);
    }
    return text;
  }

  std::string StrTerm(const Scope& scope, int depth) {
    std::string text;
    switch (depth >= 2 ? rng_.Below(2) : rng_.Below(11)) {
      case 0:
        return Quote(rng_.Pick(kStringLiterals));
      case 1:
        if (const Var* var = PickVar(scope, VarType::kString)) return var->name;
        return Quote(rng_.Pick(kStringLiterals));
      case 2:
        return "LEFT$(" + StrExpr(scope, depth + 1) + ", " +
               NumExpr(scope, depth + 1) + ")";
      case 3:
        return "MID$(" + StrExpr(scope, depth + 1) + ", " +
               NumExpr(scope, depth + 1) + ", 1)";
      case 4:
        return "UCASE$(" + StrExpr(scope, depth + 1) + ")";
      case 5:
        return "LTRIM$(STR$(" + NumExpr(scope, depth + 1) + "))";
      case 6:
        return rng_.Chance(50) ? "CHR$(" + std::to_string(rng_.Range(7, 126)) +
                                     ")"
                               : "STRING$(" + NumberLiteral() + ", \"-\")";
      case 7:
        text = ArrayElement(scope, VarType::kString);
        break;
      case 8:
        text = RecordField(scope, VarType::kString);
        break;
      case 9:
        text = FunctionCall(scope, VarType::kString);
        break;
      default:
        return rng_.Chance(50) ? "INKEY$" : "DATE$";
    }
    return text.empty() ? Quote(rng_.Pick(kStringLiterals)) : text;
  }

  std::string StrExpr(const Scope& scope, int depth) {
    std::string text = StrTerm(scope, depth);
    if (depth < 2 && rng_.Chance(25)) text += " + " + StrTerm(scope, depth + 1);
    return text;
  }

  std::string Condition(const Scope& scope) {
    static constexpr std::array<std::string_view, 6> kRelations = {
        " = ", " <> ", " < ", " > ", " <= ", " >= "};
    std::string text;
    switch (rng_.Below(6)) {
      case 0:
        text = StrExpr(scope, 1) + " = " + Quote(rng_.Pick(kStringLiterals));
        break;
      case 1:
        text = "NOT " + NumTerm(scope, 2);
        break;
      case 2:
        text = "EOF(" + std::to_string(rng_.Range(1, 3)) + ")";
        break;
      default:
        text = NumExpr(scope, 1) + std::string(rng_.Pick(kRelations)) +
               NumExpr(scope, 1);
    }
    if (rng_.Chance(20)) {
      text += rng_.Chance(50) ? " AND " : " OR ";
      text += NumTerm(scope, 1) + std::string(rng_.Pick(kRelations)) +
              NumberLiteral();
    }
    return text;
  }

  // ---- statements ------------------------------------------------------

  std::string Target(const Scope& scope, VarType type) {
    if (rng_.Chance(15)) {
      std::string element = ArrayElement(scope, type);
      if (!element.empty()) return element;
    }
    if (rng_.Chance(10)) {
      std::string field = RecordField(scope, type);
      if (!field.empty()) return field;
    }
    if (const Var* var = PickVar(scope, type)) return var->name;
    return type == VarType::kString ? "Temp$" : "Temp%";
  }

  std::string Assignment(const Scope& scope) {
    VarType type = rng_.Chance(30) ? VarType::kString : VarType::kNumber;
    std::string target = Target(scope, type);
    return target + " = " +
           (type == VarType::kString ? StrExpr(scope, 0) : NumExpr(scope, 0));
  }

  std::string PrintItem(const Scope& scope) {
    return rng_.Chance(55) ? StrExpr(scope, 1) : NumExpr(scope, 1);
  }

  std::string PrintStatement(const Scope& scope) {
    std::string text;
    switch (rng_.Below(8)) {
      case 0:
      case 1:
        text = "PRINT USING " + Quote(rng_.Pick(kUsingMasks)) + "; ";
        break;
      case 2:
        text = "PRINT #" + std::to_string(rng_.Range(1, 3)) + ", ";
        break;
      case 3:
        text = "LPRINT ";
        break;
      case 4:
        text = "PRINT TAB(" + std::to_string(rng_.Range(1, 60)) + "); ";
        break;
      default:
        text = "PRINT ";
    }
    int64_t items = rng_.Range(1, 3);
    for (int64_t i = 0; i < items; ++i) {
      if (i > 0) text += rng_.Chance(70) ? "; " : ", ";
      text += PrintItem(scope);
    }
    if (rng_.Chance(10)) text += ";";
    return text;
  }

  std::string CallStatement(const Scope& scope) {
    std::vector<const Proc*> subs;
    for (const Proc& proc : procs_) {
      if (!proc.is_function) subs.push_back(&proc);
    }
    if (subs.empty()) return Assignment(scope);
    const Proc& proc = *subs[rng_.Below(subs.size())];
    if (proc.params.empty()) return rng_.Chance(50) ? "CALL " + proc.name : proc.name;
    if (rng_.Chance(60)) return "CALL " + proc.name + "(" + CallArgs(scope, proc) + ")";
    return proc.name + " " + CallArgs(scope, proc);
  }

  std::string MiscStatement(const Scope& scope) {
    switch (rng_.Below(14)) {
      case 0:
        return "LOCATE " + std::to_string(rng_.Range(1, 25)) + ", " +
               std::to_string(rng_.Range(1, 80));
      case 1:
        return "COLOR " + std::to_string(rng_.Range(0, 15)) + ", " +
               std::to_string(rng_.Range(0, 7));
      case 2:
        return "CLS";
      case 3:
        return "BEEP";
      case 4:
        return "SLEEP " + std::to_string(rng_.Range(0, 3));
      case 5: {
        const Var* a = PickVar(scope, VarType::kNumber);
        const Var* b = PickVar(scope, VarType::kNumber);
        if (a != nullptr && b != nullptr && a != b) {
          return "SWAP " + a->name + ", " + b->name;
        }
        return "BEEP";
      }
      case 6:
        return "INPUT " + Quote(rng_.Pick(kStringLiterals)) + "; " +
               Target(scope, VarType::kString);
      case 7:
        return "LINE INPUT #" + std::to_string(rng_.Range(1, 3)) + ", " +
               Target(scope, VarType::kString);
      case 8:
        return "WRITE #" + std::to_string(rng_.Range(1, 3)) + ", " +
               PrintItem(scope) + ", " + PrintItem(scope);
      case 9:
        return "SOUND " + std::to_string(rng_.Range(37, 4000)) + ", " +
               std::to_string(rng_.Range(1, 18));
      case 10:
        return "GET #1, " + NumExpr(scope, 2) + ", " +
               (shared_.records.empty() ? "Buffer$" : shared_.records[0].name);
      case 11:
        return "PLAY \"MBT180O2L8CDEFGAB\"";
      case 12:
        return "KEY(1) ON";
      default:
        return "CLOSE #" + std::to_string(rng_.Range(1, 3));
    }
  }

  std::string Comment() {
    std::string text(rng_.Pick(kCommentTexts));
    return rng_.Chance(80) ? "' " + text : "REM " + text;
  }

  // A comment after a statement: REM needs a colon before it there.
  std::string TrailingComment() {
    std::string text(rng_.Pick(kCommentTexts));
    return rng_.Chance(85) ? "  ' " + text : ": REM " + text;
  }

  std::string SimpleStatement(Scope& scope) {
    std::string text;
    switch (PickWeighted(rng_, {34, 16, 10, 9, 8, 4, 3, 2})) {
      case 0:
        text = Assignment(scope);
        break;
      case 1:
        text = PrintStatement(scope);
        break;
      case 2:
        text = CallStatement(scope);
        break;
      case 3: {
        std::string then = rng_.Chance(50) ? Assignment(scope)
                                           : PrintStatement(scope);
        text = "IF " + Condition(scope) + " THEN " + then;
        if (rng_.Chance(25)) text += " ELSE " + Assignment(scope);
        break;
      }
      case 4:
        text = MiscStatement(scope);
        break;
      case 5:
        text = Assignment(scope) + ": " + Assignment(scope);
        break;
      case 6:
        if (scope.loops > 0) {
          text = rng_.Chance(50) ? "EXIT FOR" : "EXIT DO";
        } else if (scope.proc != nullptr) {
          text = std::string("IF ") + Condition(scope) + " THEN EXIT " +
                 (scope.proc->is_function ? "FUNCTION" : "SUB");
        } else {
          text = Assignment(scope);
        }
        break;
      default:
        text = "OPEN " + Quote(rng_.Pick(kStringLiterals)) + " FOR " +
               (rng_.Chance(50) ? "INPUT" : "OUTPUT") + " AS #" +
               std::to_string(rng_.Range(1, 3));
    }
    if (rng_.Chance(6)) text += TrailingComment();
    return text;
  }

  // Each Emit* with a budget writes exactly that many lines.
  void EmitBlock(Scope& scope, int indent, int64_t budget) {
    int64_t end = out_.count() + budget;
    while (out_.count() < end) {
      int64_t left = end - out_.count();
      size_t kind = PickWeighted(rng_, {70, 5, 3, 6, 5, 4, 3, 2});
      int64_t cap = std::max<int64_t>(3, 48 >> std::min(indent, 4));
      if (kind >= 3 && (left < 3 || indent > 6)) kind = 0;
      int64_t size = kind >= 3 ? rng_.Range(3, std::min(left, cap)) : 1;
      switch (kind) {
        case 0:
          out_.Line(indent, SimpleStatement(scope));
          break;
        case 1:
          out_.Line(indent, Comment());
          break;
        case 2:
          out_.Line(0, "");
          break;
        case 3:
          EmitIfBlock(scope, indent, size);
          break;
        case 4:
          EmitForLoop(scope, indent, size);
          break;
        case 5:
          EmitDoLoop(scope, indent, size);
          break;
        case 6:
          if (size >= 4) {
            EmitSelect(scope, indent, size);
          } else {
            EmitIfBlock(scope, indent, size);
          }
          break;
        default:
          EmitWhileLoop(scope, indent, size);
      }
    }
  }

  void EmitIfBlock(Scope& scope, int indent, int64_t budget) {
    int64_t parts = std::min<int64_t>(rng_.Range(1, 4), (budget - 1) / 2);
    std::vector<int64_t> bodies = Split(rng_, budget - 1 - parts, parts);
    bool has_else = parts > 1 && rng_.Chance(50);
    for (int64_t p = 0; p < parts; ++p) {
      if (p == 0) {
        out_.Line(indent, "IF " + Condition(scope) + " THEN");
      } else if (p == parts - 1 && has_else) {
        out_.Line(indent, "ELSE");
      } else {
        out_.Line(indent, "ELSEIF " + Condition(scope) + " THEN");
      }
      EmitBlock(scope, indent + 1, bodies[static_cast<size_t>(p)]);
    }
    out_.Line(indent, "END IF");
  }

  std::string LoopCounter(const Scope& scope) {
    static constexpr std::array<std::string_view, 6> kCounters = {
        "I%", "J%", "K%", "N%", "Row%", "Col%"};
    if (rng_.Chance(70)) return std::string(rng_.Pick(kCounters));
    if (const Var* var = PickVar(scope, VarType::kNumber)) return var->name;
    return "I%";
  }

  void EmitForLoop(Scope& scope, int indent, int64_t budget) {
    std::string counter = LoopCounter(scope);
    std::string header = "FOR " + counter + " = " +
                         (rng_.Chance(60) ? "1" : NumTerm(scope, 2)) + " TO " +
                         NumExpr(scope, 1);
    if (rng_.Chance(15)) header += " STEP " + std::to_string(rng_.Range(-2, 5) | 1);
    out_.Line(indent, header);
    ++scope.loops;
    EmitBlock(scope, indent + 1, budget - 2);
    --scope.loops;
    out_.Line(indent, rng_.Chance(80) ? "NEXT " + counter : "NEXT");
  }

  void EmitDoLoop(Scope& scope, int indent, int64_t budget) {
    bool test_at_top = rng_.Chance(50);
    std::string test = std::string(rng_.Chance(50) ? "WHILE " : "UNTIL ") +
                       Condition(scope);
    out_.Line(indent, test_at_top ? "DO " + test : "DO");
    ++scope.loops;
    EmitBlock(scope, indent + 1, budget - 2);
    --scope.loops;
    out_.Line(indent, test_at_top ? "LOOP" : "LOOP " + test);
  }

  void EmitWhileLoop(Scope& scope, int indent, int64_t budget) {
    out_.Line(indent, "WHILE " + Condition(scope));
    EmitBlock(scope, indent + 1, budget - 2);
    out_.Line(indent, "WEND");
  }

  void EmitSelect(Scope& scope, int indent, int64_t budget) {
    bool on_string = rng_.Chance(35);
    std::string subject = on_string ? "UCASE$(" + Target(scope, VarType::kString) + ")"
                                    : Target(scope, VarType::kNumber);
    out_.Line(indent, "SELECT CASE " + subject);
    int64_t cases = std::min<int64_t>(rng_.Range(2, 6), (budget - 2) / 2);
    std::vector<int64_t> bodies = Split(rng_, budget - 2 - cases, cases);
    bool has_else = cases > 1 && rng_.Chance(60);
    int64_t value = rng_.Range(0, 5);
    for (int64_t c = 0; c < cases; ++c) {
      std::string label;
      if (c == cases - 1 && has_else) {
        label = "ELSE";
      } else if (on_string) {
        label = Quote(rng_.Pick(kStringLiterals));
        if (rng_.Chance(30)) label += ", " + Quote(rng_.Pick(kStringLiterals));
      } else {
        switch (rng_.Below(4)) {
          case 0:
            label = std::to_string(value) + " TO " + std::to_string(value + 3);
            value += 4;
            break;
          case 1:
            label = "IS > " + std::to_string(value * 10);
            break;
          case 2:
            label = std::to_string(value) + ", " + std::to_string(value + 1);
            value += 2;
            break;
          default:
            label = std::to_string(value++);
        }
      }
      out_.Line(indent + 1, "CASE " + label);
      EmitBlock(scope, indent + 2, bodies[static_cast<size_t>(c)]);
    }
    out_.Line(indent, "END SELECT");
  }

  // ---- the module ------------------------------------------------------

  std::string ParamList(const Proc& proc) {
    std::string text;
    for (size_t i = 0; i < proc.params.size(); ++i) {
      if (i > 0) text += ", ";
      text += proc.params[i].name;
    }
    return text.empty() ? "" : " (" + text + ")";
  }

  void EmitHeader() {
    out_.Line(0, "' " + std::string(rng_.Pick(kNouns)) + " manager");
    out_.Line(0, "' " + std::string(rng_.Pick(kCommentTexts)));
    out_.Line(0, "REM Written for the structured compiler; needs 256K");
    out_.Line(0, "DEFINT A-Z");
    out_.Line(0, "'$DYNAMIC");
    for (const Proc& proc : procs_) {
      out_.Line(0, std::string("DECLARE ") +
                       (proc.is_function ? "FUNCTION " : "SUB ") + proc.name +
                       ParamList(proc));
    }
    out_.Line(0, "");
    out_.Line(0, "CONST TRUE = -1, FALSE = 0");
    out_.Line(0, "CONST MAXITEMS = " + std::to_string(rng_.Range(10, 500)) +
                     ", VERSION$ = \"2.1\"");
    out_.Line(0, "");
    static constexpr std::array<std::string_view, 5> kFieldTypes = {
        "INTEGER", "LONG", "SINGLE", "DOUBLE", "INTEGER"};
    for (const RecordType& type : types_) {
      out_.Line(0, "TYPE " + type.name);
      for (const Field& field : type.fields) {
        std::string decl =
            field.type == VarType::kString
                ? "STRING * " + std::to_string(rng_.Range(1, 40))
                : std::string(rng_.Pick(kFieldTypes));
        out_.Line(1, field.name + " AS " + decl);
      }
      out_.Line(0, "END TYPE");
      out_.Line(0, "");
    }
    for (const RecordVar& record : shared_.records) {
      out_.Line(0, "DIM SHARED " + record.name +
                       (record.is_array ? "(1 TO MAXITEMS)" : "") + " AS " +
                       types_[record.type].name);
    }
    for (const Array& array : shared_.arrays) {
      out_.Line(0, "DIM SHARED " + array.name +
                       (array.rank == 2 ? "(0 TO 24, 0 TO 79)" : "(1 TO MAXITEMS)"));
    }
    // The shared scalars, six to a COMMON SHARED line.
    for (size_t i = 0; i < shared_.vars.size(); i += 6) {
      std::string common = "COMMON SHARED ";
      for (size_t j = i; j < std::min(i + 6, shared_.vars.size()); ++j) {
        if (j > i) common += ", ";
        common += shared_.vars[j].name;
      }
      out_.Line(0, common);
    }
    out_.Line(0, "");
  }

  void EmitMainModule() {
    Scope scope;
    int64_t locals = rng_.Range(10, 24);
    for (int64_t i = 0; i < locals; ++i) scope.vars.push_back(TakeVar());
    out_.Line(0, "ON ERROR GOTO ErrorHandler");
    out_.Line(0, "ON KEY(1) GOSUB ShowHelp");
    out_.Line(0, "RANDOMIZE TIMER");
    out_.Line(0, "DEF FNRound# (X#) = INT(X# * 100 + .5) / 100");
    out_.Line(0, "RESTORE MenuData");
    out_.Line(0, "FOR I% = 1 TO 4: READ Item$, Code%: NEXT I%");
    int64_t remaining = lines_ - out_.count();
    int64_t body = std::clamp<int64_t>(remaining / 12, 6, 3000);
    int64_t run = 0;
    for (int64_t done = 0; done < body; done += run) {
      run = std::min<int64_t>(body - done, rng_.Range(4, 30));
      EmitBlock(scope, 0, run);
      if (rng_.Chance(40)) out_.Line(0, CallStatement(scope));
      if (rng_.Chance(20)) out_.Line(0, "GOSUB DrawBorder");
    }
    out_.Line(0, "END");
    out_.Line(0, "");
    out_.Line(0, "ErrorHandler:");
    out_.Line(1, "PRINT \"Error\"; ERR; \"at line\"; ERL");
    out_.Line(1, "IF ERR = 53 THEN RESUME NEXT ELSE RESUME 0");
    out_.Line(0, "");
    out_.Line(0, "DrawBorder:");
    out_.Line(1, "LOCATE 1, 1: PRINT STRING$(80, \"=\");");
    out_.Line(1, "RETURN");
    out_.Line(0, "ShowHelp:");
    out_.Line(1, "PRINT \"F1 = Help   ESC = Quit\"");
    out_.Line(1, "RETURN");
    out_.Line(0, "");
    out_.Line(0, "MenuData:");
    int64_t data = std::clamp<int64_t>(lines_ / 300, 2, 200);
    for (int64_t i = 0; i < data; ++i) out_.Line(0, DataLine());
    out_.Line(0, "");
  }

  std::string DataLine() {
    std::string text = "DATA ";
    int64_t items = rng_.Range(2, 8);
    for (int64_t i = 0; i < items; ++i) {
      if (i > 0) text += ", ";
      text += rng_.Chance(40) ? Quote(rng_.Pick(kStringLiterals))
                              : NumberLiteral();
    }
    return text;
  }

  void EmitProcedures() {
    for (size_t i = 0; i < procs_.size(); ++i) {
      int64_t remaining = lines_ - out_.count();
      int64_t procs_left = static_cast<int64_t>(procs_.size() - i);
      int64_t share = remaining / procs_left;
      int64_t budget = i + 1 == procs_.size()
                           ? remaining
                           : rng_.Range(share / 2, share + share / 2);
      EmitProcedure(procs_[i], std::max<int64_t>(budget, 3));
    }
  }

  void EmitProcedure(const Proc& proc, int64_t budget) {
    int64_t end = out_.count() + budget;
    Scope scope;
    scope.proc = &proc;
    int64_t locals = rng_.Range(3, 10);
    for (int64_t i = 0; i < locals; ++i) scope.vars.push_back(TakeVar());
    if (rng_.Chance(30)) {
      const Var& var = TakeVar();
      scope.arrays.push_back({var.name, var.type, 1});
    }
    if (!types_.empty() && rng_.Chance(25)) {
      scope.records.push_back({TakeBase(), rng_.Below(types_.size()), false});
    }
    std::string kind = proc.is_function ? "FUNCTION" : "SUB";
    out_.Line(0, kind + " " + proc.name + ParamList(proc) +
                     (rng_.Chance(20) ? " STATIC" : ""));
    // Lines kept back for the result assignment, END and the blank after.
    int64_t reserve = (proc.is_function ? 1 : 0) + 2;
    auto room = [&] { return end - out_.count() - reserve; };
    if (room() > 1 && rng_.Chance(60)) out_.Line(1, Comment());
    for (const Array& array : scope.arrays) {
      if (room() <= 1) break;
      out_.Line(1, "DIM " + array.name + "(1 TO " +
                       std::to_string(rng_.Range(2, 100)) + ")");
    }
    for (const RecordVar& record : scope.records) {
      if (room() <= 1) break;
      out_.Line(1, "DIM " + record.name + " AS " + types_[record.type].name);
    }
    if (room() > 0) EmitBlock(scope, 1, room());
    if (proc.is_function) {
      out_.Line(1, proc.name + " = " +
                       (proc.result == VarType::kString ? StrExpr(scope, 0)
                                                        : NumExpr(scope, 0)));
    }
    out_.Line(0, "END " + kind);
    if (out_.count() < end) out_.Line(0, "");
  }

  Rng rng_;
  int64_t lines_;
  Vocabulary vocab_;
  size_t next_var_ = 0;
  std::vector<Proc> procs_;
  std::vector<RecordType> types_;
  Scope shared_;
  Writer out_;
};

// A program in the numbered dialect: lines 10, 20, 30 ... with GOTO, GOSUB,
// ON ... GOTO and IF ... THEN n ELSE m between them.
class NumberedProgram {
 public:
  NumberedProgram(uint64_t seed, int64_t lines) : rng_(seed), lines_(lines) {
    BuildNames();
  }

  std::string Build() {
    Plan();
    for (int64_t i = 1; i <= lines_; ++i) {
      out_.Line(0, std::to_string(Number(i)) + " " + Statement(i));
    }
    return out_.Finish(lines_);
  }

 private:
  // A run of lines. The layout is the classic one for speed: a jump over
  // the subroutines at the top, the subroutines, the DATA, then the main
  // program, so that GOSUB targets lie behind their callers and the labels
  // reach the symbol table in ascending order.
  enum class Part { kHeader, kSubroutine, kData, kMain };
  struct Section {
    int64_t first = 0;
    int64_t last = 0;
    Part part = Part::kSubroutine;
  };

  static int64_t Number(int64_t index) { return index * 10; }

  void BuildNames() {
    static constexpr std::array<std::string_view, 4> kSuffixes = {"", "$", "%",
                                                                  "!"};
    for (char c = 'A'; c <= 'Z'; ++c) {
      const std::string letter(1, c);
      for (std::string_view suffix : kSuffixes) {
        names_.push_back(letter);
        names_.back().append(suffix);
      }
      for (char d = '0'; d <= '9'; d += 3) {
        names_.push_back(letter);
        names_.back().push_back(d);
        names_.push_back(names_.back());
        names_.back().push_back('$');
      }
    }
    static constexpr std::array<std::string_view, 24> kWords = {
        "TOTAL", "COUNT", "SCORE", "NM$",   "ANS$",  "LIVES", "SPEED", "TRIES",
        "MONEY", "BET",   "HI",    "LO",    "GUESS", "ROW",   "COL",   "DX",
        "DY",    "PX",    "PY",    "T$",    "L$",    "W$",    "CH$",   "MSG$"};
    for (std::string_view word : kWords) names_.emplace_back(word);
    names_.erase(std::remove_if(names_.begin(), names_.end(),
                                [](const std::string& n) { return IsReserved(n); }),
                 names_.end());
  }

  void Plan() {
    int64_t header = std::min<int64_t>(2, lines_);
    int64_t rest = lines_ - header;
    int64_t data_lines = std::min(rest, std::clamp<int64_t>(lines_ / 40, 1, 500));
    int64_t main_lines =
        std::min(rest - data_lines, std::clamp<int64_t>(lines_ / 10, 1, 2000));
    sections_.push_back({1, header, Part::kHeader});
    int64_t first = header + 1;
    int64_t code_end = lines_ - data_lines - main_lines;
    while (first <= code_end) {
      int64_t last = std::min(code_end, first + rng_.Range(6, 40) - 1);
      sections_.push_back({first, last, Part::kSubroutine});
      subroutines_.push_back(first);
      first = last + 1;
    }
    if (data_lines > 0) {
      data_start_ = first;
      sections_.push_back({first, first + data_lines - 1, Part::kData});
      first += data_lines;
    }
    if (main_lines > 0) {
      main_start_ = first;
      sections_.push_back({first, lines_, Part::kMain});
    }
  }

  const Section& SectionOf(int64_t index) const {
    auto after = std::upper_bound(
        sections_.begin(), sections_.end(), index,
        [](int64_t i, const Section& section) { return i < section.first; });
    return *(after - 1);
  }

  // A line of the same section, more often backwards than a little forwards.
  int64_t Jump(const Section& section, int64_t index) {
    if (rng_.Chance(70) || index == section.last) {
      return rng_.Range(section.first, index);
    }
    return rng_.Range(index + 1, std::min(section.last, index + 12));
  }

  // The first line of a subroutine before `section`, or 0 when there is none.
  int64_t SubroutineBefore(const Section& section) {
    auto end = std::lower_bound(subroutines_.begin(), subroutines_.end(),
                                section.first);
    size_t count = static_cast<size_t>(end - subroutines_.begin());
    if (count == 0) return 0;
    // Callers mostly use the nearby helpers, sometimes the old ones.
    if (rng_.Chance(60)) {
      return subroutines_[count - 1 - rng_.Below(std::min<size_t>(count, 8))];
    }
    return subroutines_[rng_.Below(count)];
  }

  std::string Name() {
    // The first names are used far more often than the rest.
    size_t limit = rng_.Chance(70) ? std::min<size_t>(names_.size(), 20)
                                   : names_.size();
    return names_[rng_.Below(limit)];
  }

  std::string NumName() {
    for (;;) {
      std::string name = Name();
      if (name.back() != '$') return name;
    }
  }

  std::string StrName() {
    for (;;) {
      std::string name = Name();
      if (name.back() == '$') return name;
    }
  }

  std::string NumExpr() {
    static constexpr std::array<std::string_view, 5> kOps = {" + ", " - ", " * ",
                                                             " / ", " + "};
    std::string text = rng_.Chance(50) ? NumName()
                                       : std::to_string(rng_.Range(0, 100));
    if (rng_.Chance(50)) {
      text += std::string(rng_.Pick(kOps)) +
              (rng_.Chance(50) ? NumName() : std::to_string(rng_.Range(1, 20)));
    }
    if (rng_.Chance(10)) text = "INT(RND(1) * " + text + ")";
    return text;
  }

  std::string Condition() {
    static constexpr std::array<std::string_view, 4> kRelations = {
        " = ", " < ", " > ", " <> "};
    if (rng_.Chance(25)) {
      return StrName() + " = " + Quote(rng_.Pick(kStringLiterals));
    }
    return NumName() + std::string(rng_.Pick(kRelations)) + NumExpr();
  }

  std::string Ref(int64_t index) { return std::to_string(Number(index)); }

  std::string Statement(int64_t index) {
    const Section& section = SectionOf(index);
    switch (section.part) {
      case Part::kHeader:
        if (index == 1) return "REM *** " + std::string(rng_.Pick(kNouns)) + " ***";
        return main_start_ > 0 ? "GOTO " + Ref(main_start_) : "CLS";
      case Part::kData:
        return DataStatement(index);
      case Part::kSubroutine:
        if (index == section.first) {
          return "REM --- " + std::string(rng_.Pick(kCommentTexts));
        }
        if (index == section.last) return CloseLoops("RETURN");
        break;
      case Part::kMain:
        if (index == section.last) return CloseLoops("END");
        if (index == section.first) {
          std::string text = "CLS";
          if (int64_t handler = SubroutineBefore(section)) {
            text += ": ON ERROR GOTO " + Ref(handler);
          }
          if (data_start_ > 0) text += ": RESTORE " + Ref(data_start_);
          return text;
        }
        if (rng_.Chance(35)) {
          if (int64_t target = SubroutineBefore(section)) {
            return "GOSUB " + Ref(target);
          }
        }
        break;
    }
    return Body(section, index);
  }

  // An ordinary line of a subroutine or of the main program.
  std::string Body(const Section& section, int64_t index) {
    if (!open_loops_.empty() && rng_.Chance(15)) {
      std::string text = "NEXT " + open_loops_.back();
      open_loops_.pop_back();
      return text;
    }
    switch (PickWeighted(rng_, {26, 14, 10, 5, 5, 3, 2, 8, 4, 5, 3, 5, 4, 2})) {
      case 0:
        return (rng_.Chance(20) ? "LET " : "") + NumName() + " = " + NumExpr();
      case 1:
        return "PRINT " + Quote(rng_.Pick(kStringLiterals)) + "; " + Name();
      case 2: {
        std::string text = "IF " + Condition() + " THEN " + Ref(Jump(section, index));
        if (rng_.Chance(40)) text += " ELSE " + Ref(Jump(section, index));
        return text;
      }
      case 3:
        return "GOTO " + Ref(Jump(section, index));
      case 4:
        if (int64_t target = SubroutineBefore(section)) {
          return "GOSUB " + Ref(target);
        }
        return "RETURN";
      case 5: {
        std::string text = "ON " + NumName() + " GOTO ";
        int64_t targets = rng_.Range(2, 5);
        for (int64_t t = 0; t < targets; ++t) {
          if (t > 0) text += ", ";
          text += Ref(Jump(section, index));
        }
        return text;
      }
      case 6: {
        if (SubroutineBefore(section) == 0) return "RESUME NEXT";
        std::string text = "ON " + NumName() + " GOSUB ";
        int64_t targets = rng_.Range(2, 4);
        for (int64_t t = 0; t < targets; ++t) {
          if (t > 0) text += ", ";
          text += Ref(SubroutineBefore(section));
        }
        return text;
      }
      case 7:
        return rng_.Chance(70) ? "REM " + std::string(rng_.Pick(kCommentTexts))
                               : "' " + std::string(rng_.Pick(kCommentTexts));
      case 8:
        return "INPUT " + Quote(rng_.Pick(kStringLiterals)) + "; " + Name();
      case 9: {
        if (open_loops_.size() >= 3) return "NEXT " + PopLoop();
        std::string counter(1, static_cast<char>('I' + open_loops_.size()));
        open_loops_.push_back(counter);
        return "FOR " + counter + " = 1 TO " + NumExpr();
      }
      case 10:
        return "READ " + NumName() + ", " + StrName();
      case 11:
        return NumName() + " = " + NumExpr() + ": " + StrName() + " = " +
               Quote(rng_.Pick(kStringLiterals)) + ": GOTO " +
               Ref(Jump(section, index));
      case 12: {
        std::string text = "IF " + Condition() + " THEN PRINT " +
                           Quote(rng_.Pick(kStringLiterals));
        if (int64_t target = SubroutineBefore(section)) {
          return text + ": GOSUB " + Ref(target);
        }
        return text + ": RESUME " + Ref(Jump(section, index));
      }
      default: {
        static constexpr std::array<std::string_view, 6> kMisc = {
            "CLS", "BEEP", "COLOR 14, 1", "LOCATE 12, 30",
            "PRINT USING \"###.##\"; TOTAL", "PRINT #1, NM$; \",\"; SCORE"};
        return std::string(rng_.Pick(kMisc));
      }
    }
  }

  std::string PopLoop() {
    std::string counter = open_loops_.back();
    open_loops_.pop_back();
    return counter;
  }

  // The last line of a section closes its open loops before `final`.
  std::string CloseLoops(std::string_view final) {
    std::string text;
    while (!open_loops_.empty()) text += "NEXT " + PopLoop() + ": ";
    return text + std::string(final);
  }

  std::string DataStatement(int64_t index) {
    if (index == data_start_) return "REM --- data";
    std::string text = "DATA ";
    int64_t items = rng_.Range(3, 10);
    for (int64_t i = 0; i < items; ++i) {
      if (i > 0) text += ", ";
      text += rng_.Chance(30) ? Quote(rng_.Pick(kStringLiterals))
                              : std::to_string(rng_.Range(0, 999));
    }
    return text;
  }

  Rng rng_;
  int64_t lines_;
  std::vector<std::string> names_;
  std::vector<Section> sections_;
  std::vector<int64_t> subroutines_;
  int64_t data_start_ = 0;
  int64_t main_start_ = 0;
  std::vector<std::string> open_loops_;
  Writer out_;
};

// Repeats `unit` to exactly `bytes` bytes and ends the line.
std::string RepeatLine(std::string_view unit, int64_t bytes) {
  std::string line;
  line.reserve(static_cast<size_t>(bytes) + 1);
  while (static_cast<int64_t>(line.size()) < bytes) line.append(unit);
  line.resize(static_cast<size_t>(bytes));
  line.push_back('\n');
  return line;
}

// One word of `bytes` letters and digits, starting with a letter.
std::string WordLine(uint64_t seed, int64_t bytes) {
  static constexpr std::string_view kChars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  Rng rng(seed);
  std::string line;
  line.reserve(static_cast<size_t>(bytes) + 1);
  for (int64_t i = 0; i < bytes; ++i) {
    line.push_back(i == 0 ? kChars[rng.Below(26)]
                          : kChars[rng.Below(kChars.size())]);
  }
  line.push_back('\n');
  return line;
}

}  // namespace

std::string_view StyleName(Style style) {
  switch (style) {
    case Style::kStructured:
      return "structured";
    case Style::kNumbered:
      return "numbered";
    case Style::kHeads:
      return "heads";
    case Style::kNoDelim:
      return "nodelim";
    case Style::kNoDelimWords:
      return "nodelim-words";
  }
  return "";
}

bool ParseStyle(std::string_view name, Style* style) {
  for (Style s : {Style::kStructured, Style::kNumbered, Style::kHeads,
                  Style::kNoDelim, Style::kNoDelimWords}) {
    if (StyleName(s) == name) {
      *style = s;
      return true;
    }
  }
  return false;
}

bool IsSizedByLines(Style style) {
  return style == Style::kStructured || style == Style::kNumbered;
}

std::string Generate(const GenerateOptions& options) {
  switch (options.style) {
    case Style::kStructured:
      return StructuredProgram(options.seed, options.lines).Build();
    case Style::kNumbered:
      return NumberedProgram(options.seed, options.lines).Build();
    case Style::kHeads:
      return RepeatLine("END ", options.bytes);
    case Style::kNoDelim:
      return WordLine(options.seed, options.bytes);
    case Style::kNoDelimWords:
      return RepeatLine("A+", options.bytes);
  }
  return "";
}

}  // namespace srcmap::bench
