#include "cli/report_kinds.h"

#include "report/html_report.h"
#include "report/text_report.h"

namespace srcmap {

std::string DefaultHtmlName(const std::string& source_file) {
  const std::size_t dot = source_file.find_last_of('.');
  return (dot == std::string::npos ? source_file : source_file.substr(0, dot)) +
         ".html";
}

namespace {

bool Always(const Settings&) { return true; }

bool HtmlChosen(const Settings& settings) { return settings.HtmlReport; }

// What every report shows, from the settings.
ReportContent ContentOf(const Settings& settings) {
  ReportContent content;
  content.TabSize = settings.TabSize;
  content.KeyWords = settings.KeyWords;
  content.Listing = !settings.CrefOnly;
  content.CrossRef = !settings.ListOnly;
  return content;
}

std::unique_ptr<ReportOutput> MakeText(const Settings& settings,
                                       const OutputContext& context) {
  TextContent content;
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

// The text report goes where /O says, or to the printer; messages name it
// as the settings spell it.
std::string TextOutName(const Settings& settings, const std::string&) {
  return TypedOutName(settings);
}
std::string TextShownName(const Settings& settings, const std::string&) {
  return settings.OutName;
}

// The HTML document goes where /O says, or beside the source under the
// source's name with ".html".
std::string HtmlOutName(const Settings& settings,
                        const std::string& source_file) {
  if (!settings.OutNameTyped.empty()) return settings.OutNameTyped;
  return DefaultHtmlName(source_file);
}
std::string ShownAsOpened(const Settings&, const std::string& opened) {
  return opened;
}

constexpr ReportKind kReportKinds[] = {
    {"html", HtmlChosen, MakeHtml, HtmlOutName, ShownAsOpened},
    {"text", Always, MakeText, TextOutName, TextShownName},
};

}  // namespace

std::span<const ReportKind> ReportKinds() { return kReportKinds; }

const ReportKind& ChooseReportKind(const Settings& settings) {
  const std::span<const ReportKind> kinds = ReportKinds();
  for (const ReportKind& kind : kinds) {
    if (kind.Chosen(settings)) return kind;
  }
  return kinds.back();
}

}  // namespace srcmap
