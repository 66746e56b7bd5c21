// Writing a report file so that nothing it replaces is lost before the
// report is complete: the bytes go to a new temporary file beside the
// target, which is renamed over the target when the report is closed and
// removed after a failure.
#ifndef SRCMAP_PLATFORM_SAFE_OUTPUT_H_
#define SRCMAP_PLATFORM_SAFE_OUTPUT_H_

#include <sys/types.h>

#include <string>

#include "platform/file_id.h"
#include "platform/status.h"

namespace srcmap {

// What writing a report to an output path would replace.
struct OutputTarget {
  std::string name;     // as the user gave it, for messages
  std::string path;     // the entry replaced or created: symbolic links
                        // followed to their final target
  bool exists = false;  // an entry is there (else a new file is made)
  bool regular = true;  // false for a device, FIFO or socket: the report
                        // is written to it directly, without a temporary
  FileId id;            // of the existing entry
  mode_t mode = 0;      // permission bits of the existing entry
  uid_t owner = 0;
  gid_t group = 0;
};

// Looks at what writing to `path` (resolved from the output name `name`)
// would replace. Failed when the entry is a directory, an existing file may
// not be written, or symbolic links loop: "Cannot open output file <name>:
// <reason>".
Status FindOutputTarget(const std::string& path, const std::string& name,
                        OutputTarget* target);

// Failed when the input file `input` (`input_role` such as "source file" or
// "$INCLUDE file DEFS.BI") is the file that `target` replaces, also when
// reached under another letter case or through a symbolic or hard link:
// "Output file <name> is the <input_role>; it was not overwritten".
Status CheckNotOutputTarget(const OutputTarget& target, const FileId& input,
                            const std::string& input_role);

// A temporary file being written in place of a regular output target.
class TemporaryOutput {
 public:
  TemporaryOutput() = default;
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;
  // Discards a file neither committed nor discarded.
  ~TemporaryOutput();

  // Creates a new file, exclusively, in the directory of `target.path`.
  // It gets the permissions (and, where allowed, the owner) of the file it
  // replaces; a new file gets those the umask leaves.
  Status Create(const OutputTarget& target);
  // The descriptor to write the report to; -1 when none is open.
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Closes the temporary file and renames it over the target. On failure
  // the temporary file is removed and the target keeps its content.
  Status Commit();
  // Closes and removes the temporary file; the target is untouched.
  void Discard();

 private:
  int fd_ = -1;
  std::string path_;
  std::string target_path_;
  std::string name_;
};

}  // namespace srcmap

#endif  // SRCMAP_PLATFORM_SAFE_OUTPUT_H_
