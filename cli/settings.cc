#include "cli/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "platform/ascii.h"
#include "source/source_reader.h"

namespace srcmap {
namespace {

constexpr int kDefaultPageSize = 60;
constexpr int kDefaultTabSize = 4;
constexpr int kDefaultMaxRefs = 1000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The leading number of `text` as BASIC's VAL reads it: an optional sign,
// digits with an optional fraction, an optional exponent introduced by E or
// D. Anything after the number is ignored; no number gives 0. Sets
// `*too_large` when the value does not fit a double.
double ValueOf(std::string_view text, bool* too_large) {
  *too_large = false;
  std::string number;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  bool digits = false;
  while (i < text.size() && IsDigit(text[i])) {
    number += text[i++];
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && IsDigit(text[i])) {
      number += text[i++];
      digits = true;
    }
  }
  if (!digits) return 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'D')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      exponent += text[j++];
    }
    bool exponent_digits = false;
    while (j < text.size() && IsDigit(text[j])) {
      exponent += text[j++];
      exponent_digits = true;
    }
    if (exponent_digits) number += exponent;
  }
  double value = 0;
  auto [end, error] =
      std::from_chars(number.data(), number.data() + number.size(), value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    // Too small to represent rounds to 0; too large is an overflow.
    std::size_t e = number.find('e');
    bool negative_exponent =
        e != std::string::npos && e + 1 < number.size() && number[e + 1] == '-';
    if (negative_exponent) return 0;
    *too_large = true;
  }
  return value;
}

// The numeric value of an option, rounded to the nearest integer (halfway
// to the even one). Failed when it lies outside the 16-bit signed range.
Status OptionNumber(const std::string& arg, int* n) {
  bool too_large = false;
  double value =
      std::nearbyint(ValueOf(std::string_view(arg).substr(2), &too_large));
  if (too_large || !(value >= -32768 && value <= 32767)) {
    return Status::Failed("Overflow in option " + arg +
                          ": the value must lie between -32768 and 32767");
  }
  *n = static_cast<int>(value);
  return Status::Ok();
}

// The options that each write their own output instead of the report, in
// letter order: at most one of them may be given.
struct OutputOption {
  char Letter;
  bool Settings::*Flag;
  std::string_view What;  // the output, for the printer's message
};
constexpr OutputOption kOutputOptions[] = {
    {'E', &Settings::EmacsTags, "TAGS file"},
    {'G', &Settings::TagsFile, "tags file"},
    {'H', &Settings::HtmlReport, "HTML report"},
    {'J', &Settings::JsonReport, "JSON cross reference"},
    {'Q', &Settings::QuickfixList, "quickfix list"},
};

const OutputOption* FindOutputOption(char letter) {
  for (const OutputOption& option : kOutputOptions) {
    if (option.Letter == letter) return &option;
  }
  return nullptr;
}

// Sets the output option `chosen` unless another one is set already: then
// each one set gives its conflict message (the two letters in order) and
// false.
bool ChooseOutput(const OutputOption& chosen, Settings& s,
                  std::vector<std::string>* messages) {
  bool refused = false;
  for (const OutputOption& other : kOutputOptions) {
    if (other.Letter == chosen.Letter || !(s.*other.Flag)) continue;
    const char first = std::min(other.Letter, chosen.Letter);
    const char second = std::max(other.Letter, chosen.Letter);
    messages->push_back(std::string("Conflicting Options /") + first + " /" +
                        second);
    refused = true;
  }
  if (!refused) s.*chosen.Flag = true;
  return !refused;
}

// The output option that is set, if any.
const OutputOption* ChosenOutput(const Settings& s) {
  for (const OutputOption& option : kOutputOptions) {
    if (s.*option.Flag) return &option;
  }
  return nullptr;
}

constexpr std::string_view kCrefListConflict = "Conflicting Options /C /L";
// /D checks the labels the cross reference collects, which /L leaves out.
constexpr std::string_view kCheckLinesConflict = "Conflicting Options /D /L";

