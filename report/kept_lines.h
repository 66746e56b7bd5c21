// The listed lines that the HTML report keeps until the whole program has
// been read: each line's text, its place and the links on it, packed into
// one byte stream (a byte or two a line and a few a link besides the text),
// since a program of millions of lines is held whole. Past a few MiB the
// stream goes to an unnamed temporary file and is read back from it, so
// that a large program does not take memory in proportion to its size.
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
  // The bytes kept in memory before full blocks go to the temporary file.
  static constexpr std::size_t kMemoryBytes = 4 << 20;

  // `memory_bytes` bounds what is held in memory (for tests of the
  // temporary file); `spill_dir` is where that file is made, the directory
  // named by TMPDIR (else /tmp) when empty.
  explicit KeptLines(std::size_t memory_bytes = kMemoryBytes,
                     std::string spill_dir = "");
  KeptLines(const KeptLines&) = delete;
  KeptLines& operator=(const KeptLines&) = delete;
  ~KeptLines();

  // Keeps a line and its links, given in the order they stand. Where the
  // temporary file cannot be made or written, the lines stay in memory.
  void Add(const KeptLine& line, std::span<const KeptLink> links);
  std::size_t size() const { return count_; }
  // The bytes held, in memory and in the file, for tests of the packing.
  std::size_t bytes() const;
  // The bytes in the temporary file.
  std::size_t spilled_bytes() const { return spilled_bytes_; }

  // Reads the lines back in the order they were added.
  class Reader {
   public:
    explicit Reader(const KeptLines& lines) : lines_(lines) {}
    // The next line and its links (valid until the next call); false after
    // the last, or when the temporary file could not be read (see ok()).
    bool Next(KeptLine* line, std::vector<KeptLink>* links);
    // False when the temporary file could not be read back: the lines
    // after the last one read are lost.
    bool ok() const { return ok_; }

   private:
    // Makes the next block to read current; false after the last.
    bool NextBlock();

    const KeptLines& lines_;
    std::size_t spilled_ = 0;      // the next block of spilled_blocks_ to read
    std::size_t block_ = 0;        // in blocks_, once the spilled ones are read
    bool in_memory_ = false;       // the current block is blocks_[block_]
    const char* bytes_ = nullptr;  // the current block
    std::size_t size_ = 0;
    std::size_t at_ = 0;            // in that block
    std::unique_ptr<char[]> read_;  // a spilled block read back
    std::size_t read_room_ = 0;
    bool ok_ = true;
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
  // A block written to the temporary file.
  struct Spilled {
    std::uint64_t Offset = 0;
    std::size_t Size = 0;
  };

  // Writes every full block to the temporary file and frees it, once the
  // blocks held reach memory_bytes_.
  void SpillIfFull();

  std::vector<Block> blocks_;
  std::size_t held_ = 0;  // the room of blocks_
  std::size_t memory_bytes_;
  std::string spill_dir_;
  int spill_fd_ = -1;
  bool spill_failed_ = false;  // no more is written to the file
  std::vector<Spilled> spilled_blocks_;
  std::uint64_t spilled_bytes_ = 0;
  std::size_t count_ = 0;
  KeptLine last_;  // the line added last, that the next is told from
};

}  // namespace srcmap

#endif  // SRCMAP_REPORT_KEPT_LINES_H_
