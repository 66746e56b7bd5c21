/*
 * Decides which single report a run produces, how it is built and what its output is called. A
 * constant table holds one row per kind, joining a test on the settings, a factory, a function for
 * the name to open and one for the name to show. ChooseReportKind walks the rows in order and
 * takes the first whose test accepts the settings, ending at the text report, which accepts them
 * all. The factories turn the settings into report options and hand each report the sink from the
 * output context.
 */
#include "cli/report_kinds.h"

#include "cli/version.h"
#include "report/html_report.h"
#include "report/json_output.h"
#include "report/quickfix_output.h"
#include "report/tags_output.h"
#include "report/text_report.h"

namespace srcmap {

// Replaces whatever follows the last dot: "PROG.BAS" with ".html" gives "PROG.html", and "A.B.BAS"
// gives "A.B.html". A name without a dot just gets the extension added. Any directory in front
// stays, which puts the output beside the source.
std::string DefaultOutName(const std::string& source_file,
                           std::string_view extension) {
  const std::size_t dot = source_file.find_last_of('.');
  std::string name =
      dot == std::string::npos ? source_file : source_file.substr(0, dot);
  name += extension;
  return name;
}

std::string DefaultHtmlName(const std::string& source_file) {
  return DefaultOutName(source_file, ".html");
}

namespace {

// Accepts any settings, so its row must stay last in the table; rows after it would never be
// chosen.
bool Always(const Settings&) { return true; }

bool HtmlChosen(const Settings& settings) { return settings.HtmlReport; }
bool TagsChosen(const Settings& settings) { return settings.TagsFile; }
bool EmacsTagsChosen(const Settings& settings) { return settings.EmacsTags; }
bool QuickfixChosen(const Settings& settings) { return settings.QuickfixList; }
bool JsonChosen(const Settings& settings) { return settings.JsonReport; }

// What every report shows, from the settings.
ReportContent ContentOf(const Settings& settings) {
  ReportContent content;
  content.TabSize = settings.TabSize;
  content.KeyWords = settings.KeyWords;
  // The settings say what to leave out and the content says what to show, hence the negations.
  // With neither CrefOnly nor ListOnly set, both parts appear.
  content.Listing = !settings.CrefOnly;
  content.CrossRef = !settings.ListOnly;
  content.Modules = settings.WholeProgram;
  return content;
}

std::unique_ptr<ReportOutput> MakeText(const Settings& settings,
                                       const OutputContext& context) {
  TextContent content;
  // The cast selects the base part, so this assignment fills just the fields shared by the
  // reports. The text report's own PageSize and Wide follow separately.
  static_cast<ReportContent&>(content) = ContentOf(settings);
  content.PageSize = settings.PageSize;
  content.Wide = settings.Wide;
  return std::make_unique<TextReport>(context.sink, context.base_name,
                                      context.date, content);
}

std::unique_ptr<ReportOutput> MakeHtml(const Settings& settings,
                                       const OutputContext& context) {
  HtmlContent content;
  static_cast<ReportContent&>(content) = ContentOf(settings);
  return std::make_unique<HtmlReport>(context.sink, context.base_name,
                                      context.date, content);
}

// The tags files are named exactly `tags` and `TAGS` unless /O names them.
std::unique_ptr<ReportOutput> MakeTags(const Settings& settings,
                                       const OutputContext& context) {
  // The last argument is true when no /O name was typed, the same test by which TagsOutName falls
  // back to "tags". Keep the two in step, or the report would be told something other than the
  // name in use.
  return std::make_unique<TagsOutput>(context.sink, TagsOutput::Format::kVim,
                                      SRCMAP_VERSION,
                                      settings.OutNameTyped.empty());
}

std::unique_ptr<ReportOutput> MakeEmacsTags(const Settings& settings,
                                            const OutputContext& context) {
  return std::make_unique<TagsOutput>(context.sink, TagsOutput::Format::kEmacs,
                                      SRCMAP_VERSION,
                                      settings.OutNameTyped.empty());
}

// The settings are not passed on, so switches such as CrefOnly or ListOnly have no effect on how
// this report is built.
std::unique_ptr<ReportOutput> MakeQuickfix(const Settings&,
                                           const OutputContext& context) {
  return std::make_unique<QuickfixOutput>(context.sink);
}

std::unique_ptr<ReportOutput> MakeJson(const Settings&,
                                       const OutputContext& context) {
  return std::make_unique<JsonOutput>(context.sink, SRCMAP_VERSION);
}

// The text report goes where /O says, or to the printer; messages name it
// as the settings spell it.
std::string TextOutName(const Settings& settings, const std::string&) {
  // The source name is ignored, unlike in the HTML and JSON versions, because this output is not
  // named after the source. The quickfix row uses this function too.
  return TypedOutName(settings);
}
std::string TextShownName(const Settings& settings, const std::string&) {
  return settings.OutName;
}

// The HTML document goes where /O says, or beside the source under the
// source's name with ".html".
std::string HtmlOutName(const Settings& settings,
                        const std::string& source_file) {
  // A typed name is used as it stands; ".html" is not added to it.
  if (!settings.OutNameTyped.empty()) return settings.OutNameTyped;
  return DefaultHtmlName(source_file);
}
// For outputs whose messages should give the very name that was opened, defaults included.
std::string ShownAsOpened(const Settings&, const std::string& opened) {
  return opened;
}

// The tags files go where /O says, or into the current directory.
std::string TagsOutName(const Settings& settings, const std::string&) {
  return settings.OutNameTyped.empty() ? "tags" : settings.OutNameTyped;
}
std::string EmacsTagsOutName(const Settings& settings, const std::string&) {
  return settings.OutNameTyped.empty() ? "TAGS" : settings.OutNameTyped;
}

// The JSON document goes where /O says, or beside the source under the
// source's name with ".json".
std::string JsonOutName(const Settings& settings,
                        const std::string& source_file) {
  if (!settings.OutNameTyped.empty()) return settings.OutNameTyped;
  return DefaultOutName(source_file, ".json");
}

// The order is the priority: with both HtmlReport and JsonReport set, the html row is met first
// and JSON is not written. A new kind must go above the text row to be reachable.
constexpr ReportKind kReportKinds[] = {
    {"html", HtmlChosen, MakeHtml, HtmlOutName, ShownAsOpened},
    {"tags", TagsChosen, MakeTags, TagsOutName, ShownAsOpened},
    {"emacs tags", EmacsTagsChosen, MakeEmacsTags, EmacsTagsOutName,
     ShownAsOpened},
    // The quickfix list goes where /O says, by default to standard output.
    {"quickfix", QuickfixChosen, MakeQuickfix, TextOutName, ShownAsOpened},
    {"json", JsonChosen, MakeJson, JsonOutName, ShownAsOpened},
    {"text", Always, MakeText, TextOutName, TextShownName},
};

}  // namespace

// The span views a constant array with static lifetime, so callers may keep it, or a reference to
// a row, for the whole run.
std::span<const ReportKind> ReportKinds() { return kReportKinds; }

const ReportKind& ChooseReportKind(const Settings& settings) {
  const std::span<const ReportKind> kinds = ReportKinds();
  for (const ReportKind& kind : kinds) {
    if (kind.Chosen(settings)) return kind;
  }
  // The loop already returns at the text row, whose test is constant; this line gives the function
  // a result on every path and names the same row.
  return kinds.back();
}

}  // namespace srcmap
