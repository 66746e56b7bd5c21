#include "source/source_reader.h"

#include <utility>

namespace srcmap {

SourceReader::SourceReader(bool include_on, ProgressDisplay& progress,
                           std::string directory)
    : include_on_(include_on),
      progress_(progress),
      directory_(std::move(directory)) {}

std::string SourceReader::InDirectory(const std::string& name) const {
  if (directory_.empty() || name.empty() || name[0] == '/' || name[0] == '\\') {
    return name;
  }
  return directory_ + "/" + name;
}

Status SourceReader::OpenSource(const std::string& src_name) {
  // What the screen holds waiting is shown before the run waits for input.
  main_.SetBeforeWait([this] { progress_.Show(); });
  return main_.Open(InDirectory(src_name), "source file");
}

Status SourceReader::ReadNextLine(std::string* line, bool* at_end) {
  while (include_on_ && !include_stack_.empty()) {
    TextFileReader& top = include_stack_.back();
    Status status = top.ReadLine(line, at_end);
    if (!status.ok() || !*at_end) return status;
    top.Close();
    include_stack_.pop_back();
  }
  return main_.ReadLine(line, at_end);
}

Status SourceReader::OpenInclude(const std::string& inc_name) {
  TextFileReader file;
  Status status = file.Open(InDirectory(inc_name), "$INCLUDE file");
  if (status.not_found()) {
    progress_.Message("$INCLUDE: '" + inc_name + "' Not Found");
    return status;
  }
  if (!status.ok()) return status;
  if (!include_on_) return Status::Ok();  // closed again, unread
  // The file being read waits underneath; it need not hold a buffer.
  if (include_stack_.empty()) {
    main_.Park();
  } else {
    include_stack_.back().Park();
  }
  include_stack_.push_back(std::move(file));
  return Status::Ok();
}

void SourceReader::CloseSource() {
  include_stack_.clear();
  main_.Close();
}

}  // namespace srcmap
