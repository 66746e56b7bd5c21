/*
 * Walks a file name component by component, swapping what was typed for the spelling found on
 * disk, and opens inputs after checking what kind of file they are. The input, output and include
 * lookups share one walk, Resolve, and differ in the starting directory and in what an unmatched
 * last component means. A missing last name is NotFound for an input but a new file for an output;
 * a missing directory on the way is a failure for both. The caller's path is written on success
 * alone, which lets the include lookup try a second directory and still report the first result.
 */
#include "platform/file_names.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "platform/fd_io.h"
#include "platform/interrupt.h"

namespace srcmap {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// SplitComponents drops leading separators, so whether a name is absolute has to be asked of the
// name itself.
bool StartsAtRoot(const std::string& name) {
  return !name.empty() && IsSeparator(name[0]);
}

// Runs of separators yield no empty parts: "SUB//\X.BI" gives "SUB" and "X.BI", and a name made of
// separators alone gives none.
std::vector<std::string> SplitComponents(const std::string& name) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < name.size()) {
    while (i < name.size() && IsSeparator(name[i])) ++i;
    std::size_t start = i;
    while (i < name.size() && !IsSeparator(name[i])) ++i;
    if (i > start) parts.push_back(name.substr(start, i - start));
  }
  return parts;
}

// An empty `dir` adds no "./", so a file in the current directory keeps its bare name, and "/" is
// not doubled for entries of the root.
std::string JoinPath(const std::string& dir, const std::string& entry) {
  if (dir.empty()) return entry;
  if (dir.back() == '/') return dir + entry;
  return dir + "/" + entry;
}

// kNone means that the directory was read and has no such entry; kError means that it could not be
// read. Resolve turns the first into NotFound or a new output name, but the second always into a
// failure.
enum class Match { kFound, kNone, kError };

// Looks `component` up in `dir` ("" is the current directory). An exact entry
// wins; otherwise the first, in byte order, of the entries that differ only
// in the case of a-z.
Match FindEntry(const std::string& dir, const std::string& component,
                std::string* entry, int* error) {
  const char* dir_path = dir.empty() ? "." : dir.c_str();
  DIR* stream = opendir(dir_path);
  if (stream == nullptr) {
    // Saved at once, since the faccessat below may overwrite errno and the reason to report is the
    // one opendir gave.
    int open_error = errno;
    // A directory that may be searched but not listed: only the name exactly
    // as given can be found in it.
    if (open_error == EACCES &&
        faccessat(AT_FDCWD, JoinPath(dir, component).c_str(), F_OK,
                  AT_SYMLINK_NOFOLLOW) == 0) {
      *entry = component;
      return Match::kFound;
    }
    *error = open_error;
    return Match::kError;
  }
  bool found = false;
  std::string best;
  // readdir returns null both at the end and on an error, and only errno tells them apart, so it
  // must be zero before the loop.
  errno = 0;
  while (dirent* item = readdir(stream)) {
    std::string_view candidate(item->d_name);
    // Resolve handles "." and ".." itself and does not look them up.
    if (candidate == "." || candidate == "..") continue;
    if (candidate == component) {
      best = component;
      found = true;
      break;
    }
    // The order of readdir is arbitrary, so the smallest candidate is kept: for "mixed.bas",
    // "MIXED.BAS" beats "mixed.BAS" because 'M' sorts before 'm'. An exact match replaces whatever
    // was kept and ends the loop.
    if (EqualFolded(candidate, component) && (!found || candidate < best)) {
      best = std::string(candidate);
      found = true;
    }
  }
  // Taken before closedir, which may change errno.
  int read_error = errno;
  closedir(stream);
  if (!found && read_error != 0) {
    *error = read_error;
    return Match::kError;
  }
  if (!found) return Match::kNone;
  *entry = best;
  return Match::kFound;
}

Status OpenFailure(const char* role, const std::string& name, int error) {
  return FileFailure("open", role, name, error);
}

