// The run settings and the command line that fills them.
#ifndef SRCMAP_CLI_SETTINGS_H_
#define SRCMAP_CLI_SETTINGS_H_

#include <string>
#include <vector>

#include "platform/status.h"

namespace srcmap {

// Filled once by ParseCommandLine, read-only afterwards.
struct Settings {
  std::string SrcName;   // upper-cased, ".BAS" appended when it has no "."
  std::string OutName;   // "PRN" (the printer) when not given
  std::string OutNameTyped;  // the /O name as typed, "" when /O gave none
  int PageSize = 60;     // body lines a page
  int TabSize = 4;       // distance between tab stops in the listing
  int MaxRefs = 1000;    // capacity of the symbol table
  bool IncludeOn = false;  // /I: follow $INCLUDE metacommands
  bool KeyWords = false;   // /K: record BASIC keywords too
  bool ListOnly = false;   // /L: listing only
  bool CrefOnly = false;   // /C: cross reference only
  bool Wide = false;       // /W: 96-column page
  bool CheckLines = false;  // /D: report missing and duplicate line numbers
  bool HtmlReport = false;  // /H: one hyperlinked HTML document
  bool ExactScan = false;   // /X: read the tokens as an interpreter does
  // The source is a module list (a .MAK file): a whole program of modules.
  bool WholeProgram = false;
  // The editor outputs, each written instead of the report and read with
  // the exact rules: ExactScan is set with them, CrefOnly and ListOnly are
  // not, and /Q sets CheckLines.
  bool TagsFile = false;      // /G: a tags file for vim
  bool EmacsTags = false;     // /E: a TAGS file for emacs
  bool JsonReport = false;    // /J: the cross reference as one JSON document
  bool QuickfixList = false;  // /Q: the findings as compiler-style lines
};

// True when one of the editor outputs (/G, /E, /J, /Q) was asked for.
bool EditorOutput(const Settings& settings);

// What the command line asks the run to do.
struct CommandLine {
  enum class Action {
    kRun,        // a source name was taken and no option was rejected
    kShowUsage,  // no source name, or an option was rejected
    kFail,       // `failure` ends the run
    kShowHelp,     // --help where the file name stands: banner and usage
    kShowVersion,  // --version there: the program's name and version
  };
  Action action = Action::kShowUsage;
  Settings settings;
  // The messages for rejected options, in order; shown whatever the action.
  std::vector<std::string> messages;
  Status failure;
};

// Parses the process arguments (each one upper-cased and trimmed, empty ones
// skipped). A first argument of --help or --version asks for just that.
// Fails when a /P, /T or /R value lies outside -32768 to 32767 (an
// overflow), when /R asks for a negative number of names, or when /H or an
// editor output is asked to go to the printer. /Q without /O goes to
// standard output (OutName "CON").
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The name a report file is created under: OutNameTyped, or OutName when
// that is empty.
const std::string& TypedOutName(const Settings& settings);

// The usage text, one entry a screen line.
std::vector<std::string> UsageLines();

}  // namespace srcmap

#endif  // SRCMAP_CLI_SETTINGS_H_
