// Delivers the source text line by line: the main file and, with /I, the
// files named by $INCLUDE metacommands, inserted where they are named and
// nested to any depth.
#ifndef SRCMAP_SOURCE_SOURCE_READER_H_
#define SRCMAP_SOURCE_SOURCE_READER_H_

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/status.h"
#include "platform/text_file.h"

namespace srcmap {

class SourceReader {
 public:
  // `include_on` is /I; the include-not-found message goes to `progress`.
  // Relative names are taken from `directory` (the current one when empty).
  SourceReader(bool include_on, ProgressDisplay& progress,
               std::string directory = "");

  // Opens the main file. NotFound when it does not exist.
  Status OpenSource(const std::string& src_name);

  // Next line of all input into `line`; `*at_end` when there is none.
  Status ReadNextLine(std::string* line, bool* at_end);

  // Opens an included file: its lines come next with /I; without /I it is
  // closed again unread. The name is looked up in the reader's directory
  // first, then in the directory of the file whose line names it. A missing
  // file is reported on the screen and gives NotFound; any other failure
  // gives Failed: a file that is no regular file, or one that is the
  // report's output file.
  Status OpenInclude(const std::string& inc_name);

  // The existing file the report replaces (`out_name` for messages): an
  // include that is this file ends the run.
  void ProtectOutput(const FileId& output, const std::string& out_name);

  void CloseSource();

  // Identity of the main file, so the report never overwrites it.
  FileId source_id() const { return main_.id(); }
  // The number of include files open, innermost last.
  int include_depth() const { return static_cast<int>(include_stack_.size()); }

 private:
  // `name` as a path from the reader's directory.
  std::string InDirectory(const std::string& name) const;

  bool include_on_;
  ProgressDisplay& progress_;
  std::string directory_;
  // The file whose lines are being read: the innermost include, or the main
  // file.
  const TextFileReader& current() const;

  TextFileReader main_;
  std::vector<TextFileReader> include_stack_;
  FileId output_;
  std::string out_name_;
};

}  // namespace srcmap

#endif  // SRCMAP_SOURCE_SOURCE_READER_H_
