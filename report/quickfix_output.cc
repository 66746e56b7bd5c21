/*
 * Has the model keep its occurrences, then joins the collected findings into one string and hands
 * the sink a single write.
 */
#include "report/quickfix_output.h"

#include "report/findings.h"

namespace srcmap {

ModelNeeds QuickfixOutput::Needs() const {
  ModelNeeds needs;
  needs.Occurrences = true;
  return needs;
}

void QuickfixOutput::WriteReport(const ReportModel& model) {
  std::string text;
  for (const Finding& finding : CollectFindings(model)) {
    text += QuickfixLine(finding);
  }
  sink().Write(text);
}

}  // namespace srcmap
