#include "platform/text_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/fd_io.h"
#include "platform/file_names.h"
#include "platform/interrupt.h"

namespace srcmap {
namespace {

constexpr std::size_t kBufferSize = 8 * 1024;
// The bytes of a line that grow the caller's string directly; beyond them
// the line is gathered in pieces of this size and joined once it has ended,
// so that a line of gigabytes is never copied whole to grow (a copy that
// takes a second and that the interrupt key could not stop).
constexpr std::size_t kLinePieceSize = 1 << 20;
constexpr char kEndOfText = 26;  // Ctrl-Z

bool IsLineBreak(char c) { return c == '\n' || c == '\r' || c == kEndOfText; }

#if defined(__SSE2__)

// The first LF, CR or Ctrl-Z in [from, to), or `to`. Every byte of the
// source passes through here, so the text is tested sixteen bytes at a
// step: the three comparisons give one mask whose lowest set bit is the
// break.
const char* FindLineBreak(const char* from, const char* to) {
  const char* p = from;
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i eot = _mm_set1_epi8(kEndOfText);
  for (; to - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i breaks = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)),
        _mm_cmpeq_epi8(bytes, eot));
    const int mask = _mm_movemask_epi8(breaks);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
  for (; p < to; ++p) {
    if (IsLineBreak(*p)) return p;
  }
  return to;
}

#else

// True when one of the eight bytes of `word` is zero.
constexpr std::uint64_t kLowBits = 0x0101010101010101u;
bool HasZeroByte(std::uint64_t word) {
  return ((word - kLowBits) & ~word & (kLowBits << 7)) != 0;
}

// Without SSE2, the same eight bytes at a time (a byte equal to `c` is a
// zero byte of the word xor'ed with `c` in every place); only the eight
// that hold the break are tested one by one.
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

#endif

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
      carry_(std::move(other.carry_)),
      pieces_(std::move(other.pieces_)),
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
    carry_ = std::move(other.carry_);
    pieces_ = std::move(other.pieces_);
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

  int fd = -1;
  bool regular = true;
  Status status = OpenInputFile(path, name, role, InputKinds::kRegularOrFifo,
                                &fd, &id_, &regular);
  if (!status.ok()) return status;
  fd_ = fd;
  path_ = path;
  may_wait_ = !regular;
  return Status::Ok();
}

Status TextFileReader::ReadFailure(int error) const {
  return FileFailure("read", role_, name_, error);
}

Status TextFileReader::Fill() {
  // Checked for every buffer, so that a line of gigabytes is left at once.
  if (InterruptRequested()) return Status::Interrupted();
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

void TextFileReader::AddToLine(std::string* line, const char* from,
                               const char* to) {
  const std::size_t size = static_cast<std::size_t>(to - from);
  if (pieces_.empty() &&
      line->size() + size <= std::max(line->capacity(), kLinePieceSize)) {
    line->append(from, size);
    return;
  }
  while (from < to) {
    if (pieces_.empty() || pieces_.back().size() == kLinePieceSize) {
      pieces_.emplace_back();
      pieces_.back().reserve(kLinePieceSize);
    }
    std::string& piece = pieces_.back();
    const std::size_t take = std::min(static_cast<std::size_t>(to - from),
                                      kLinePieceSize - piece.size());
    piece.append(from, take);
    from += take;
  }
}

Status TextFileReader::JoinLine(std::string* line) {
  if (pieces_.empty()) return Status::Ok();
  std::size_t total = line->size();
  for (const std::string& piece : pieces_) total += piece.size();
  line->reserve(total);
  for (std::string& piece : pieces_) {
    if (InterruptRequested()) {
      pieces_.clear();
      return Status::Interrupted();
    }
    line->append(piece);
    std::string().swap(piece);  // its memory back as soon as it is copied
  }
  pieces_.clear();
  return Status::Ok();
}

// A line that lies within the buffer is handed out where it stands; only
// one that spans buffers is copied, into carry_.
Status TextFileReader::ReadLine(std::string_view* line, bool* at_end) {
  carry_.clear();
  pieces_.clear();
  *line = std::string_view();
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
        Status joined = JoinLine(&carry_);
        *line = carry_;
        *at_end = carry_.empty();
        return joined;
      }
      Status filled = Fill();
      if (!filled.ok()) {
        pieces_.clear();
        return filled;
      }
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
    begin_ = static_cast<std::size_t>(stop - buffer_.data());
    offset_ += stop - from;
    if (stop == to) {
      AddToLine(&carry_, from, stop);
      continue;
    }
    ++begin_;
    ++offset_;
    if (*stop == '\r') {
      pending_cr_ = true;
    } else if (*stop != '\n') {
      // Ctrl-Z: nothing after it is read.
      eof_ = true;
      begin_ = end_;
    }
    Status joined = Status::Ok();
    if (carry_.empty() && pieces_.empty()) {
      *line = std::string_view(from, static_cast<std::size_t>(stop - from));
    } else {
      AddToLine(&carry_, from, stop);
      joined = JoinLine(&carry_);
      *line = carry_;
    }
    // A Ctrl-Z that begins a line ends the text without one.
    if (eof_) *at_end = line->empty();
    return joined;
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
  carry_.clear();
  pieces_.clear();
  std::vector<char>().swap(buffer_);
  begin_ = end_ = 0;
}

}  // namespace srcmap
