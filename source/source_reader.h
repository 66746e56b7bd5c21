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
  // closed again unread. A missing file is reported on the screen and gives
  // NotFound; any other failure gives Failed.
  Status OpenInclude(const std::string& inc_name);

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
  TextFileReader main_;
  std::vector<TextFileReader> include_stack_;
};

}  // namespace srcmap

#endif  // SRCMAP_SOURCE_SOURCE_READER_H_
