// The listed lines that the HTML report keeps until the whole program has
// been read: each line's text, its place and the links on it, packed into
// one byte stream (a byte or two a line and a few a link besides the text),
// since a program of millions of lines is held whole.
#ifndef SRCMAP_REPORT_KEPT_LINES_H_
#define SRCMAP_REPORT_KEPT_LINES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/counts.h"

namespace srcmap {

// A stretch of a kept line that becomes a link.
struct KeptLink {
  ColumnNumber Column = 0;  // from 1, in source bytes
  ColumnNumber Length = 0;
  std::int64_t Target = 0;  // what it leads to; its meaning is the writer's
  std::uint8_t To = 0;      // which kind of target, below 8

  bool operator==(const KeptLink&) const = default;
};

// A kept line as read back.
struct KeptLine {
  LineNumber LineNo = 0;    // its running number
  std::int32_t File = 0;    // the file it comes from
  LineNumber FileLine = 0;  // its line within that file
  std::string_view Text;
  // The text's leading tabs, and the end of the stretch after them that
  // holds nothing but printable ASCII written as it is (no tab, no
  // character HTML escapes): Tabs <= Plain <= Text.size().
  std::size_t Tabs = 0;
  std::size_t Plain = 0;
};

class KeptLines {
 public:
  // Keeps a line and its links, given in the order they stand.
  void Add(const KeptLine& line, std::span<const KeptLink> links);
  std::size_t size() const { return count_; }
  // The bytes held, for tests of the packing.
  std::size_t bytes() const;

  // Reads the lines back in the order they were added.
  class Reader {
   public:
    explicit Reader(const KeptLines& lines) : lines_(lines) {}
    // The next line and its links (valid until the next call); false after
    // the last.
    bool Next(KeptLine* line, std::vector<KeptLink>* links);

   private:
    const KeptLines& lines_;
    std::size_t block_ = 0;  // in blocks_
    std::size_t at_ = 0;     // in that block
    KeptLine last_;
  };

 private:
  // Each line's record is followed by its text, and a record never
  // straddles two blocks: the blocks are filled up and never grow, so that
  // a program held whole costs no copy and no spare room of a buffer that
  // doubles.
  struct Block {
    std::unique_ptr<char[]> Bytes;
    std::size_t Size = 0;
    std::size_t Room = 0;
  };
  std::vector<Block> blocks_;
  std::size_t count_ = 0;
  KeptLine last_;  // the line added last, that the next is told from
};

}  // namespace srcmap

#endif  // SRCMAP_REPORT_KEPT_LINES_H_