// Reads the options after the source name into `s`. Sets `*accepted` when
// none was rejected; a failure ends the parse.
Status ParseArguments(const std::vector<std::string>& args, Settings& s,
                      std::vector<std::string>* messages, bool* accepted) {
  bool result = false;
  for (const std::string& raw : args) {
    std::string arg(TrimSpaces(AsciiUpper(raw)));
    if (arg.empty()) continue;
    if (s.SrcName.empty()) {
      s.SrcName = arg;
      // ".BAS" when the file's own name has no dot: the directories
      // before it may have one ("../SRC/PROG", "V1.2/PROG").
      const std::size_t name_start = arg.find_last_of("\\/") + 1;
      if (arg.find('.', name_start) == std::string::npos) s.SrcName += ".BAS";
      s.WholeProgram = IsModuleListName(s.SrcName);
      result = true;
      continue;
    }
    if (arg[0] != '/' && arg[0] != '-') {
      messages->push_back("Illegal Option " + arg);
      // The parse stops here: the remaining arguments are not looked at and
      // the defaults are not applied.
      return Status::Ok();
    }
    char letter = arg.size() > 1 ? arg[1] : '\0';
    switch (letter) {
      case 'C':
        if (s.ListOnly) {
          messages->emplace_back(kCrefListConflict);
          result = false;
        } else {
          s.CrefOnly = true;
        }
        break;
      case 'I':
        s.IncludeOn = true;
        break;
      case 'L': {
        // Each conflict has its message, /C /L first.
        bool refused = false;
        if (s.CrefOnly) {
          messages->emplace_back(kCrefListConflict);
          refused = true;
        }
        if (s.CheckLines) {
          messages->emplace_back(kCheckLinesConflict);
          refused = true;
        }
        if (refused) {
          result = false;
        } else {
          s.ListOnly = true;
        }
        break;
      }
      case 'D':  // like /C, a flag that /L excludes
        if (s.ListOnly) {
          messages->emplace_back(kCheckLinesConflict);
          result = false;
        } else {
          s.CheckLines = true;
        }
        break;
      case 'X':
        s.ExactScan = true;
        break;
      case 'K':
        s.KeyWords = true;
        break;
      case 'W':
        s.Wide = true;
        break;
      case 'E':
      case 'G':
      case 'H':
      case 'J':
      case 'Q':
        if (!ChooseOutput(*FindOutputOption(letter), s, messages)) {
          result = false;
        }
        break;
      case 'O':
        s.OutName = arg.substr(2);
        // The same text in the letter case it was typed in.
        s.OutNameTyped = std::string(TrimSpaces(raw)).substr(2);
        break;
      case 'P':
      case 'T':
      case 'R': {
        int n = 0;
        Status status = OptionNumber(arg, &n);
        if (!status.ok()) return status;
        if (letter == 'P') s.PageSize = n;
        if (letter == 'T') s.TabSize = n;
        if (letter == 'R') s.MaxRefs = n;
        break;
      }
      default:
        messages->push_back("Unknown Option " + arg);
        result = false;
        break;
    }
  }

  if (s.PageSize == 0) s.PageSize = kDefaultPageSize;
  if (s.TabSize == 0) s.TabSize = kDefaultTabSize;
  if (s.MaxRefs == 0) s.MaxRefs = kDefaultMaxRefs;
  if (s.OutName.empty()) {
    // The quickfix list is read by an editor from standard output.
    s.OutName = s.QuickfixList ? "CON" : "PRN";
    s.OutNameTyped.clear();
  }
  if (EditorOutput(s)) {
    // Read with the exact rules, the whole program, whatever /C and /L say;
    // the quickfix list is made of the line checks.
    s.ExactScan = true;
    s.CrefOnly = false;
    s.ListOnly = false;
    if (s.QuickfixList) s.CheckLines = true;
  }
  *accepted = result;
  return Status::Ok();
}

// The first argument that is not empty, upper-cased and trimmed.
std::string FirstArgument(const std::vector<std::string>& args) {
  for (const std::string& raw : args) {
    std::string arg(TrimSpaces(AsciiUpper(raw)));
    if (!arg.empty()) return arg;
  }
  return "";
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine command;
  const std::string first = FirstArgument(args);
  if (first == "--HELP") {
    command.action = CommandLine::Action::kShowHelp;
    return command;
  }
  if (first == "--VERSION") {
    command.action = CommandLine::Action::kShowVersion;
    return command;
  }
  Settings& s = command.settings;
  s.PageSize = kDefaultPageSize;
  s.TabSize = kDefaultTabSize;
  s.MaxRefs = kDefaultMaxRefs;
  bool accepted = false;
  Status status = ParseArguments(args, s, &command.messages, &accepted);
  if (!status.ok()) {
    command.action = CommandLine::Action::kFail;
    command.failure = status;
  } else if (!accepted) {
    command.action = CommandLine::Action::kShowUsage;
  } else if (const OutputOption* output = ChosenOutput(s);
             output != nullptr && s.OutName == "PRN" &&
             !s.OutNameTyped.empty()) {
    command.action = CommandLine::Action::kFail;
    command.failure =
        Status::Failed("The " + std::string(output->What) +
                       " cannot go to the printer: name a file with /OFile");
  } else if (s.MaxRefs < 0) {
    command.action = CommandLine::Action::kFail;
    command.failure = Status::Failed("Cannot make a symbol table for " +
                                     std::to_string(s.MaxRefs) +
                                     " names: /R needs a positive number");
  } else {
    command.action = CommandLine::Action::kRun;
  }
  return command;
}

bool EditorOutput(const Settings& settings) {
  return settings.TagsFile || settings.EmacsTags || settings.JsonReport ||
         settings.QuickfixList;
}

const std::string& TypedOutName(const Settings& settings) {
  return settings.OutNameTyped.empty() ? settings.OutName
                                       : settings.OutNameTyped;
}

std::vector<std::string> UsageLines() {
  // The defaults are shown as BASIC prints a number: a leading space for
  // the sign.
  auto number = [](int n) {
    std::string text(1, ' ');
    text += std::to_string(n);
    return text;
  };
  return {
      "",
      "Usage: SRCMAP FileName [Options]",
      "",
      "Options : (Separated by Space)",
      "/C      = Cross Reference Only",
      "/I      = Enable $INCLUDE: Metacommand",
      "/L      = Listing Only (Default List & Cref)",
      "/OFile  = Output Filename",
      "/Pnn    = Page Size (Default" + number(kDefaultPageSize) + " Lines)",
      "/Rnnnn  = Number of References (Default" + number(kDefaultMaxRefs) + ")",
      "/K      = Include BASIC Key Words",
      "/Tn     = Tab Size (Default" + number(kDefaultTabSize) + ")",
      "/W      = Wide Listing (Default Narrow)",
      "/D      = Check Line Numbers",
      "/E      = Emacs TAGS File",
      "/G      = Tags File",
      "/H      = HTML Report",
      "/J      = JSON Cross Reference",
      "/Q      = Quickfix List",
      "/X      = Exact Scanning",
  };
}

}  // namespace srcmap
