/*
 * Hands out source lines one at a time from a main file, or from the modules of a list, with
 * included files spliced in. OpenSource comes first; for a list it checks the modules but leaves
 * opening them for reading to ReadMainLine. ReadNextLine takes lines from the innermost open
 * include and falls back to ReadMainLine when no include is left. OpenInclude, called between
 * reads, pushes a file on include_stack_ and its index and name on include_files_; the two grow
 * and shrink together.
 */
#include "source/source_reader.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/ascii.h"
#include "platform/file_names.h"

namespace srcmap {
namespace {

constexpr char kModuleRole[] = "module";
// The first byte of a module saved in the binary format, not as text.
constexpr char kBinarySave = '\xFC';

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Bytes that carry a word on. With "$" among them, REM$INCLUDEONCE does not begin with the word
// REM.
bool IsWordByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '$';
}

// `text` from `at` on without its leading blanks.
std::string_view SkipBlanks(std::string_view text, std::size_t at = 0) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  // substr throws when it starts past the end, so `at` is held to the size.
  return text.substr(std::min(at, text.size()));
}

// Only `text` is raised to upper case, so `upper_word` must already be in capitals. The word must
// end there too: "REM x" begins with REM, "REMARK" does not.
bool StartsWithWord(std::string_view text, std::string_view upper_word) {
  if (text.size() < upper_word.size()) return false;
  for (std::size_t i = 0; i < upper_word.size(); ++i) {
    if (AsciiUpper(text[i]) != upper_word[i]) return false;
  }
  if (text.size() == upper_word.size()) return true;
  return !IsWordByte(text[upper_word.size()]);
}

}  // namespace

bool IsModuleListName(const std::string& src_name) {
  constexpr std::string_view kExtension = ".MAK";
  // Without this check the subtraction below would wrap around for a name shorter than the
  // extension.
  if (src_name.size() < kExtension.size()) return false;
  const std::string_view tail =
      std::string_view(src_name).substr(src_name.size() - kExtension.size());
  for (std::size_t i = 0; i < kExtension.size(); ++i) {
    if (AsciiUpper(tail[i]) != kExtension[i]) return false;
  }
  return true;
}

bool HoldsIncludeOnce(std::string_view line) {
  constexpr std::string_view kMeta = "$INCLUDEONCE";
  std::string_view text = SkipBlanks(line);
  if (StartsWithWord(text, kMeta)) return true;
  if (!text.empty() && text[0] == '\'') {
    text = SkipBlanks(text, 1);
  } else if (StartsWithWord(text, "REM")) {
    text = SkipBlanks(text, 3);
  } else {
    // Code before a comment rules the line out: X = 1 '$INCLUDEONCE is not recognised.
    return false;
  }
  return StartsWithWord(text, kMeta);
}

SourceReader::SourceReader(bool include_on, ProgressDisplay& progress,
                           std::string directory)
    : include_on_(include_on),
      progress_(progress),
      directory_(std::move(directory)) {}

// With directory "src", "A.BAS" becomes "src/A.BAS"; a name that begins with a slash of either
// kind stays as it is.
std::string SourceReader::InDirectory(const std::string& name) const {
  if (directory_.empty() || name.empty() || name[0] == '/' || name[0] == '\\') {
    return name;
  }
  return directory_ + "/" + name;
}

Status SourceReader::OpenSource(const std::string& src_name) {
  src_name_ = src_name;
  // Cleared so that source_id() gives the main file's identity unless a list is read below.
  list_id_ = FileId();
  modules_.clear();
  module_ = 0;
  main_file_ = 0;
  modules_started_ = false;
  // What the screen holds waiting is shown before the run waits for input.
  main_.SetBeforeWait([this] { progress_.Show(); });
  Status status = main_.Open(InDirectory(src_name), "source file");
  if (!status.ok()) return status;
  files_.clear();
  main_line_ = 0;
  file_line_ = 0;
  if (!IsModuleListName(src_name)) {
    files_.push_back(ReadFile{src_name, main_.path(), -1});
    return status;
  }
  return ReadModuleList();
}

Status SourceReader::ReadModuleList() {
  // Kept before main_ is closed and used again for the modules, so source_id() goes on naming the
  // list.
  list_id_ = main_.id();
  list_path_ = main_.path();
  std::vector<std::string> names;
  for (;;) {
    std::string_view line;
    bool at_end = false;
    Status status = main_.ReadLine(&line, &at_end);
    if (!status.ok()) return status;
    if (at_end) break;
    // Copied, because the view from ReadLine does not outlast the next read.
    std::string name(TrimSpaces(line));
    if (!name.empty()) names.push_back(std::move(name));
  }
  main_.Close();
  if (names.empty()) {
    return Status::Failed("Module list " + src_name_ + " names no module");
  }
  for (std::string& name : names) {
    std::string path;
    Status status = FindModule(name, &path);
    if (!status.ok()) return status;
    modules_.push_back(ModuleFile{std::move(name), std::move(path)});
  }
  return Status::Ok();
}

Status SourceReader::FindModule(const std::string& name,
                                std::string* path) const {
  // Passed below as both directories to search, so modules are looked up beside the list and not
  // in the reader's directory.
  const std::string list_dir = DirectoryOf(list_path_);
  Status status =
      ResolveIncludeName(name, list_dir, list_dir, kModuleRole, path);
  if (status.not_found()) {
    // Failed, not NotFound, which from OpenSource means that the source file itself is missing.
    return Status::Failed("Module " + name + " of " + src_name_ + " Not Found");
  }
  if (!status.ok()) return status;
  // Opened just to look at its first byte; OpenModule opens it again when its turn comes. An empty
  // file passes.
  TextFileReader file;
  status = file.OpenRegular(*path, name, kModuleRole);
  if (!status.ok()) return status;
  std::string_view first;
  bool at_end = false;
  status = file.ReadLine(&first, &at_end);
  if (!status.ok()) return status;
  if (!first.empty() && first[0] == kBinarySave) {
    return Status::Failed("Module " + name + " of " + src_name_ +
                          " is not text: it was saved in the binary "
                          "format; save it as text");
  }
  return Status::Ok();
}

