// Writing a report file so that nothing it replaces is lost before the
// report is complete: the bytes go to a new temporary file beside the
// target, unnamed where the file system allows it, which takes the target's
// place when the report is closed and is removed after a failure. Where no
// file may be made or replaced beside the target but the target itself may
// be written, the report is held in an unnamed scratch file and copied into
// the target when it is complete.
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
// Where scratch files go: the directory $TMPDIR names, else /tmp.
std::string ScratchDirectory();
// A new read-write file in `dir` that no other process can open: unnamed
// where the file system allows, else named for an instant and removed at
// once. -1 with errno set when neither can be made.
int OpenScratchFile(const std::string& dir);

class TemporaryOutput {
 public:
  TemporaryOutput() = default;
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;
  // Discards a file neither committed nor discarded.
  ~TemporaryOutput();

  // Creates a new file in the directory of `target.path`: unnamed
  // (O_TMPFILE) where that works, else under a hidden name of its own. It
  // gets the permissions (and, where allowed, the owner) of the file it
  // replaces; a new file gets those the umask leaves. When no file can be
  // made there, or the directory is sticky and the target is another
  // user's, an existing target is written in place (see in_place); a new
  // one is refused: "Cannot open output file <name>: cannot create a file
  // in <directory> (<reason>)".
  Status Create(const OutputTarget& target);
  // The descriptor to write the report to; -1 when none is open.
  int fd() const { return fd_; }
  // The temporary file's name; empty while it has none (an unnamed file,
  // or the scratch file of a report written in place).
  const std::string& path() const { return path_; }
  // True when the report is copied into the existing target on Commit
  // instead of replacing it.
  bool in_place() const { return in_place_; }
  // Closes the temporary file and puts it in place of the target. On
  // failure the temporary file is removed and the target keeps its content
  // (except when a copy into it failed half-way).
  Status Commit();
  // Closes and removes the temporary file; the target is untouched.
  void Discard();

 private:
  Status CreateBeside(const OutputTarget& target, int* error);
  Status CreateScratch(const OutputTarget& target);
  // Gives an unnamed temporary file a hidden name beside the target.
  Status NameUnnamed();
  Status CopyIntoTarget();

  int fd_ = -1;
  bool unnamed_ = false;   // made with O_TMPFILE: no name yet
  bool in_place_ = false;  // a scratch file, copied into the target
  std::string path_;
  std::string target_path_;
  std::string name_;
};

}  // namespace srcmap

#endif  // SRCMAP_PLATFORM_SAFE_OUTPUT_H_
