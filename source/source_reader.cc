#include "source/source_reader.h"

#include <utility>

#include "platform/file_names.h"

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

const TextFileReader& SourceReader::current() const {
  return include_stack_.empty() ? main_ : include_stack_.back();
}

void SourceReader::ProtectOutput(const FileId& output,
                                 const std::string& out_name) {
  output_ = output;
  out_name_ = out_name;
}

Status SourceReader::OpenInclude(const std::string& inc_name) {
  static constexpr char kRole[] = "$INCLUDE file";
  std::string path;
  Status status = ResolveIncludeName(
      inc_name, directory_, DirectoryOf(current().path()), kRole, &path);
  if (status.not_found()) {
    progress_.Message("$INCLUDE: '" + inc_name + "' Not Found");
    return status;
  }
  if (!status.ok()) return status;
  TextFileReader file;
  status = file.OpenRegular(path, inc_name, kRole);
  if (!status.ok()) return status;
  if (SameFile(file.id(), output_)) {
    return Status::Failed("Output file " + out_name_ + " is the " + kRole +
                          " " + inc_name + "; it was not overwritten");
  }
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
