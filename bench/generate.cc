/*
 * Generates BASIC source text of a requested style and size, the same for the same options, as
 * input for timing runs. Generate picks the maker by style name: Structured and Numbered build
 * programs of an exact line count, while OneLine builds a single line of an exact byte count. The
 * two program makers draw weighted templates, Slots fills the placeholders through callbacks that
 * each maker sets first, and Lines counts the result and trims it to size. Randomness comes from
 * the one seeded Rng inside Slots, so adding, dropping or reordering a draw changes the text that
 * follows it.
 */
#include "bench/generate.h"

#include <algorithm>
#include <functional>
#include <span>
#include <utility>

#include "scan/keywords.h"

namespace srcmap::bench {
namespace {

// srcmap's own keyword list, one entry each.
std::span<const std::string_view> Keywords() { return KeywordList; }

// Raises ASCII letters to upper case before the search, so "Count" and "COUNT" get the same
// answer.
bool IsKeyword(std::string_view word) {
  std::string upper(word);
  for (char& c : upper)
    c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  std::span<const std::string_view> list = Keywords();
  return std::find(list.begin(), list.end(), upper) != list.end();
}

// The parts are views into `text`, which must outlive them; the callers pass literals. Empty parts
// are kept: "Y||Z" gives "Y", "" and "Z", which is how an empty string gets into kStrings.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (size_t at; (at = text.find(separator)) != std::string_view::npos;) {
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  parts.push_back(text);
  return parts;
}

// splitmix64: small, and the same sequence on every machine.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  // Gives 0 to n - 1; n must not be 0. Each call moves the state on by one step, whatever n is.
  uint64_t Below(uint64_t n) {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return (z ^ (z >> 31)) % n;
  }
  // Both ends are included: Range(1, 100) adds 0 to 99 to 1. hi must not be below lo.
  int64_t Range(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(Below(static_cast<uint64_t>(hi - lo + 1)));
  }
  // Chance(30) is true for the draws 0 to 29; 0 is never true and 100 always.
  bool Chance(int percent) {
    return Below(100) < static_cast<uint64_t>(percent);
  }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    // The list must not be empty. An entry that is listed twice is drawn twice as often, like the
    // 1 in kNumbers.
    return items[Below(items.size())];
  }

 private:
  uint64_t state_;
};

// The pieces are joined by the compiler, so each but the last must end in a space, or two words
// would fuse into one. The last has none, as that would add an empty name.
const std::vector<std::string_view> kStems = Split(
    "Total Count Index Row Col Item Price Qty Amount Balance Rate Tax Score "
    "Level Player Enemy Speed Delay Cursor Menu Choice Record Offset Length "
    "Height Size Flag Code Value Sum Average Limit Start Finish Ptr Head Tail "
    "Node Entry Buffer Path Dir Title Label Text Word Char Token Column Page "
    "Field Month Year Day Hour Minute Salary Wage Hours Employee Customer "
    "Account Invoice Order Stock Part Vendor Ship Bullet Wall Door Room Maze "
    "Tile Sprite Note Tempo Volume Shade Pixel Angle Radius Area Distance "
    "Vector Matrix Grid Cell Board Piece Move Turn Round Game Hand Card Deck "
    "Suit Bet Pot Baud Modem Printer Report Header Footer Margin Retry Status "
    "Mode State Result Answer Guess Target Counter Clock Alarm Delta Scale "
    "Factor Ratio Percent Weight Mass Force Energy Temp Pressure Lives Bonus",
    ' ');
// Structured puts each of these in front of each stem, after first using the stems alone.
const std::vector<std::string_view> kPrefixes = Split(
    "Max Min Cur Old New Num Last First Next Prev Tmp Top Left Right Bottom "
    "Is Has Orig Dest Src Work Main In Out Hi Lo Avg Org",
    ' ');
const std::vector<std::string_view> kVerbs = Split(
    "Draw Load Save Show Init Calc Update Check Parse Sort Find Add Delete "
    "Edit Reset Build Format Convert Compute Validate Display Ask Choose "
    "Scroll Fill Copy Merge Split Insert Remove Handle Process Scan Test",
    ' ');
