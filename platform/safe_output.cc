#include "platform/safe_output.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/capability.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

#include "platform/fd_io.h"
#include "platform/file_names.h"

namespace srcmap {
namespace {

// Symbolic links followed before the name counts as a loop.
constexpr int kMaxLinks = 40;
// Names tried for a temporary file before giving up.
constexpr int kMaxTemporaryNames = 100;
// The longest target name kept in a temporary name (255 is the usual limit
// of a name).
constexpr std::size_t kMaxKeptNameLength = 200;
// A report written in place is copied into its file in pieces of this size.
constexpr std::size_t kCopySize = 64 * 1024;

Status OpenFailure(const std::string& name, int error) {
  return Status::Failed("Cannot open output file " + name + ": " +
                        std::strerror(error));
}

// `link`, read from the symbolic link `path`, as a path of its own.
std::string LinkTarget(const std::string& path, const std::string& link) {
  if (!link.empty() && link[0] == '/') return link;
  std::string dir = DirectoryOf(path);
  if (dir.empty()) return link;
  if (dir == "/") return "/" + link;
  return dir + "/" + link;
}

// Follows symbolic links at the end of `*path`. Sets `*exists` and `*info`
// for an entry that is there; a dangling link ends at the missing name.
int FollowLinks(std::string* path, bool* exists, struct stat* info) {
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    if (lstat(path->c_str(), info) != 0) {
      if (errno != ENOENT) return errno;
      *exists = false;
      return 0;
    }
    if (!S_ISLNK(info->st_mode)) {
      *exists = true;
      return 0;
    }
    std::string link(static_cast<std::size_t>(info->st_size) + 1, '\0');
    ssize_t n = readlink(path->c_str(), link.data(), link.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) >= link.size()) continue;  // it grew
    link.resize(static_cast<std::size_t>(n));
    *path = LinkTarget(*path, link);
  }
  return ELOOP;
}

// A name for a temporary file beside `target`: hidden, and not likely to
// be in use.
std::string TemporaryName(const std::string& target, std::uint64_t salt) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string dir = DirectoryOf(target);
  std::string base = target.substr(dir.empty() ? 0 : target.rfind('/') + 1);
  // A long name leaves no room for the suffix: a name of its own then.
  std::string name = base.size() > kMaxKeptNameLength ? std::string(".srcmap-")
                                                      : "." + base + ".srcmap-";
  for (int i = 0; i < 8; ++i) {
    name += kDigits[salt % 36];
    salt /= 36;
  }
  if (dir.empty()) return name;
  if (dir == "/") return "/" + name;
  return dir + "/" + name;
}

std::uint64_t RandomSalt() {
  static std::mt19937_64 generator{std::random_device{}() ^
                                   static_cast<std::uint64_t>(getpid())};
  return generator();
}

// The directory a file beside `path` is made in, for open(2).
std::string DirectoryToOpen(const std::string& path) {
  std::string dir = DirectoryOf(path);
  return dir.empty() ? "." : dir;
}

// The same, as a message shows it.
std::string ShownDirectory(const std::string& path) {
  std::string dir = DirectoryOf(path);
  return dir.empty() ? "the current directory" : dir;
}

// The name under which the system shows the file open on `fd`.
std::string DescriptorPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// An unnamed file in `dir` opened with `flags`, or -1 where the file system
// makes none, or where it could not be given a name later (no /proc).
int OpenUnnamed(const std::string& dir, int flags, mode_t mode) {
#ifdef O_TMPFILE
  int fd = open(dir.c_str(), O_TMPFILE | flags | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat by_fd;
  struct stat by_name;
  if (fstat(fd, &by_fd) != 0 ||
      stat(DescriptorPath(fd).c_str(), &by_name) != 0 ||
      by_fd.st_ino != by_name.st_ino || by_fd.st_dev != by_name.st_dev) {
    close(fd);
    return -1;
  }
  return fd;
#else
  (void)dir;
  (void)flags;
  (void)mode;
  return -1;
#endif
}

// True when this process may remove or replace files that are not its own
// in a sticky directory.
bool MayReplaceOthersFiles() {
#ifdef __linux__
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) == 0) {
    return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
  }
