// Where the report writer sends its bytes: the narrow face of an output
// channel, so that the writer does not know which device or file it feeds.
#ifndef SRCMAP_PLATFORM_REPORT_SINK_H_
#define SRCMAP_PLATFORM_REPORT_SINK_H_

#include <string>
#include <string_view>

#include "platform/file_id.h"
#include "platform/status.h"

namespace srcmap {

class ReportSink {
 public:
  virtual ~ReportSink() = default;

  // Opens the report on `out_name`, spelled as the user typed it; never on
  // the file `protect` (the source being read).
  virtual Status Open(const std::string& out_name, const FileId& protect) = 0;
  // Opens as Open does, on a file named exactly `out_name`: an existing file
  // whose name differs only in letter case is not the one replaced.
  virtual Status OpenExactName(const std::string& out_name,
                               const FileId& protect) {
    return Open(out_name, protect);
  }
  // Bytes as they are: the writer chooses the line ends and printer codes.
  virtual void Write(std::string_view bytes) = 0;
  // True when the report goes to the printer: CR LF line ends, and the
  // printer's control codes.
  virtual bool is_printer() const = 0;
  // True when the bytes may come in pieces of any size, a line split
  // between two (a file); otherwise each piece ends at a line end, so that
  // nothing shown on the screen between two lands inside a line.
  virtual bool takes_any_piece() const { return false; }
  // The first write error met, if any; later writes are dropped. The same
  // object for the sink's whole life, so that a reference to it may be kept.
  virtual const Status& status() const = 0;
  // The existing file the report is to replace, so that no input is read
  // from it; not valid when there is none (a new file or a device).
  virtual FileId replaced_file() const { return FileId(); }
  // Delivers everything and closes; the first error met, if any.
  virtual Status Close() = 0;
  // After an interrupt: what was written is kept and closed, without
  // waiting for a reader that does not take it.
  virtual void Abort() = 0;
  // After a fatal error: what was written is dropped where it can be, so
  // that a file the report would replace keeps its old content.
  virtual void Discard() { Abort(); }
};

}  // namespace srcmap

#endif  // SRCMAP_PLATFORM_REPORT_SINK_H_
