// Turns the program's upper-cased, DOS-style file names into real paths:
// "\" and "/" both separate directories and each component is matched
// against its directory without regard to the case of a-z.
#ifndef SRCMAP_PLATFORM_FILE_NAMES_H_
#define SRCMAP_PLATFORM_FILE_NAMES_H_

#include <string>

#include "platform/status.h"

namespace srcmap {

// Finds the existing file that `name` designates. An exact match of a
// component wins; among several inexact ones the first in byte order.
// NotFound when every directory on the way exists and the last component
// matches nothing (an empty name included); Failed for anything else (a
// missing directory on the way, no permission to search one).
Status ResolveInputName(const std::string& name, std::string* path);

// Resolves the name of a file to be written: the directories must exist; the
// last component names an existing entry matched without regard to case, or
// else a new file under the name as given. Failed when a directory is missing.
Status ResolveOutputName(const std::string& name, std::string* path);

// The same, with `role` ("source file", "output file") naming the file in the
// messages: "Cannot open <role> <name>: <reason>".
Status ResolveInputName(const std::string& name, const char* role,
                        std::string* path);
Status ResolveOutputName(const std::string& name, const char* role,
                         std::string* path);

}  // namespace srcmap

#endif  // SRCMAP_PLATFORM_FILE_NAMES_H_