#endif
  return geteuid() == 0;
}

// True when a file renamed over `target` would be refused: its directory
// is sticky (as /tmp is) and neither the directory nor the target belongs
// to this user.
bool StickyDirectoryKeepsTarget(const OutputTarget& target) {
  if (!target.exists) return false;
  struct stat dir;
  if (stat(DirectoryToOpen(target.path).c_str(), &dir) != 0) return false;
  if ((dir.st_mode & S_ISVTX) == 0) return false;
  const uid_t me = geteuid();
  if (target.owner == me || dir.st_uid == me) return false;
  return !MayReplaceOthersFiles();
}

// True for the failures of making a file that mean this user may not make
// one there.
bool IsRefusal(int error) { return error == EACCES || error == EPERM; }

}  // namespace

Status FindOutputTarget(const std::string& path, const std::string& name,
                        OutputTarget* target) {
  *target = OutputTarget();
  target->name = name;
  target->path = path;
  struct stat info;
  int error = FollowLinks(&target->path, &target->exists, &info);
  if (error != 0) return OpenFailure(name, error);
  if (!target->exists) return Status::Ok();
  if (S_ISDIR(info.st_mode)) return OpenFailure(name, EISDIR);
  target->regular = S_ISREG(info.st_mode);
  target->id.valid = true;
  target->id.device = static_cast<std::uint64_t>(info.st_dev);
  target->id.inode = static_cast<std::uint64_t>(info.st_ino);
  target->mode = info.st_mode & 07777;
  target->owner = info.st_uid;
  target->group = info.st_gid;
  // Renaming would replace a file that may not be written: refuse it as an
  // open for writing would.
  if (target->regular &&
      faccessat(AT_FDCWD, target->path.c_str(), W_OK, AT_EACCESS) != 0) {
    return OpenFailure(name, errno);
  }
  return Status::Ok();
}

Status CheckNotOutputTarget(const OutputTarget& target, const FileId& input,
                            const std::string& input_role) {
  if (!SameFile(target.id, input)) return Status::Ok();
  return Status::Failed("Output file " + target.name + " is the " + input_role +
                        "; it was not overwritten");
}

TemporaryOutput::~TemporaryOutput() { Discard(); }

Status TemporaryOutput::Create(const OutputTarget& target) {
  Discard();
  if (target.exists && !target.regular) {
    return Status::Failed("Cannot open output file " + target.name +
                          ": Not a regular file");
  }
  target_path_ = target.path;
  name_ = target.name;
  if (StickyDirectoryKeepsTarget(target)) return CreateScratch(target);
  int error = 0;
  Status status = CreateBeside(target, &error);
  if (status.ok() || !IsRefusal(error)) return status;
  if (target.exists) return CreateScratch(target);
  return Status::Failed(
      "Cannot open output file " + target.name + ": cannot create a file in " +
      ShownDirectory(target.path) + " (" + std::strerror(error) + ")");
}

Status TemporaryOutput::CreateBeside(const OutputTarget& target, int* error) {
  // A replacement starts private and gets the old file's rights below; a
  // new file gets what the umask leaves of 0666, as a plain open would.
  const mode_t create_mode = target.exists ? 0600 : 0666;
  fd_ = OpenUnnamed(DirectoryToOpen(target.path), O_WRONLY, create_mode);
  unnamed_ = fd_ >= 0;
  for (int attempt = 0; fd_ < 0 && attempt < kMaxTemporaryNames; ++attempt) {
    std::string path = TemporaryName(target.path, RandomSalt());
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  create_mode);
    if (fd < 0) {
      if (errno == EEXIST || errno == EINTR) continue;
      *error = errno;
      return OpenFailure(target.name, errno);
    }
    fd_ = fd;
    path_ = path;
  }
  if (fd_ < 0) {
    *error = EEXIST;
    return OpenFailure(target.name, EEXIST);
  }
  if (target.exists) {
    // The owner is kept where that is allowed (a privileged run), else the
    // file belongs to whoever runs the program; the rights are always kept,
    // set after fchown, which may clear set-id bits.
    [[maybe_unused]] int kept = fchown(fd_, target.owner, target.group);
    if (fchmod(fd_, target.mode) != 0) {
      *error = errno;
      Discard();
      return OpenFailure(target.name, *error);
    }
  }
  return Status::Ok();
}

