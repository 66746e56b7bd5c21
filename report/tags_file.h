// The definitions of a program as editors look them up: a tags file in the
// format vim and ctags read, and a TAGS file in the format emacs reads.
#ifndef SRCMAP_REPORT_TAGS_FILE_H_
#define SRCMAP_REPORT_TAGS_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/counts.h"

namespace srcmap {

// What a tag names; the letter is the tag's kind.
enum class TagKind : char {
  kLabel = 'l',      // a line number or Name: that starts a line
  kProcedure = 'f',  // SUB, FUNCTION, DEF FN
  kType = 't',       // TYPE
  kConstant = 'c',   // a name a CONST statement defines
  kVariable = 'v',   // a module-level variable's first DIM, REDIM, COMMON
                     // or SHARED
};

// One definition, where it stands in its own file.
struct TagDefinition {
  std::string Name;  // as written
  TagKind Kind = TagKind::kLabel;
  int File = 0;         // index into the file list the writer is given
  LineNumber Line = 0;  // within that file, from 1
  // For the TAGS file: the line's text up to the end of the name, and the
  // byte offset of the line in its file.
  std::string Head;
  std::int64_t Offset = 0;
};

// A file the tags point into.
struct TagFileName {
  std::string Name;  // as the tags file names it: relative to its directory
};

// The names a definition is looked up by: the name as written and, for a
// name with a type suffix ($ % & ! # ~ `), the bare name as well, which is
// what an editor takes as the word under the cursor (MakeString$( is looked
// up as MakeString).
std::vector<std::string> TagNames(std::string_view name);

// The tags file: the pseudo-tags, then one line a name (see TagNames) of
// each definition, sorted by bytes; the address is the line number, with
// the fields kind:, line: and, for a label (local to its module), file:.
std::string FormatTagsFile(const std::vector<TagDefinition>& definitions,
                           const std::vector<TagFileName>& files,
                           std::string_view version);

// The TAGS file: a section for each file in order, holding its tags in
// line order, each with its text, its name, its line and its byte offset.
std::string FormatEmacsTags(const std::vector<TagDefinition>& definitions,
                            const std::vector<TagFileName>& files);

}  // namespace srcmap

#endif  // SRCMAP_REPORT_TAGS_FILE_H_
