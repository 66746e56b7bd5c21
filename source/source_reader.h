// Delivers the source text line by line: the main file and, with /I, the
// files named by $INCLUDE metacommands, inserted where they are named and
// nested to any depth. A whole program given as a module list (a .MAK
// file) is delivered module after module, each with its includes.
#ifndef SRCMAP_SOURCE_SOURCE_READER_H_
#define SRCMAP_SOURCE_SOURCE_READER_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/status.h"
#include "platform/text_file.h"

namespace srcmap {

// Where an included file's lines begin or end, for reports that show it.
struct IncludeMark {
  bool Begins = true;  // its first line comes next; else its last has been read
  int File = 0;        // see SourceReader::file_index()
  std::string Name;    // as written in the metacommand
  // The file was read before and holds $INCLUDEONCE: it is not read again
  // (Begins is false; File is the index it was first read under).
  bool Skipped = false;
};

// True when `src_name` names a module list: it ends in ".MAK" (any case).
bool IsModuleListName(const std::string& src_name);

// True when `line` holds the $INCLUDEONCE metacommand: as the first word of
// the line, or in a comment ('$INCLUDEONCE, REM $INCLUDEONCE), any case.
bool HoldsIncludeOnce(std::string_view line);

// A file whose lines the reader delivers: the main file (index 0), an
// included one, or a module of a whole program, in the order they were
// opened.
struct ReadFile {
  std::string Name;  // as written: the source name, or as the metacommand
                     // spells it
  std::string Path;  // as opened
  int Parent = -1;   // the file whose line included it; -1 for the main
                     // file and for each module
};

class SourceReader {
 public:
  // `include_on` is /I; the include-not-found message goes to `progress`.
  // Relative names are taken from `directory` (the current one when empty).
  SourceReader(bool include_on, ProgressDisplay& progress,
               std::string directory = "");

  // Opens the main file. NotFound when it does not exist. A module list
  // (see IsModuleListName) is read whole: each non-empty line names a
  // module, relative to the list's directory and matched as include names
  // are. A module that does not exist or is not text (a binary save, whose
  // first byte is 0xFC) fails the open, naming the module.
  Status OpenSource(const std::string& src_name);

  // The next line of all input in `*line`, valid until the next call (an
  // include opened meanwhile leaves it as it is); `*at_end` when there is
  // none.
  Status ReadNextLine(std::string_view* line, bool* at_end);

  // Opens an included file: its lines come next with /I; without /I it is
  // closed again unread. The name is looked up in the reader's directory
  // first, then in the directory of the file whose line names it. A missing
  // file is reported on the screen and gives NotFound; any other failure
  // gives Failed: a file that is no regular file, or one that is the
  // report's output file. `written_name` is the name as the line spells
  // it, for the include marks.
  Status OpenInclude(const std::string& inc_name,
                     const std::string& written_name = "");

  // The existing file the report replaces (`out_name` for messages): an
  // include that is this file ends the run.
  void ProtectOutput(const FileId& output, const std::string& out_name);

  void CloseSource();

  // The main file's name as it is spelled on disk, without its directory;
  // empty when it cannot be found.
  std::string SourceFileName() const;

  // Identity of the main file (the module list of a whole program), so the
  // report never overwrites it.
  FileId source_id() const { return list_id_.valid ? list_id_ : main_.id(); }
  // The number of include files open, innermost last.
  int include_depth() const { return static_cast<int>(include_stack_.size()); }
  // The file the last line read came from: 0 for the main file (the first
  // module), then 1, 2, ... for the included files and the later modules in
  // the order they were opened.
  int file_index() const { return file_index_; }
  // The byte offset in its file at which the last line read begins.
  std::int64_t line_offset() const { return line_offset_; }
  // The number of the last line read within its own file, from 1.
  std::int64_t file_line() const { return file_line_; }
  // Every file opened for reading so far, indexed as file_index() counts.
  const std::vector<ReadFile>& files() const { return files_; }

  // With `on`, each included file whose lines are read leaves a mark where
  // they begin and one where they end; TakeIncludeMarks hands them over.
  // A file that $INCLUDEONCE skips always leaves its mark.
  void KeepIncludeMarks(bool on) { keep_marks_ = on; }
  std::vector<IncludeMark> TakeIncludeMarks();
  bool has_include_marks() const { return !marks_.empty(); }

  // With `on`, an included file that holds $INCLUDEONCE is read the first
  // time it is included (in each module of a whole program) and skipped
  // every later time.
  void HonourIncludeOnce(bool on) { include_once_ = on; }

 private:
  // `name` as a path from the reader's directory.
  std::string InDirectory(const std::string& name) const;
  // Reads the module list open in main_ and checks every module it names.
  Status ReadModuleList();
  // Finds module `name` of the list and checks that it is text.
  Status FindModule(const std::string& name, std::string* path) const;
  // Opens module `index` in main_, after the one before it has been read.
  Status OpenModule(std::size_t index);
  // ReadNextLine outside the includes: the main file, or the modules.
  Status ReadMainLine(std::string_view* line, bool* at_end);
  // Whether `id` is a file $INCLUDEONCE has seen in this module.
  bool ReadOnce(const FileId& id) const;

  bool include_on_;
  ProgressDisplay& progress_;
  std::string directory_;
  // The file whose lines are being read: the innermost include, or the main
  // file.
  const TextFileReader& current() const;

  std::string src_name_;
  TextFileReader main_;
  // A deque: an include opened while a line of the file below is in use
  // leaves that file (and the line it holds) where it is.
  std::deque<TextFileReader> include_stack_;
  // The files an include was opened above since the last line was read:
  // they give their buffers back (see TextFileReader::Park) once the line
  // they hold is done with.
  std::vector<TextFileReader*> to_park_;
  FileId output_;
  std::string out_name_;
  // For each open include file: its file index and its name as written.
  struct OpenFile {
    int File;
    std::string Name;
    std::int64_t Line = 0;  // lines read from it so far
  };
  std::vector<OpenFile> include_files_;
  int file_index_ = 0;
  std::int64_t line_offset_ = 0;
  std::int64_t file_line_ = 0;
  std::int64_t main_line_ = 0;  // lines read from the main file so far
  std::vector<ReadFile> files_;
  int files_opened_ = 0;
  bool keep_marks_ = false;
  std::vector<IncludeMark> marks_;
  // $INCLUDEONCE: the files of the current module that hold it, each with
  // the file index it was read under.
  bool include_once_ = false;
  struct OnceFile {
    FileId Id;
    int File;
  };
  std::vector<OnceFile> once_files_;
  // A whole program: the list's identity and path, its modules, and the
  // module being read (modules_.size() before the first is opened).
  FileId list_id_;
  std::string list_path_;
  struct ModuleFile {
    std::string Name;  // as written in the list
    std::string Path;  // as found on disk
  };
  std::vector<ModuleFile> modules_;
  int module_ = 0;
  bool modules_started_ = false;
  int main_file_ = 0;  // the file index of the module being read
};

}  // namespace srcmap

#endif  // SRCMAP_SOURCE_SOURCE_READER_H_
