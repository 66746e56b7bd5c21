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
  int PageSize = 60;     // body lines a page
  int TabSize = 4;       // distance between tab stops in the listing
  int MaxRefs = 1000;    // capacity of the symbol table
  bool IncludeOn = false;  // /I: follow $INCLUDE metacommands
  bool KeyWords = false;   // /K: record BASIC keywords too
  bool ListOnly = false;   // /L: listing only
  bool CrefOnly = false;   // /C: cross reference only
  bool Wide = false;       // /W: 96-column page
};

// Parses the process arguments (each one upper-cased and trimmed, empty ones
// skipped). Sets `*accepted` when a source name was taken and no option was
// rejected; the messages for rejected options go to `*messages` in order.
// Failed (an overflow report) when a /P, /T or /R value lies outside
// -32768 to 32767: the run then ends.
Status ParseCommandLine(const std::vector<std::string>& args,
                        Settings* settings, std::vector<std::string>* messages,
                        bool* accepted);

// The usage text, one entry a screen line.
std::vector<std::string> UsageLines();

}  // namespace srcmap

#endif  // SRCMAP_CLI_SETTINGS_H_