// String literals and comments hold keywords and numbers that must not count.
const std::vector<std::string_view> kStrings = Split(
    "Press any key to continue|GOTO 100 is not allowed here|END IF|Total: |"
    "Enter your name: |Error 53: File not found|SELECT CASE|ON ERROR GOTO 0|"
    "Page |REM this is not a comment|' not a comment either|"
    "C:\\DATA\\SCORES.DAT|PRINT USING|Loading...|FOR I = 1 TO 10|x = 5: y = 6|"
    "Y||  |Game over! Play again (Y/N)?|DATA 1, 2, 3|PRINT #1, GOSUB 500|"
    "###.##|$$###.##",
    '|');
// Split at '|' because the texts themselves contain spaces.
const std::vector<std::string_view> kComments = Split(
    "Reset the counters|GOTO 100 would be faster but is not allowed|"
    "Check for the END of the file|Draw the border: 80 columns by 25 rows|"
    "TODO: handle error 53|Loop until the user presses ESC (27)|"
    "IF the file is empty THEN say so|Called from the main menu only|"
    "Fix: off by one when Count% = 0|This used to be a GOSUB 1000|"
    "Records are 128 bytes long|See the DATA lines at the end",
    '|');
const std::vector<std::string_view> kNumbers = Split(
    "0 1 1 2 3 5 7 10 12 16 25 40 64 80 99 100 255 1000 32767 2.5 .5 1.5E+3 "
    "&H7FFF 3.14159 -1",
    ' ');
// One statement, one line unless it holds "\n". Slots: {n} a numeric name,
// {s} a string name, {p} a procedure, {l} a label, {#} a number, {q} a
// string literal, {c} a comment text.
struct Template {
  // Relative to the sum of the table, so adding a template makes every other one a little rarer.
  int weight;
  std::string_view text;
};

// clang-format off
const std::vector<Template> kStructured = {
    {8, "{n} = {n} + {n} * {#} - {n}"}, {5, "{s} = {q} + LTRIM$(STR$({n})) + {s}"},
    {4, "{n}({n}, {#}) = {n}({n}) * {#} - {n} / ({n} + {#})"},
    {4, "PRINT {q}; {n}; TAB({#}); {s}; {q}"}, {2, "PRINT USING {q}; {n}; {n}"},
    {4, "CALL {p}({n}, {s}, {#}, {n})"}, {2, "{p} {n}, {#}, {s}"},
    {2, "{n} = {n} MOD {#}  ' {c}"},
    {3, "IF {n} > {#} AND {s} <> {q} THEN\n\t{n} = {n} - {#}\nELSE\n"
        "\t{s} = LEFT$({s}, {#}) + {q}\nEND IF"},
    {3, "IF {n} = {#} OR {n} < {n} THEN {n} = {#}: {s} = {q}"},
    {2, "FOR {n} = 1 TO {n} STEP {#}\n\t{n}({n}) = {n} + {n} * {#}\nNEXT {n}"},
    {2, "DO WHILE {n} < {#} AND NOT EOF(1)\n"
        "\t{n} = {n} + 1: {s} = INPUT$(1, #1)\nLOOP"},
    {1, "SELECT CASE {n}\n\tCASE {#}, {#}\n\t\t{s} = {q}\n"
        "\tCASE ELSE\n\t\t{p} {n}\nEND SELECT"},
    {3, "' {c}"}, {1, "REM {c}"}, {1, "LINE INPUT #1, {s}"}, {1, "{l}:"},
    {1, "OPEN {q} FOR INPUT AS #1 LEN = {#}"}, {1, "ON ERROR GOTO {l}"},
    {1, "RESUME {l}"}, {2, "{s} = MID$({s}, {n}, {#}) + CHR$({#}) + UCASE$({s})"},
    {1, "WHILE INSTR({s}, {q}) = 0: {n} = {n} + 1: WEND"}, {2, ""},
    {1, "DATA {#}, {#}, {q}, {#}, {q}"}, {1, "LOCATE {#}, {#}: COLOR {#}, 1: PRINT {s};"},
};

