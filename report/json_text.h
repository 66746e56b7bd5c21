// Writes a JSON document piece by piece into a string: values, arrays and
// objects with their commas, strings escaped and made UTF-8.
#ifndef SRCMAP_REPORT_JSON_TEXT_H_
#define SRCMAP_REPORT_JSON_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace srcmap {

class JsonText {
 public:
  // Appends to `*out`, which must outlive the writer.
  explicit JsonText(std::string* out) : out_(out) {}

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // The key of the next value in an object.
  void Key(std::string_view key);
  // A string from a source file: as it is when `utf8` (the file's text is
  // UTF-8) and the bytes are well formed, else read as code page 437.
  void String(std::string_view text, bool utf8 = true);
  void Number(std::int64_t n);
  void Bool(bool value);
  // A line break before the next value or key, or before the bracket that
  // closes a container that holds something, for a document that reads
  // line by line.
  void Break() { break_ = true; }

 private:
  // Before a value or key: the comma after the one before, and the break.
  void Separate();
  void Open(char bracket);
  // The string in quotes, escaped (see String).
  void Quote(std::string_view text, bool utf8);
  void Close(char bracket);

  std::string* out_;
  std::vector<bool> first_;  // per open array or object: nothing in it yet
  bool after_key_ = false;   // a key was written, its value comes next
  bool break_ = false;
};

}  // namespace srcmap

#endif  // SRCMAP_REPORT_JSON_TEXT_H_