std::string ScratchDirectory() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

int OpenScratchFile(const std::string& dir) {
  const int fd = OpenUnnamed(dir, O_RDWR, 0600);
  if (fd >= 0) return fd;
  std::string pattern = dir + "/.srcmap-XXXXXX";
  const int named = mkostemp(pattern.data(), O_CLOEXEC);
  if (named >= 0) unlink(pattern.c_str());
  return named;
}

Status TemporaryOutput::CreateScratch(const OutputTarget& target) {
  const std::string dir = ScratchDirectory();
  fd_ = OpenScratchFile(dir);
  if (fd_ < 0) {
    const int error = errno;
    return Status::Failed("Cannot open output file " + target.name +
                          ": cannot create a scratch file in " + dir + " (" +
                          std::strerror(error) + ")");
  }
  in_place_ = true;
  return Status::Ok();
}

Status TemporaryOutput::NameUnnamed() {
  const std::string unnamed = DescriptorPath(fd_);
  for (int attempt = 0; attempt < kMaxTemporaryNames; ++attempt) {
    std::string path = TemporaryName(target_path_, RandomSalt());
    if (linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, path.c_str(),
               AT_SYMLINK_FOLLOW) == 0) {
      path_ = path;
      unnamed_ = false;
      return Status::Ok();
    }
    if (errno != EEXIST && errno != EINTR) break;
  }
  return Status::Failed("Cannot replace output file " + name_ + ": " +
                        std::strerror(errno));
}

Status TemporaryOutput::CopyIntoTarget() {
  int out;
  do {
    out = open(target_path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  } while (out < 0 && errno == EINTR);
  int error = out < 0 ? errno : 0;
  std::string piece(kCopySize, '\0');
  for (off_t offset = 0; error == 0;) {
    ssize_t n = pread(fd_, piece.data(), piece.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) error = errno;
      break;
    }
    std::size_t done = 0;
    // The report is finished: a signal does not stop its copy half-way.
    error = WriteAll(
        out, std::string_view(piece.data(), static_cast<std::size_t>(n)), &done,
        [] { return false; });
    offset += n;
  }
  if (out >= 0 && close(out) != 0 && error == 0 && errno != EINTR) {
    error = errno;
  }
  Discard();
  if (error != 0) {
    return Status::Failed("Cannot write output file " + name_ + ": " +
                          std::strerror(error));
  }
  return Status::Ok();
}

Status TemporaryOutput::Commit() {
  if (fd_ < 0) return Status::Ok();
  if (in_place_) return CopyIntoTarget();
  if (unnamed_) {
    Status named = NameUnnamed();
    if (!named.ok()) {
      Discard();
      return named;
    }
  }
  int closed = close(fd_);
  int error = errno;
  fd_ = -1;
  if (closed != 0 && error != EINTR) {
    Discard();
    return Status::Failed("Cannot write output file " + name_ + ": " +
                          std::strerror(error));
  }
  if (rename(path_.c_str(), target_path_.c_str()) != 0) {
    error = errno;
    Discard();
    return Status::Failed("Cannot replace output file " + name_ + ": " +
                          std::strerror(error));
  }
  path_.clear();
  return Status::Ok();
}

void TemporaryOutput::Discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  unnamed_ = false;
  in_place_ = false;
  if (!path_.empty()) {
    unlink(path_.c_str());
    path_.clear();
  }
}

}  // namespace srcmap