// No template here contains a line break: Numbered puts one label in front of each, and a second
// line would have none.
const std::vector<Template> kNumbered = {
    {8, "{n} = {n} + {#}"}, {5, "PRINT {q}; {n}"}, {4, "IF {n} > {#} THEN {l}"},
    {3, "IF {s} = {q} THEN {l} ELSE {l}"}, {3, "GOTO {l}"}, {4, "GOSUB {l}"},
    {2, "ON {n} GOTO {l}, {l}, {l}"}, {1, "ON {n} GOSUB {l}, {l}"}, {3, "REM {c}"},
    {3, "INPUT {q}; {s}"}, {2, "FOR I = 1 TO {#}: {n}(I) = {n}: NEXT I"},
    {2, "READ {n}, {s}"}, {2, "{n} = {#}: {s} = {q}: GOTO {l}"}, {2, "RETURN"},
    {2, "IF {n} < {#} THEN PRINT {q}: GOSUB {l}"}, {1, "DATA {#}, {#}, {q}"},
    {1, "CLS: RESUME {l}"}, {1, "ON ERROR GOTO {l}"},
};
// clang-format on

const Template& PickTemplate(Rng& rng, const std::vector<Template>& table) {
  int total = 0;
  for (const Template& t : table) total += t.weight;
  // Walks the table, taking off weights until the roll drops below zero. With weights 8, 5, 4, a
  // roll of 9 becomes 1 and then -4, which picks the second. The roll is below the total, so the
  // loop finds an entry.
  int roll = static_cast<int>(rng.Below(static_cast<uint64_t>(total)));
  for (const Template& t : table) {
    if ((roll -= t.weight) < 0) return t;
  }
  return table.back();
}

// Fills the slots of templates; the program decides what a name or a label is.
struct Slots {
  explicit Slots(uint64_t seed) : rng(seed) {}
  Rng rng;
  // Each must be set before a template with its slot is expanded, as calling an empty
  // std::function throws. The makers' callbacks use this object's `rng` by reference, so it must
  // stay in place.
  std::function<std::string()> num, str, proc, label;

  // Appends `text` with its slots filled, each line after the first indented
  // by `indent` tabs; returns the number of line ends it wrote.
  int Expand(std::string_view text, int indent, std::string& out) {
    int ends = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        out.push_back('\n');
        // The indent comes on top of tabs that the template itself holds after the break, so
        // nested lines stay one level deeper.
        out.append(static_cast<size_t>(indent), '\t');
        ++ends;
      } else if (text[i] == '{' && i + 2 < text.size()) {
        // Slot text is added as it is and not searched for slots again. The step of 2 lands on the
        // closing brace, which the loop then passes.
        out += Slot(text[i + 1]);
        i += 2;
      } else {
        out.push_back(text[i]);
      }
    }
    return ends;
  }

  std::string Slot(char kind) {
    if (kind == 'n') return num();
    if (kind == 's') return str();
    if (kind == 'p') return proc();
    if (kind == 'l') return label();
    if (kind == '#') return std::string(rng.Pick(kNumbers));
    if (kind == 'q')
      return std::string(1, '"').append(rng.Pick(kStrings)) + '"';
    // Any kind not matched above, {c} among them, becomes a comment text.
    return std::string(rng.Pick(kComments));
  }
};

// Collects whole lines and cuts or pads the text to the line count asked for.
struct Lines {
  std::string text;
  // Always the number of line ends in `text`; Finish relies on this.
  int64_t count = 0;
  void Add(Slots& slots, std::string_view tmpl, int indent) {
    text.append(static_cast<size_t>(indent), '\t');
    // Expand counts the breaks inside the template and the 1 is for the line end added below: the
    // IF/ELSE block has four breaks and counts as 5 lines.
    count += slots.Expand(tmpl, indent, text) + 1;
    text.push_back('\n');
  }
  std::string Finish(int64_t lines) {
    // Pads with comment lines when the text is short. After that at least `lines` line ends exist,
    // so the search below cannot miss; it stops just past the last one wanted, and 0 lines give an
    // empty text.
    for (; count < lines; ++count) text += "' ---\n";
    size_t end = 0;
    for (int64_t i = 0; i < lines; ++i) end = text.find('\n', end) + 1;
    text.resize(end);
    // Moves the text out, so Finish can be called only once on an object.
    return std::move(text);
  }
};

