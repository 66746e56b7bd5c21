/*
 * Formats findings as text lines and words the two label messages. Both message functions share
 * one helper, which chooses between number and name from the label's characters.
 */
#include "report/quickfix_list.h"

namespace srcmap {
namespace {

// "line 100" for a line number, "label Retry" for a name.
std::string LabelWords(std::string_view label, std::string_view number_word) {
  const bool number = !label.empty() && label.find_first_not_of("0123456789") ==
                                            std::string_view::npos;
  std::string words(number ? number_word : "label");
  words += ' ';
  words += label;
  return words;
}

}  // namespace

std::string QuickfixLine(const Finding& finding) {
  std::string line = finding.File;
  line += ':';
  line += std::to_string(finding.Line);
  line += ':';
  line += std::to_string(finding.Column);
  line += finding.Grade == Severity::kWarning ? ": warning: " : ": note: ";
  line += finding.Text;
  line += '\n';
  return line;
}

std::string MissingLineText(std::string_view label) {
  return "jump to " + LabelWords(label, "line") + ", which does not exist";
}

std::string DuplicateLineText(std::string_view label,
                              std::string_view first_file,
                              LineNumber first_line) {
  std::string text = LabelWords(label, "line number");
  text += " used again, first at ";
  text += first_file;
  text += ':';
  text += std::to_string(first_line);
  return text;
}

}  // namespace srcmap
