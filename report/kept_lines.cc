#include "report/kept_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/fd_io.h"
#include "platform/safe_output.h"

namespace srcmap {

namespace {

// The room of a block, unless one line needs more.
constexpr std::size_t kBlockSize = 1 << 20;

// Writes to the temporary file go on through the interrupt key: the run
// stops at its next check.
bool NeverStop() { return false; }

// Reads `size` bytes at `offset` of `fd` into `into`; false on any failure.
bool ReadAt(int fd, char* into, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    const ssize_t got = pread(fd, into, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace

KeptLines::KeptLines(std::size_t memory_bytes, std::string spill_dir)
    : memory_bytes_(memory_bytes), spill_dir_(std::move(spill_dir)) {}

KeptLines::~KeptLines() {
  if (spill_fd_ >= 0) close(spill_fd_);
}

void KeptLines::SpillIfFull() {
  if (spill_failed_ || held_ < memory_bytes_ || blocks_.empty()) return;
  if (spill_fd_ < 0) {
    if (spill_dir_.empty()) spill_dir_ = ScratchDirectory();
    spill_fd_ = OpenScratchFile(spill_dir_);
    if (spill_fd_ < 0) {
      spill_failed_ = true;
      return;
    }
  }
  // Every block held is full: the next line is to start a new one.
  std::size_t written = 0;
  for (; written < blocks_.size(); ++written) {
    const Block& block = blocks_[written];
    std::size_t done = 0;
    if (WriteAll(spill_fd_, std::string_view(block.Bytes.get(), block.Size),
                 &done, NeverStop) != 0) {
      // The block stays in memory, and so do the ones after it.
      spill_failed_ = true;
      break;
    }
    spilled_blocks_.push_back(Spilled{spilled_bytes_, block.Size});
    spilled_bytes_ += block.Size;
    held_ -= block.Room;
  }
  blocks_.erase(blocks_.begin(),
                blocks_.begin() + static_cast<std::ptrdiff_t>(written));
}

// Each line is packed as a record: its text's length; its number of links
// times four, plus two when its leading tabs and the distance of its plain
// stretch's end from the text's end follow (else the line is plain
// throughout), plus one when the differences of its running number, file
// and file line from the line before follow (signed; else they are 1, 0
// and 1, as for nearly every line); then each link as the distance of its
// column from the end of the link before (signed), its length, and its
// target and kind in one number. Every number is written in 7-bit groups,
// low first, the high bit set on all but the last.

namespace {

// The most bytes a number takes.
constexpr std::size_t kMostBytes = 10;

char* Put(char* at, std::uint64_t value) {
  while (value >= 0x80) {
    *at++ = static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  *at++ = static_cast<char>(value);
  return at;
}

char* PutSigned(char* at, std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  return Put(at, (bits << 1) ^ (value < 0 ? ~std::uint64_t{0} : 0));
}

}  // namespace

void KeptLines::Add(const KeptLine& line, std::span<const KeptLink> links) {
  const std::size_t need =
      (7 + 3 * links.size()) * kMostBytes + line.Text.size();
  if (blocks_.empty() || blocks_.back().Room - blocks_.back().Size < need) {
    SpillIfFull();
    Block& block = blocks_.emplace_back();
    block.Room = std::max(kBlockSize, need);
    block.Bytes = std::make_unique_for_overwrite<char[]>(block.Room);
    held_ += block.Room;
  }
  Block& block = blocks_.back();
  char* at = block.Bytes.get() + block.Size;
  at = Put(at, line.Text.size());
  const bool plain = line.Tabs == 0 && line.Plain == line.Text.size();
  const bool next = line.LineNo == last_.LineNo + 1 &&
                    line.File == last_.File &&
                    line.FileLine == last_.FileLine + 1;
  at = Put(at, 4 * links.size() + (plain ? 0 : 2) + (next ? 0 : 1));
  if (!next) {
    at = PutSigned(at, line.LineNo - last_.LineNo);
    at = PutSigned(at, std::int64_t{line.File} - last_.File);
    at = PutSigned(at, line.FileLine - last_.FileLine);
  }
  if (!plain) {
    at = Put(at, line.Tabs);
    at = Put(at, line.Text.size() - line.Plain);
  }
  ColumnNumber end = 1;
  for (const KeptLink& link : links) {
    at = PutSigned(at, link.Column - end);
    at = Put(at, static_cast<std::uint64_t>(link.Length));
    at = Put(at,
             (static_cast<std::uint64_t>(link.Target) << 3) | (link.To & 7u));
    end = link.Column + link.Length;
  }
  if (!line.Text.empty()) {
    std::memcpy(at, line.Text.data(), line.Text.size());
    at += line.Text.size();
  }
  block.Size = static_cast<std::size_t>(at - block.Bytes.get());
  last_ = line;
  last_.Text = {};
  ++count_;
}

namespace {

// The number at `*at`, which is moved past it.
[[gnu::always_inline]] inline std::uint64_t Take(const unsigned char** at) {
  const unsigned char* next = *at;
  std::uint64_t value = *next++;
  if (value >= 0x80) {
    value &= 0x7F;
    int shift = 7;
    for (;;) {
      const unsigned char byte = *next++;
      value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) break;
      shift += 7;
    }
  }
  *at = next;
  return value;
}

[[gnu::always_inline]] inline std::int64_t TakeSigned(
    const unsigned char** at) {
  const std::uint64_t bits = Take(at);
  return static_cast<std::int64_t>((bits >> 1) ^ (~(bits & 1) + 1));
}

}  // namespace

std::size_t KeptLines::bytes() const {
  std::size_t held = spilled_bytes_;
  for (const Block& block : blocks_) held += block.Size;
  return held;
}

// The spilled blocks come first: every block spilled is older than every
// block held.
bool KeptLines::Reader::NextBlock() {
  if (spilled_ < lines_.spilled_blocks_.size()) {
    const Spilled& block = lines_.spilled_blocks_[spilled_++];
    if (block.Size > read_room_) {
      read_ = std::make_unique_for_overwrite<char[]>(block.Size);
      read_room_ = block.Size;
    }
    if (!ReadAt(lines_.spill_fd_, read_.get(), block.Size, block.Offset)) {
      ok_ = false;
      return false;
    }
    bytes_ = read_.get();
    size_ = block.Size;
  } else {
    if (in_memory_) ++block_;
    if (block_ >= lines_.blocks_.size()) return false;
    in_memory_ = true;
    bytes_ = lines_.blocks_[block_].Bytes.get();
    size_ = lines_.blocks_[block_].Size;
  }
  at_ = 0;
  return true;
}

bool KeptLines::Reader::Next(KeptLine* line, std::vector<KeptLink>* links) {
  if (!ok_) return false;
  while (at_ == size_) {
    if (!NextBlock()) return false;
  }
  // Read through a local pointer: a line holds a dozen numbers or more.
  const char* const bytes = bytes_;
  const auto* at = reinterpret_cast<const unsigned char*>(bytes + at_);
  const std::size_t length = Take(&at);
  const std::size_t count_and_kind = Take(&at);
  const std::size_t count = count_and_kind >> 2;
  if ((count_and_kind & 1) == 0) {
    ++last_.LineNo;
    ++last_.FileLine;
  } else {
    last_.LineNo += TakeSigned(&at);
    last_.File = static_cast<std::int32_t>(last_.File + TakeSigned(&at));
    last_.FileLine += TakeSigned(&at);
  }
  last_.Tabs = 0;
  last_.Plain = length;
  if ((count_and_kind & 2) != 0) {
    last_.Tabs = Take(&at);
    last_.Plain = length - Take(&at);
  }
  links->resize(count);
  ColumnNumber end = 1;
  for (KeptLink& link : *links) {
    link.Column = end + TakeSigned(&at);
    link.Length = static_cast<ColumnNumber>(Take(&at));
    const std::uint64_t target = Take(&at);
    link.Target = static_cast<std::int64_t>(target >> 3);
    link.To = static_cast<std::uint8_t>(target & 7u);
    end = link.Column + link.Length;
  }
  const auto* const text = reinterpret_cast<const char*>(at);
  last_.Text = std::string_view(text, length);
  at_ = static_cast<std::size_t>(text - bytes) + length;
  *line = last_;
  return true;
}

}  // namespace srcmap