// SUBs of about 40 lines, each with its own dozen names beside the globals.
std::string Structured(uint64_t seed, int64_t lines) {
  Slots slots(seed);
  Rng& rng = slots.rng;
  std::vector<std::string> bases;  // the names, each with one fixed spelling
  std::vector<char> suffixes;
  for (size_t p = 0; p <= kPrefixes.size(); ++p) {
    for (std::string_view stem : kStems) {
      std::string base =
          (p == 0 ? "" : std::string(kPrefixes[p - 1])) + std::string(stem);
      // Drops about 30 in 100 names at random, so the set varies with the seed. A base is also
      // refused if it is a keyword with "$" added, because slots.str adds exactly that.
      if (rng.Chance(30) || IsKeyword(base) || IsKeyword(base + "$")) continue;
      // Of 100 rolls, 0 to 14 give upper case, 15 to 24 lower case, 25 to 29 a digit from 1 to 4
      // at the end, and the rest leave the name alone: MAXTOTAL, maxtotal, MaxTotal3, MaxTotal.
      int style = static_cast<int>(rng.Below(100));
      for (char& c : base) {
        if (style < 15 && c >= 'a') c = static_cast<char>(c - 32);
        if (style >= 15 && style < 25 && c < 'a') c = static_cast<char>(c + 32);
      }
      if (style >= 25 && style < 30)
        base += static_cast<char>('1' + rng.Below(4));
      bases.push_back(base);
      // Added for every base, so `suffixes` stays parallel to `bases`. Two of the seven characters
      // are spaces, meaning no suffix, and two are '%', which makes that the most common one.
      suffixes.push_back("  %%&!#"[rng.Below(7)]);
    }
  }
  std::vector<std::string> procs;
  for (std::string_view verb : kVerbs) {
    for (std::string_view noun : kStems)
      procs.push_back(std::string(verb) + std::string(noun));
  }
  // A Fisher-Yates shuffle: the first proc_count entries are then a random choice without repeats.
  for (size_t i = procs.size(); i > 1; --i)
    std::swap(procs[i - 1], procs[rng.Below(i)]);
  // One procedure per 40 lines: 32767 lines give 819, and 60 lines give 1. The lower bound keeps
  // the division and the draws below away from zero.
  const size_t proc_count =
      std::clamp<size_t>(static_cast<size_t>(lines / 40), 1, procs.size());
  size_t scope = 0;              // the first of the current procedure's names
  auto name = [&]() -> size_t {  // a global or one of the procedure's own
    // One draw in four takes one of the first 16 names, shared by all. The others come from a
    // window of 12 that starts at 16 + scope: 16 to 27 for the main module, 28 to 39 for the first
    // SUB. The modulo wraps it around at the end.
    return rng.Chance(25) ? rng.Below(16)
                          : 16 + (scope + rng.Below(12)) % (bases.size() - 16);
  };
  slots.num = [&] {
    // Drawn once, so that base and suffix belong to the same name.
    size_t i = name();
    return suffixes[i] == ' ' ? bases[i] : bases[i] + suffixes[i];
  };
  // The "$" takes the place of the base's own suffix, so one base can occur both as a number and
  // as a string.
  slots.str = [&] { return bases[name()] + "$"; };
  slots.proc = [&] { return procs[rng.Below(proc_count)]; };
  const std::vector<std::string_view> handlers =
      Split("ErrorHandler Retry", ' ');
  slots.label = [&] { return std::string(rng.Pick(handlers)); };

  Lines out;
  out.Add(slots, "' {c}", 0);
  out.Add(slots, "DEFINT A-Z", 0);
  out.Add(slots, "'$DYNAMIC", 0);
  for (size_t p = 0; p < proc_count; ++p) {
    // Slots draws calls from the same first proc_count names, so every procedure called is
    // declared here.
    out.Add(slots, "DECLARE SUB " + procs[p] + " ({n}, {s})", 0);
  }
  // The main module, then the SUBs; each part takes its share of what is left.
  for (size_t p = 0; p <= proc_count; ++p) {
    const bool main_module = p == 0;
    if (!main_module)
      out.Add(slots, "SUB " + procs[p - 1] + " ({n}, {s}) STATIC", 0);
    // Shares out what is left among the parts still to come, so a part that runs over is made up
    // for by the later ones. For 60 lines the four header lines leave 56, or 28 each for the main
    // module and the one SUB.
    const int64_t share =
        (lines - out.count) / static_cast<int64_t>(proc_count + 1 - p);
    // Stops two lines early to leave room for END SUB and for a template of several lines that
    // overshoots; Finish corrects the rest.
    for (int64_t end = out.count + share - 2; out.count < end;) {
      out.Add(slots, PickTemplate(rng, kStructured).text, main_module ? 0 : 1);
    }
    if (!main_module) out.Add(slots, "END SUB", 0);
    scope += 12;
  }
  return out.Finish(lines);
}

