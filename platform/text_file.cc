#include "platform/text_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/fd_io.h"
#include "platform/file_names.h"
#include "platform/interrupt.h"

namespace srcmap {
namespace {

constexpr std::size_t kBufferSize = 8 * 1024;
constexpr char kEndOfText = 26;  // Ctrl-Z

bool IsLineBreak(char c) { return c == '\n' || c == '\r' || c == kEndOfText; }

// True when one of the eight bytes of `word` is zero.
constexpr std::uint64_t kLowBits = 0x0101010101010101u;
bool HasZeroByte(std::uint64_t word) {
  return ((word - kLowBits) & ~word & (kLowBits << 7)) != 0;
}

// The first LF, CR or Ctrl-Z in [from, to), or `to`. Every byte of the
// source passes through here, so the text is tested eight bytes at a time
// (a byte equal to `c` is a zero byte of the word xor'ed with `c` in every
// place) and only the eight that hold the break are tested one by one.
const char* FindLineBreak(const char* from, const char* to) {
  const char* p = from;
  for (; to - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (HasZeroByte(word ^ (kLowBits * '\n')) ||
        HasZeroByte(word ^ (kLowBits * '\r')) ||
        HasZeroByte(word ^ (kLowBits * kEndOfText))) {
      break;
    }
  }
  for (; p < to; ++p) {
    if (IsLineBreak(*p)) return p;
  }
  return to;
}

}  // namespace

TextFileReader::TextFileReader(TextFileReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      path_(std::move(other.path_)),
      role_(other.role_),
      id_(other.id_),
      buffer_(std::move(other.buffer_)),
      begin_(std::exchange(other.begin_, 0)),
      end_(std::exchange(other.end_, 0)),
      offset_(other.offset_),
      line_offset_(other.line_offset_),
      eof_(other.eof_),
      pending_cr_(other.pending_cr_),
      may_wait_(other.may_wait_),
      before_wait_(std::move(other.before_wait_)) {}

TextFileReader& TextFileReader::operator=(TextFileReader&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
    path_ = std::move(other.path_);
    role_ = other.role_;
    id_ = other.id_;
    buffer_ = std::move(other.buffer_);
    begin_ = std::exchange(other.begin_, 0);
    end_ = std::exchange(other.end_, 0);
    offset_ = other.offset_;
    line_offset_ = other.line_offset_;
    eof_ = other.eof_;
    pending_cr_ = other.pending_cr_;
    may_wait_ = other.may_wait_;
    before_wait_ = std::move(other.before_wait_);
  }
  return *this;
}

TextFileReader::~TextFileReader() { Close(); }

void TextFileReader::Reset(const std::string& name, const char* role) {
  Close();
  name_ = name;
  path_.clear();
  role_ = role;
  id_ = FileId();
  begin_ = end_ = 0;
  offset_ = line_offset_ = 0;
  eof_ = false;
  pending_cr_ = false;
  may_wait_ = false;
}

Status TextFileReader::OpenRegular(const std::string& path,
                                   const std::string& name, const char* role) {
  Reset(name, role);
  int fd = -1;
  Status status = OpenRegularFile(path, name, role, &fd, &id_);
  if (!status.ok()) return status;
  fd_ = fd;
  path_ = path;
  return Status::Ok();
}

Status TextFileReader::Open(const std::string& name, const char* role) {
  Reset(name, role);
  std::string path;
  Status resolved = ResolveInputName(name, role, &path);
  if (!resolved.ok()) return resolved;

  int fd = OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EINTR) return Status::Interrupted();
    return FileFailure("open", role, name, errno);
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    int error = errno;
    close(fd);
    return ReadFailure(error);
  }
  if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode) &&
      !S_ISCHR(info.st_mode)) {
    close(fd);
    if (S_ISDIR(info.st_mode)) return ReadFailure(EISDIR);
    return FileFailure("read", role, name, "Not a text file");
  }
  fd_ = fd;
  path_ = path;
  may_wait_ = !S_ISREG(info.st_mode);
  id_.valid = true;
  id_.device = static_cast<std::uint64_t>(info.st_dev);
  id_.inode = static_cast<std::uint64_t>(info.st_ino);
  return Status::Ok();
}

Status TextFileReader::ReadFailure(int error) const {
  return FileFailure("read", role_, name_, error);
}

Status TextFileReader::Fill() {
  if (buffer_.size() != kBufferSize) buffer_.assign(kBufferSize, 0);
  begin_ = end_ = 0;
  if (may_wait_ && before_wait_) before_wait_();
  for (;;) {
    ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      end_ = static_cast<std::size_t>(n);
      return Status::Ok();
    }
    if (n == 0) {
      eof_ = true;
      return Status::Ok();
    }
    if (errno == EINTR) {
      if (InterruptRequested()) return Status::Interrupted();
      continue;
    }
    return ReadFailure(errno);
  }
}

Status TextFileReader::ReadLine(std::string* line, bool* at_end) {
  line->clear();
  *at_end = false;
  line_offset_ = offset_;
  if (fd_ < 0) {
    *at_end = true;
    return Status::Ok();
  }
  for (;;) {
    if (begin_ == end_) {
      if (eof_) {
        // The text ended: a last line without terminator is still a line.
        *at_end = line->empty();
        return Status::Ok();
      }
      Status filled = Fill();
      if (!filled.ok()) return filled;
      continue;
    }
    if (pending_cr_) {
      pending_cr_ = false;
      if (buffer_[begin_] == '\n') {
        ++begin_;
        line_offset_ = ++offset_;
        continue;
      }
    }
    const char* from = buffer_.data() + begin_;
    const char* to = buffer_.data() + end_;
    const char* stop = FindLineBreak(from, to);
    line->append(from, stop);
    begin_ = static_cast<std::size_t>(stop - buffer_.data());
    offset_ += stop - from;
    if (stop == to) continue;
    ++begin_;
    ++offset_;
    if (*stop == '\n') return Status::Ok();
    if (*stop == '\r') {
      pending_cr_ = true;
      return Status::Ok();
    }
    // Ctrl-Z: nothing after it is read.
    eof_ = true;
    begin_ = end_;
  }
}

void TextFileReader::Park() {
  if (fd_ < 0) return;
  std::size_t unread = end_ - begin_;
  if (unread > 0 &&
      lseek(fd_, -static_cast<off_t>(unread), SEEK_CUR) == static_cast<off_t>(-1)) {
    // Not seekable (a pipe): keep just the unread bytes.
    std::vector<char> rest(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
                           buffer_.begin() + static_cast<std::ptrdiff_t>(end_));
    buffer_.swap(rest);
    begin_ = 0;
    end_ = unread;
    return;
  }
  std::vector<char>().swap(buffer_);
  begin_ = end_ = 0;
}

void TextFileReader::Close() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  std::vector<char>().swap(buffer_);
  begin_ = end_ = 0;
}

}  // namespace srcmap
