// Turns the program's DOS-style file names into real paths: "\" and "/" both
// separate directories and each component is matched against its directory
// without regard to the case of a-z.
#ifndef SRCMAP_PLATFORM_FILE_NAMES_H_
#define SRCMAP_PLATFORM_FILE_NAMES_H_

#include <string>

#include "platform/file_id.h"
#include "platform/status.h"

namespace srcmap {

// Finds the existing file that `name` designates. An exact match of a
// component wins; among several inexact ones the first in byte order.
// NotFound when every directory on the way exists and the last component
// matches nothing (an empty name included); Failed for anything else (a
// missing directory on the way, no permission to search one). `role`
// ("source file", "$INCLUDE file") names the file in the messages:
// "Cannot open <role> <name>: <reason>".
Status ResolveInputName(const std::string& name, const char* role,
                        std::string* path);

// Resolves the name of a file to be written, given as the user typed it
// (letter case kept): the directories must exist and are matched as for
// input names; the last component is the existing entry that matches it
// without regard to case, or else the new name spelled as typed. Failed
// when a directory is missing.
Status ResolveOutputName(const std::string& name, const char* role,
                         std::string* path);
// The same, calling the file `shown` in the messages.
Status ResolveOutputName(const std::string& name, const std::string& shown,
                         const char* role, std::string* path);

// The same, with the last component spelled exactly as written: a file
// whose name differs from it only in letter case is another file.
Status ResolveExactOutputName(const std::string& name, const std::string& shown,
                              const char* role, std::string* path);

// Finds an $INCLUDE file: `name` relative to the current directory first,
// then relative to `including_dir`, the directory of the file whose line
// names it (see DirectoryOf). A name that starts at the root is looked up
// once. When the second lookup does not find it either, the result is the
// first lookup's: NotFound, or its fatal error.
Status ResolveIncludeName(const std::string& name,
                          const std::string& including_dir, const char* role,
                          std::string* path);
// The same with `current_dir` standing for the current directory ("" is
// the current directory itself).
Status ResolveIncludeName(const std::string& name,
                          const std::string& current_dir,
                          const std::string& including_dir, const char* role,
                          std::string* path);

// The directory part of a path the resolvers returned: "" for a file in the
// current directory, "/" for one in the root.
std::string DirectoryOf(const std::string& path);

// `path` as seen from `directory` (each absolute, or relative to the current
// directory; "" is the current directory): "lib/tools.bi" from "" is
// "lib/tools.bi", "main.bas" from "out" is "../main.bas". Both are taken as
// written ("." and ".." resolved by their names, not by following links);
// an absolute path stays as it is.
std::string PathFrom(const std::string& path, const std::string& directory);

// Opens `path` (resolved from `name`) for reading when it is a regular file.
// A directory, FIFO, device or socket is a fatal error naming `name`
// ("Cannot read <role> <name>: ..."), decided without opening it for a
// blocking read and without reading from it. On success `*fd` is a
// blocking, close-on-exec descriptor and `*id` names the file.
Status OpenRegularFile(const std::string& path, const std::string& name,
                       const char* role, int* fd, FileId* id);

// What an input may be besides a regular file.
enum class InputKinds {
  kRegular,        // an $INCLUDE file
  kRegularOrFifo,  // the main source: a FIFO or pipe too, waited for
};

// Opens `path` as OpenRegularFile does, accepting `kinds`: a FIFO that may
// be read is opened as a blocking open would (until a writer comes or the
// interrupt key is pressed), and a directory, device or socket is always a
// fatal error, decided before anything is read. `*regular` (when given)
// tells whether the file is a regular one.
Status OpenInputFile(const std::string& path, const std::string& name,
                     const char* role, InputKinds kinds, int* fd, FileId* id,
                     bool* regular = nullptr);

}  // namespace srcmap

#endif  // SRCMAP_PLATFORM_FILE_NAMES_H_
