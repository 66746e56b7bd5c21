#include "platform/safe_output.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <random>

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
  return Status::Failed("Output file " + target.name + " is the " +
                        input_role + "; it was not overwritten");
}

TemporaryOutput::~TemporaryOutput() { Discard(); }

Status TemporaryOutput::Create(const OutputTarget& target) {
  Discard();
  if (target.exists && !target.regular) {
    return Status::Failed("Cannot open output file " + target.name +
                          ": Not a regular file");
  }
  // A replacement starts private and gets the old file's rights below; a
  // new file gets what the umask leaves of 0666, as a plain open would.
  const mode_t create_mode = target.exists ? 0600 : 0666;
  for (int attempt = 0; attempt < kMaxTemporaryNames; ++attempt) {
    std::string path = TemporaryName(target.path, RandomSalt());
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  create_mode);
    if (fd < 0) {
      if (errno == EEXIST || errno == EINTR) continue;
      return OpenFailure(target.name, errno);
    }
    fd_ = fd;
    path_ = path;
    break;
  }
  if (fd_ < 0) return OpenFailure(target.name, EEXIST);
  target_path_ = target.path;
  name_ = target.name;
  if (target.exists) {
    // The owner is kept where that is allowed (a privileged run), else the
    // file belongs to whoever runs the program; the rights are always kept,
    // set after fchown, which may clear set-id bits.
    [[maybe_unused]] int kept = fchown(fd_, target.owner, target.group);
    if (fchmod(fd_, target.mode) != 0) {
      int error = errno;
      Discard();
      return OpenFailure(target.name, error);
    }
  }
  return Status::Ok();
}

Status TemporaryOutput::Commit() {
  if (fd_ < 0) return Status::Ok();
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
  if (!path_.empty()) {
    unlink(path_.c_str());
    path_.clear();
  }
}

}  // namespace srcmap