// Resolves `name` component by component, starting in `base` ("" is the
// current directory) unless it starts at the root. Messages call the file
// `shown`. With `exact_last` (for output only) the last component is taken
// as it is written.
Status Resolve(const std::string& name, const std::string& shown,
               const char* role, bool for_output, const std::string& base,
               std::string* path, bool exact_last = false) {
  std::vector<std::string> parts = SplitComponents(name);
  // `dir` is the part resolved so far. "SUB\INC.BI" from "" goes from "" to "Sub" to "Sub/inc.bi".
  std::string dir = StartsAtRoot(name) ? "/" : base;
  if (parts.empty()) {
    if (StartsAtRoot(name)) {
      *path = dir;
      return Status::Ok();
    }
    if (for_output) return OpenFailure(role, shown, ENOENT);
    return Status::NotFound(std::string(role) + " " + shown + " not found");
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    // Dots are appended as written, leaving it to the system to follow them through links when the
    // path is used. An exact last component skips the lookup too, so an entry in another letter
    // case is not picked.
    if (part == "." || part == ".." || (last && exact_last)) {
      dir = JoinPath(dir, part);
      continue;
    }
    std::string entry;
    int error = 0;
    switch (FindEntry(dir, part, &entry, &error)) {
      case Match::kFound:
        dir = JoinPath(dir, entry);
        break;
      case Match::kError:
        return OpenFailure(role, shown, error);
      case Match::kNone:
        // An unmatched component before the last is a missing directory, a failure even for
        // inputs; NotFound is kept for the last one.
        if (!last) return OpenFailure(role, shown, ENOENT);
        if (!for_output) {
          return Status::NotFound(std::string(role) + " " + shown +
                                  " not found");
        }
        // A new output file: the directories have their spelling on disk, the last name stays as
        // typed.
        dir = JoinPath(dir, part);
        break;
    }
  }
  *path = dir;
  return Status::Ok();
}

// "Is a directory", "Is a FIFO", ...: why a file of this mode is no text
// file to read.
std::string NotRegularReason(mode_t mode) {
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(mode)) return "Is a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "Is a device";
  return "Not a regular file";
}

Status NotRegular(const char* role, const std::string& name, mode_t mode) {
  return FileFailure("read", role, name, NotRegularReason(mode));
}

}  // namespace

Status ResolveInputName(const std::string& name, const char* role,
                        std::string* path) {
  return Resolve(name, name, role, false, "", path);
}

Status ResolveOutputName(const std::string& name, const char* role,
                         std::string* path) {
  return Resolve(name, name, role, true, "", path);
}

Status ResolveOutputName(const std::string& name, const std::string& shown,
                         const char* role, std::string* path) {
  return Resolve(name, shown, role, true, "", path);
}

Status ResolveExactOutputName(const std::string& name, const std::string& shown,
                              const char* role, std::string* path) {
  return Resolve(name, shown, role, true, "", path, true);
}

Status ResolveIncludeName(const std::string& name,
                          const std::string& including_dir, const char* role,
                          std::string* path) {
  return ResolveIncludeName(name, "", including_dir, role, path);
}

Status ResolveIncludeName(const std::string& name,
                          const std::string& current_dir,
                          const std::string& including_dir, const char* role,
                          std::string* path) {
  Status first = Resolve(name, name, role, false, current_dir, path);
  // Any failure of the first lookup leads to the second, a missing directory included: "LIB\C.BI"
  // may have no "lib" here and still be found beside the including file.
  if (first.ok() || StartsAtRoot(name) || including_dir.empty()) return first;
  // A separate string, so that a failed second lookup leaves `*path` alone.
  std::string beside;
  Status second = Resolve(name, name, role, false, including_dir, &beside);
  if (!second.ok()) return first;
  *path = beside;
  return second;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  // Without this case a file in the root would give "", which stands for the current directory.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace {

// The names of an absolute path's directories and file, "." dropped and ".."
// taking back the name before it (none above the root).
std::vector<std::string_view> NormalNames(std::string_view path) {
  // The views point into the caller's characters, so the string behind `path` must outlive the
  // result.
  std::vector<std::string_view> names;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? "" : path.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(name);
  }
  return names;
}

}  // namespace

