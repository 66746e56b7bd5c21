#include "source/source_reader.h"

#include <utility>

namespace srcmap {

SourceReader::SourceReader(bool include_on, bool cref_only,
                           std::string base_name, Console* console)
    : include_on_(include_on),
      cref_only_(cref_only),
      base_name_(std::move(base_name)),
      console_(console) {}

Status SourceReader::OpenSource(const std::string& src_name) {
  return main_.Open(src_name, "source file");
}

Status SourceReader::ReadNextLine(std::string* line, bool* at_end) {
  while (include_on_ && !IncludeStack.empty()) {
    TextFileReader& top = IncludeStack.back();
    Status status = top.ReadLine(line, at_end);
    if (!status.ok() || !*at_end) return status;
    top.Close();
    IncludeStack.pop_back();
  }
  return main_.ReadLine(line, at_end);
}

Status SourceReader::OpenInclude(const std::string& inc_name) {
  TextFileReader file;
  Status status = file.Open(inc_name, "$INCLUDE file");
  if (status.not_found()) {
    if (cref_only_) console_->EndOpenLine();
    console_->WriteLine("$INCLUDE: '" + inc_name + "' Not Found");
    if (cref_only_) console_->Write(base_name_ + "(");
    return status;
  }
  if (!status.ok()) return status;
  if (!include_on_) return Status::Ok();  // closed again, unread
  // The file being read waits underneath; it need not hold a buffer.
  if (IncludeStack.empty()) {
    main_.Park();
  } else {
    IncludeStack.back().Park();
  }
  IncludeStack.push_back(std::move(file));
  return Status::Ok();
}

void SourceReader::CloseSource() {
  IncludeStack.clear();
  main_.Close();
}

}  // namespace srcmap
