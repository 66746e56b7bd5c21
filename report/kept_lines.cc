#include "report/kept_lines.h"

#include <algorithm>

namespace srcmap {

namespace {

// The room of a block, unless one line needs more.
constexpr std::size_t kBlockSize = 1 << 20;

}  // namespace

// Each line is packed as a record: the differences of its running number,
// file and file line from the line before (signed), its text's length and
// its number of links; then each link as the distance of its column from
// the end of the link before (signed), its length, and its target and kind
// in one number. Every number is written in 7-bit groups, low first, the
// high bit set on all but the last.

void KeptLines::Put(std::uint64_t value) {
  while (value >= 0x80) {
    record_.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  record_.push_back(static_cast<char>(value));
}

void KeptLines::PutSigned(std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  Put((bits << 1) ^ (value < 0 ? ~std::uint64_t{0} : 0));
}

void KeptLines::Add(const KeptLine& line, std::span<const KeptLink> links) {
  record_.clear();
  PutSigned(line.LineNo - last_.LineNo);
  PutSigned(std::int64_t{line.File} - last_.File);
  PutSigned(line.FileLine - last_.FileLine);
  Put(line.Text.size());
  Put(links.size());
  ColumnNumber end = 1;
  for (const KeptLink& link : links) {
    PutSigned(link.Column - end);
    Put(static_cast<std::uint64_t>(link.Length));
    Put((static_cast<std::uint64_t>(link.Target) << 3) | (link.To & 7u));
    end = link.Column + link.Length;
  }
  const std::size_t need = record_.size() + line.Text.size();
  if (blocks_.empty() ||
      blocks_.back().capacity() - blocks_.back().size() < need) {
    blocks_.emplace_back().reserve(std::max(kBlockSize, need));
  }
  blocks_.back() += record_;
  blocks_.back() += line.Text;
  last_ = line;
  last_.Text = {};
  ++count_;
}

std::uint64_t KeptLines::Reader::Take() {
  std::uint64_t value = 0;
  int shift = 0;
  for (;;) {
    const auto byte = static_cast<std::uint8_t>(lines_.blocks_[block_][at_++]);
    value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return value;
    shift += 7;
  }
}

std::int64_t KeptLines::Reader::TakeSigned() {
  const std::uint64_t bits = Take();
  return static_cast<std::int64_t>((bits >> 1) ^ (~(bits & 1) + 1));
}

std::size_t KeptLines::bytes() const {
  std::size_t held = 0;
  for (const std::string& block : blocks_) held += block.size();
  return held;
}

bool KeptLines::Reader::Next(KeptLine* line, std::vector<KeptLink>* links) {
  while (block_ < lines_.blocks_.size() &&
         at_ == lines_.blocks_[block_].size()) {
    ++block_;
    at_ = 0;
  }
  if (block_ == lines_.blocks_.size()) return false;
  last_.LineNo += TakeSigned();
  last_.File = static_cast<std::int32_t>(last_.File + TakeSigned());
  last_.FileLine += TakeSigned();
  const std::size_t length = Take();
  std::size_t count = Take();
  links->clear();
  ColumnNumber end = 1;
  for (; count > 0; --count) {
    KeptLink link;
    link.Column = end + TakeSigned();
    link.Length = static_cast<ColumnNumber>(Take());
    const std::uint64_t target = Take();
    link.Target = static_cast<std::int64_t>(target >> 3);
    link.To = static_cast<std::uint8_t>(target & 7u);
    end = link.Column + link.Length;
    links->push_back(link);
  }
  last_.Text = std::string_view(lines_.blocks_[block_]).substr(at_, length);
  at_ += length;
  *line = last_;
  return true;
}

}  // namespace srcmap