std::string PathFrom(const std::string& path, const std::string& directory) {
  auto absolute = [](const std::string& name) {
    return !name.empty() && name[0] == '/';
  };
  if (absolute(path)) return path;
  char buffer[4096];
  // With no current directory to build on, or one too long for the buffer, the path is returned
  // unchanged.
  if (getcwd(buffer, sizeof buffer) == nullptr) return path;
  const std::string here = buffer;
  // An empty `directory` leaves a trailing slash here, which NormalNames drops.
  const std::string from =
      absolute(directory) ? directory : here + "/" + directory;
  const std::string to = here + "/" + path;
  std::vector<std::string_view> target = NormalNames(to);
  std::vector<std::string_view> base = NormalNames(from);
  // From "/w", "lib/tools.bi" seen from "out/deep" compares w, lib, tools.bi with w, out, deep.
  // One name is common, so two "../" climb out of the base and the rest of the target follows:
  // "../../lib/tools.bi".
  std::size_t common = 0;
  while (common < target.size() && common < base.size() &&
         target[common] == base[common])
    ++common;
  std::string relative;
  for (std::size_t i = common; i < base.size(); ++i) relative += "../";
  for (std::size_t i = common; i < target.size(); ++i) {
    relative += target[i];
    relative += '/';
  }
  // Nothing to climb and nothing to add: both are the same place. Otherwise the last character is
  // a surplus slash.
  if (relative.empty()) return ".";
  relative.pop_back();
  return relative;
}

Status OpenRegularFile(const std::string& path, const std::string& name,
                       const char* role, int* fd, FileId* id) {
  return OpenInputFile(path, name, role, InputKinds::kRegular, fd, id);
}

Status OpenInputFile(const std::string& path, const std::string& name,
                     const char* role, InputKinds kinds, int* fd, FileId* id,
                     bool* regular) {
  const bool fifo_allowed = kinds == InputKinds::kRegularOrFifo;
  auto accepted = [fifo_allowed](mode_t mode) {
    return S_ISREG(mode) || (fifo_allowed && S_ISFIFO(mode));
  };
  // stat first, so that what is refused is not even opened; the check after
  // the open catches a file swapped in between. A FIFO that is refused is
  // opened without waiting for a writer.
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return OpenFailure(role, name, errno);
  if (!accepted(info.st_mode)) return NotRegular(role, name, info.st_mode);
  const int no_wait = fifo_allowed ? 0 : O_NONBLOCK;
  int opened = OpenRetrying(path.c_str(), O_RDONLY | no_wait | O_CLOEXEC);
  if (opened < 0) {
    // OpenRetrying retries other signals itself, so EINTR here means that the interrupt key was
    // pressed.
    if (errno == EINTR) return Status::Interrupted();
    return OpenFailure(role, name, errno);
  }
  if (fstat(opened, &info) != 0) {
    // close may change errno, so it is read first.
    int error = errno;
    close(opened);
    return OpenFailure(role, name, error);
  }
  if (!accepted(info.st_mode)) {
    close(opened);
    return NotRegular(role, name, info.st_mode);
  }
  // O_NONBLOCK served the open alone; it is cleared so that later reads wait for data. F_SETFL
  // does not touch close-on-exec, which is a flag of the descriptor.
  int flags = fcntl(opened, F_GETFL);
  if (flags < 0 || fcntl(opened, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    int error = errno;
    close(opened);
    return OpenFailure(role, name, error);
  }
  *fd = opened;
  // The identity comes from fstat on the open descriptor, so it names the file that will be read
  // even if the path now leads elsewhere.
  id->valid = true;
  id->device = static_cast<std::uint64_t>(info.st_dev);
  id->inode = static_cast<std::uint64_t>(info.st_ino);
  if (regular != nullptr) *regular = S_ISREG(info.st_mode);
  return Status::Ok();
}

}  // namespace srcmap