// Line i carries the label 10 * i, except every twentieth line, a comment
// without a label. Jumps go back to a labelled line, or to the line itself.
// Those unlabelled lines leave room in a table sized by the line count for
// the names, which are drawn from as many as there are such lines.
std::string Numbered(uint64_t seed, int64_t lines) {
  Slots slots(seed);
  Rng& rng = slots.rng;
  std::vector<std::string> pool;  // numeric and string names, alternating
  for (char c = 'A'; c <= 'Z'; ++c) {
    // Numeric and string forms alternate, so even positions in the pool are numeric and odd ones
    // are strings. num and str depend on this, and so must the order of the words added below.
    for (std::string_view form : {"", "$", "%", "1$", "1", "2$", "!", "3$"}) {
      pool.emplace_back(1, c);
      pool.back() += form;
    }
  }
  for (std::string_view word :
       Split("TOTAL NM$ SCORE ANS$ LIVES MSG$ TRIES W$", ' ')) {
    pool.emplace_back(word);
  }
  // One name per unlabelled line, rounded up: 2000 lines give 100. For 32767 lines the quotient is
  // 1639, and the pool's 216 names are the limit.
  const size_t cap =
      std::min<size_t>(pool.size(), static_cast<size_t>((lines + 19) / 20));
  // The first twenty names are used most. With a single name it serves both.
  auto limit = [&] { return rng.Chance(70) ? std::min<size_t>(cap, 20) : cap; };
  // Declared outside the loop because slots.label reads it; the loop must use this variable and
  // not one of its own.
  int64_t line = 0;
  // With a limit of 20 this draws 0 to 9 and doubles it, giving the even positions 0 to 18; str
  // takes the odd ones from 1 to 19.
  slots.num = [&] { return pool[2 * rng.Below((limit() + 1) / 2)]; };
  slots.str = [&] {
    size_t odd = limit() / 2;
    return pool[odd == 0 ? 0 : 2 * rng.Below(odd) + 1];
  };
  slots.proc = slots.num;
  slots.label = [&] {
    int64_t target = rng.Chance(70)
                         ? rng.Range(std::max<int64_t>(2, line - 40), line)
                         : rng.Range(2, line);
    if (target % 20 == 1) ++target;
    return std::to_string(10 * target);
  };
  Lines out;
  for (line = 1; line <= lines; ++line) {
    if (line % 20 == 1) {
      out.Add(slots, "' {c}", 0);
    } else {
      std::string text = std::to_string(10 * line);
      text += ' ';
      text += PickTemplate(rng, kNumbered).text;
      out.Add(slots, text, 0);
    }
  }
  return out.Finish(lines);
}

// A one-line style: `prefix`, then `unit` (or what `piece` makes) repeated,
// cut to leave room for `suffix`.
struct LineStyle {
  std::string_view name, prefix, unit, suffix;
  // When set, it is called for every piece and `unit` is ignored. When null, `unit` must not be
  // empty, or OneLine would never fill its line.
  std::string (*piece)(Slots&);
};