Status SourceReader::OpenModule(std::size_t index) {
  main_.Close();
  const ModuleFile& module = modules_[index];
  Status status = main_.OpenRegular(module.Path, module.Name, kModuleRole);
  if (!status.ok()) return status;
  if (SameFile(main_.id(), output_)) {
    return Status::Failed("Output file " + out_name_ + " is the " +
                          kModuleRole + " " + module.Name +
                          "; it was not overwritten");
  }
  module_ = static_cast<int>(index);
  // The first module keeps index 0, and later ones share the count with the includes: after a
  // first module with two includes (1 and 2), the second module is file 3.
  main_file_ = index == 0 ? 0 : ++files_opened_;
  files_.push_back(ReadFile{module.Name, module.Path, -1});
  main_line_ = 0;
  // $INCLUDEONCE holds within one module, so the next may read the same files again.
  once_files_.clear();
  return Status::Ok();
}

bool SourceReader::ReadOnce(const FileId& id) const {
  return std::any_of(
      once_files_.begin(), once_files_.end(),
      [&](const OnceFile& once) { return SameFile(once.Id, id); });
}

Status SourceReader::ReadNextLine(std::string_view* line, bool* at_end) {
  // The caller is done with the line it held, so the files beneath new includes can now give up
  // their buffers.
  for (TextFileReader* below : to_park_) below->Park();
  to_park_.clear();
  while (include_on_ && !include_stack_.empty()) {
    TextFileReader& top = include_stack_.back();
    Status status = top.ReadLine(line, at_end);
    if (!status.ok() || !*at_end) {
      OpenFile& open = include_files_.back();
      // Set on a failed read too, so that file_index() names the file that could not be read; the
      // line count moves only on success.
      file_index_ = open.File;
      if (status.ok()) {
        file_line_ = ++open.Line;
        // ReadOnce keeps a file that holds the metacommand twice from being listed twice.
        if (include_once_ && HoldsIncludeOnce(*line) && !ReadOnce(top.id())) {
          once_files_.push_back(OnceFile{top.id(), file_index_});
        }
      }
      line_offset_ = top.line_offset();
      return status;
    }
    top.Close();
    include_stack_.pop_back();
    if (keep_marks_) {
      OpenFile& done = include_files_.back();
      // The name is moved out, so this must come just before the entry is popped.
      marks_.push_back(IncludeMark{false, done.File, std::move(done.Name)});
    }
    include_files_.pop_back();
  }
  return ReadMainLine(line, at_end);
}

// The modules of a whole program are opened one at a time as the one
// before ends, each checked against the report's output file as it opens.
Status SourceReader::ReadMainLine(std::string_view* line, bool* at_end) {
  // The first module is opened at the first read, so an output file given to ProtectOutput after
  // OpenSource is still checked against it.
  if (!modules_.empty() && !modules_started_) {
    modules_started_ = true;
    Status status = OpenModule(0);
    if (!status.ok()) return status;
  }
  for (;;) {
    file_index_ = main_file_;
    Status status = main_.ReadLine(line, at_end);
    if (status.ok() && !*at_end) file_line_ = ++main_line_;
    line_offset_ = main_.line_offset();
    if (!status.ok() || !*at_end) return status;
    // With three modules, the end of module 0 opens 1 and the end of 2 gives 3, which ends the
    // input. For a single file modules_ is empty, and its end is the end of all input.
    const std::size_t next = static_cast<std::size_t>(module_) + 1;
    if (next >= modules_.size()) return Status::Ok();
    status = OpenModule(next);
    if (!status.ok()) return status;
  }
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
  // The swap leaves marks_ empty, so each mark is handed over once.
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
  // current() is still the file that names the include, since the new one is pushed further down.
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
  // Checked ahead of include_on_, so the output file is refused even when includes are not read.
  if (SameFile(file.id(), output_)) {
    return Status::Failed("Output file " + out_name_ + " is the " + kRole +
                          " " + inc_name + "; it was not overwritten");
  }
  if (!include_on_) return Status::Ok();  // closed again, unread
  if (include_once_) {
    for (const OnceFile& once : once_files_) {
      // Compared by identity, not by name, so another spelling of the same file is skipped as
      // well.
      if (!SameFile(once.Id, file.id())) continue;
      marks_.push_back(IncludeMark{false, once.File, written_name, true});
      return Status::Ok();
    }
  }
  // The file being read waits underneath; it need not hold a buffer once
  // its line is done with.
  to_park_.push_back(include_stack_.empty() ? &main_ : &include_stack_.back());
  include_stack_.push_back(std::move(file));
  const int index = ++files_opened_;
  // file_index_ still belongs to the last line read, the one that holds the metacommand, which
  // makes that file the parent.
  files_.push_back(ReadFile{written_name.empty() ? inc_name : written_name,
                            path, file_index_});
  include_files_.push_back(
      OpenFile{index, keep_marks_ ? written_name : std::string()});
  if (keep_marks_) marks_.push_back(IncludeMark{true, index, written_name});
  return Status::Ok();
}

void SourceReader::CloseSource() {
  // These pointers lead into include_stack_, so they go before the files do. The list of files and
  // any marks not yet taken stay available after closing.
  to_park_.clear();
  include_stack_.clear();
  include_files_.clear();
  once_files_.clear();
  main_.Close();
}

}  // namespace srcmap
