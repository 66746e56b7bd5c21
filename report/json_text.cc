/*
 * Builds JSON by appending to the caller's string, with a stack of flags telling for each open
 * container whether it is still empty. Values, keys and opening brackets pass through Separate
 * first, which adds the comma and any pending break. The caller must pair the brackets and follow
 * each key with one value.
 */
#include "report/json_text.h"

#include <cstdio>

#include "report/text_encoding.h"

namespace srcmap {

void JsonText::Separate() {
  if (after_key_) {
    // A break requested between a key and its value stays pending.
    after_key_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) *out_ += ',';
    first_.back() = false;
  }
  if (break_) *out_ += '\n';
  break_ = false;
}

void JsonText::Open(char bracket) {
  Separate();
  *out_ += bracket;
  first_.push_back(true);
}

void JsonText::Close(char bracket) {
  const bool empty = first_.back();
  first_.pop_back();
  // An empty container drops the break and closes as [] or {}.
  if (break_ && !empty) *out_ += '\n';
  break_ = false;
  *out_ += bracket;
}

void JsonText::Key(std::string_view key) {
  Separate();
  Quote(key, true);
  *out_ += ':';
  after_key_ = true;
}

void JsonText::String(std::string_view text, bool utf8) {
  Separate();
  Quote(text, utf8);
}

void JsonText::Quote(std::string_view text, bool utf8) {
  // Decided for the whole string: one malformed sequence turns all its high bytes into code page
  // 437.
  const bool as_is = utf8 && IsValidUtf8(text);
  *out_ += '"';
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '"':
        *out_ += "\\\"";
        break;
      case '\\':
        *out_ += "\\\\";
        break;
      case '\t':
        *out_ += "\\t";
        break;
      case '\n':
        *out_ += "\\n";
        break;
      case '\r':
        *out_ += "\\r";
        break;
      default:
        if (byte < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", byte);
          *out_ += escape;
        } else if (byte < 0x80 || as_is) {
          *out_ += c;
        } else {
          *out_ += Cp437Utf8(byte);
        }
        break;
    }
  }
  *out_ += '"';
}

void JsonText::Number(std::int64_t n) {
  Separate();
  *out_ += std::to_string(n);
}

void JsonText::Bool(bool value) {
  Separate();
  *out_ += value ? "true" : "false";
}

}  // namespace srcmap