const LineStyle kLineStyles[] = {
    {"heads", "", "END ", "", nullptr},
    {"nodelim", "A", "", "",
     [](Slots& s) {  // one word: it starts with a letter
       return std::string(
           1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[s.rng.Below(36)]);
     }},
    {"nodelim-words", "", "A+", "", nullptr},
    {"string", "PRINT \"", "Press any key ", "\"", nullptr},
    {"comment", "' ", "GOTO 100 at the END of the file ", "", nullptr},
    {"labels", "ON X GOTO ", "100, ", "", nullptr},
    {"numbers", "X = ", "12 + ", "", nullptr},
    {"tabs", "", "X\t", "", nullptr},
    {"keywords", "", "", "",
     [](Slots& s) {  // every keyword but those that end the scan
       std::string_view word = Keywords()[s.rng.Below(Keywords().size())];
       return word == "REM" || word == "DATA" ? std::string("IF ")
                                              : std::string(word) + " ";
     }},
    {"statements", "", "", "",
     [](Slots& s) {  // numbered statements but REM and DATA
       std::string_view tmpl;
       // Only the template is tested, before its slots are filled, so string literals that contain
       // REM or DATA can still occur inside their quotes.
       do {
         tmpl = PickTemplate(s.rng, kNumbered).text;
       } while (tmpl.find("REM") != tmpl.npos ||
                tmpl.find("DATA") != tmpl.npos);
       std::string text;
       s.Expand(tmpl, 0, text);
       return text + ": ";
     }},
};

std::string OneLine(const LineStyle& style, uint64_t seed, int64_t bytes) {
  Slots slots(seed);
  slots.num = [] { return std::string("X"); };
  slots.str = [] { return std::string("A$"); };
  slots.proc = slots.num;
  slots.label = [&] { return std::to_string(10 * slots.rng.Range(1, 100)); };
  const size_t size = static_cast<size_t>(bytes);
  // Room for everything but the suffix. The min keeps the unsigned subtraction from wrapping when
  // the size is smaller than the suffix.
  const size_t body = size - std::min(size, style.suffix.size());
  std::string line(style.prefix);
  // The spare 64 bytes are for the last piece, which may run past the end before it is cut, and
  // for the line end.
  line.reserve(size + 64);
  while (line.size() < body) {
    line += style.piece ? style.piece(slots) : std::string(style.unit);
  }
  line.resize(body);
  line += style.suffix;
  // Changes something only when the size is too small for the suffix. The line end comes on top,
  // so the text is `bytes` + 1 long.
  line.resize(size);
  line.push_back('\n');
  return line;
}

}  // namespace

std::vector<std::string_view> StyleNames() {
  // These three are not in kLineStyles; IsSizedByLines and Generate name them again, so a new
  // style sized by lines belongs in all three places.
  std::vector<std::string_view> names = {"structured", "numbered", "one-name"};
  for (const LineStyle& style : kLineStyles) names.push_back(style.name);
  return names;
}

bool IsStyle(std::string_view style) {
  std::vector<std::string_view> names = StyleNames();
  return std::find(names.begin(), names.end(), style) != names.end();
}

bool IsSizedByLines(std::string_view style) {
  return style == "structured" || style == "numbered" || style == "one-name";
}

std::string Generate(const GenerateOptions& options) {
  if (options.style == "structured")
    return Structured(options.seed, options.lines);
  if (options.style == "numbered") return Numbered(options.seed, options.lines);
  if (options.style == "one-name") {
    std::string text;
    // Two bytes per line, so 4,000,000 lines reserve 8,000,000 bytes. A negative count is raised
    // to 0 before it is turned into an unsigned size. This style ignores the seed.
    text.reserve(
        static_cast<std::size_t>(2 * std::max<int64_t>(options.lines, 0)));
    for (int64_t n = 0; n < options.lines; ++n) text += "X\n";
    return text;
  }
  for (const LineStyle& style : kLineStyles) {
    if (style.name == options.style)
      return OneLine(style, options.seed, options.bytes);
  }
  // An unknown style gives an empty text and no error; IsStyle lets a caller check the name
  // beforehand.
  return "";
}

}  // namespace srcmap::bench
