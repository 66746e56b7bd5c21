// Reads a text file line by line: lines end at LF, CR LF or a lone CR, a
// Ctrl-Z ends the text, and every other byte is kept as it is.
#ifndef SRCMAP_PLATFORM_TEXT_FILE_H_
#define SRCMAP_PLATFORM_TEXT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_id.h"
#include "platform/status.h"

namespace srcmap {

class TextFileReader {
 public:
  TextFileReader() = default;
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;
  TextFileReader(TextFileReader&& other) noexcept;
  TextFileReader& operator=(TextFileReader&& other) noexcept;
  ~TextFileReader();

  // Opens `name`, resolved as ResolveInputName does. NotFound when it does
  // not exist; Failed when it cannot be opened or is not a regular file or
  // FIFO (a directory or a device, say: see OpenInputFile). `role` ("source
  // file", "$INCLUDE file") names the file in the messages; it must outlive the
  // reader (a string literal).
  Status Open(const std::string& name, const char* role = "file");
  // Opens `path`, already resolved from `name`, when it is a regular file
  // (see OpenRegularFile): a FIFO, device or directory is a fatal error at
  // once, never a read that blocks or does not end.
  Status OpenRegular(const std::string& path, const std::string& name,
                     const char* role);

  // Reads the next line (without its terminator): `*line` shows it where
  // it stands in the reader's buffer, or where the reader gathered it when
  // it spans buffers, and stays valid until the next ReadLine, Park or
  // Close. Sets `*at_end` and leaves `line` empty when the text is
  // exhausted. Interrupted when the interrupt key stopped a blocked read,
  // or came while a long line was being read.
  Status ReadLine(std::string_view* line, bool* at_end);

  // `hook` is called before every read of a file that may wait for its
  // bytes (a pipe or FIFO, a device), so that the screen can be brought up
  // to date first.
  void SetBeforeWait(std::function<void()> hook) {
    before_wait_ = std::move(hook);
  }

  // The byte offset in the file at which the line last read begins.
  std::int64_t line_offset() const { return line_offset_; }

  void Close();
  // Gives the buffer's memory back while other files are read (includes can
  // nest thousands deep); reading later goes on where it stopped.
  void Park();
  bool is_open() const { return fd_ >= 0; }
  FileId id() const { return id_; }
  // The path the file was opened on.
  const std::string& path() const { return path_; }

 private:
  Status Fill();
  Status ReadFailure(int error) const;
  // Adds [from, to) to the line being read: to `line` itself while it is
  // short, else to pieces_.
  void AddToLine(std::string* line, const char* from, const char* to);
  // Appends the pieces to `line`, a piece at a time; Interrupted when the
  // key comes meanwhile.
  Status JoinLine(std::string* line);

  int fd_ = -1;
  // Forgets the file before another is opened.
  void Reset(const std::string& name, const char* role);

  std::string name_;  // as the program gave it, for messages
  std::string path_;
  const char* role_ = "file";
  FileId id_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::int64_t offset_ = 0;       // bytes of the file taken so far
  std::int64_t line_offset_ = 0;  // where the line last read begins
  bool eof_ = false;       // no more bytes to read from the file
  bool pending_cr_ = false;  // the last line ended at a CR: skip one LF
  bool may_wait_ = false;    // not a regular file: a read may wait
  // A line that spans buffers is gathered here, and its rest in pieces_
  // when it is long.
  std::string carry_;
  std::vector<std::string> pieces_;  // the rest of a long line being read
  std::function<void()> before_wait_;
};

}  // namespace srcmap

#endif  // SRCMAP_PLATFORM_TEXT_FILE_H_
