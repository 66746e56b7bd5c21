/*
 * Compares the JSON writer's output byte for byte. One test sends nested containers through a
 * single writer to check commas, keys and breaks together. The other gives each string of a table
 * to a fresh writer, so no comma or break carries over between rows.
 */
#include "report/json_text.h"

#include <string>

#include "gtest/gtest.h"

namespace srcmap {
namespace {

TEST(JsonTextTest, CommasKeysAndBreaks) {
  std::string out;
  JsonText json(&out);
  json.BeginObject();
  json.Key("files");
  json.BeginArray();
  json.Break();
  json.BeginObject();
  json.Key("name");
  json.String("a.bas");
  json.Key("lines");
  json.Number(12);
  json.EndObject();
  json.Break();
  // The break applies to this number alone, so true follows it on the same line.
  json.Number(-3);
  json.Bool(true);
  json.Break();
  json.EndArray();
  json.Key("empty");
  json.BeginArray();
  // The array is empty, so this break must leave no trace: [] is expected.
  json.Break();
  json.EndArray();
  json.Key("none");
  json.BeginObject();
  json.EndObject();
  json.EndObject();
  EXPECT_EQ(out,
            "{\"files\":[\n{\"name\":\"a.bas\",\"lines\":12},\n-3,true\n],"
            "\"empty\":[],\"none\":{}}");
}

TEST(JsonTextTest, StringsEscapedAndMadeUtf8) {
  static const struct {
    const char* label;
    std::string text;
    bool utf8;
    std::string json;
  } cases[] = {
      {"plain", "Count%", true, "\"Count%\""},
      {"quote and backslash", "say \"a\\b\"", true, "\"say \\\"a\\\\b\\\"\""},
      {"control codes", std::string("\t\n\r\x01\x1f\x7f", 6), true,
       "\"\\t\\n\\r\\u0001\\u001f\x7f\""},
      {"UTF-8 kept", "caf\xC3\xA9", true, "\"caf\xC3\xA9\""},
      {"code page 437 converted", "caf\x82", false, "\"caf\xC3\xA9\""},
      {"bytes that are not UTF-8 read as code page 437", "\xC4\xCD", true,
       "\"\xE2\x94\x80\xE2\x95\x90\""},
  };
  for (const auto& c : cases) {
    std::string out;
    JsonText json(&out);
    json.String(c.text, c.utf8);
    // The label names the failing row, and the remaining rows still run.
    EXPECT_EQ(out, c.json) << c.label;
  }
}

}  // namespace
}  // namespace srcmap
