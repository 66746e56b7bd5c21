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
  src_name_ = src_name;
  // What the screen holds waiting is shown before the run waits for input.
  main_.SetBeforeWait([this] { progress_.Show(); });
  Status status = main_.Open(InDirectory(src_name), "source file");
  if (status.ok()) {
    files_.clear();
    files_.push_back(ReadFile{src_name, main_.path(), -1});
    main_line_ = 0;
    file_line_ = 0;
  }
  return status;
}

Status SourceReader::ReadNextLine(std::string_view* line, bool* at_end) {
  for (TextFileReader* below : to_park_) below->Park();
  to_park_.clear();
  while (include_on_ && !include_stack_.empty()) {
    TextFileReader& top = include_stack_.back();
    Status status = top.ReadLine(line, at_end);
    if (!status.ok() || !*at_end) {
      OpenFile& open = include_files_.back();
      file_index_ = open.File;
      if (status.ok()) file_line_ = ++open.Line;
      line_offset_ = top.line_offset();
      return status;
    }
    top.Close();
    include_stack_.pop_back();
    if (keep_marks_) {
      OpenFile& done = include_files_.back();
      marks_.push_back(IncludeMark{false, done.File, std::move(done.Name)});
    }
    include_files_.pop_back();
  }
  file_index_ = 0;
  Status status = main_.ReadLine(line, at_end);
  if (status.ok() && !*at_end) file_line_ = ++main_line_;
  line_offset_ = main_.line_offset();
  return status;
}

std::string SourceReader::SourceFileName() const {
  std::string path;
  if (!ResolveInputName(InDirectory(src_name_), "source file", &path).ok()) {
    return "";
  }
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<IncludeMark> SourceReader::TakeIncludeMarks() {
  std::vector<IncludeMark> marks;
  marks.swap(marks_);
  return marks;
}

const TextFileReader& SourceReader::current() const {
  return include_stack_.empty() ? main_ : include_stack_.back();
}

void SourceReader::ProtectOutput(const FileId& output,
                                 const std::string& out_name) {
  output_ = output;
  out_name_ = out_name;
}

Status SourceReader::OpenInclude(const std::string& inc_name,
                                 const std::string& written_name) {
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
  // The file being read waits underneath; it need not hold a buffer once
  // its line is done with.
  to_park_.push_back(include_stack_.empty() ? &main_ : &include_stack_.back());
  include_stack_.push_back(std::move(file));
  const int index = ++files_opened_;
  files_.push_back(ReadFile{written_name.empty() ? inc_name : written_name,
                            path, file_index_});
  include_files_.push_back(
      OpenFile{index, keep_marks_ ? written_name : std::string()});
  if (keep_marks_) marks_.push_back(IncludeMark{true, index, written_name});
  return Status::Ok();
}

void SourceReader::CloseSource() {
  to_park_.clear();
  include_stack_.clear();
  include_files_.clear();
  main_.Close();
}

}  // namespace srcmap
