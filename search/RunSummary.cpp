// The run summary.
#include "search/RunSummary.h"

namespace {

std::string OfText(long failed, long total, const char* what) {
  return std::to_string(failed) + " of " + std::to_string(total) + " " + what + " failed";
}

}  // namespace

// A stopped run does not count as failed on that account alone.
bool RunSummary::Failed() const {
  return searchesFailed > 0 || checksFailed > 0 || engineErrors > 0 || outputFailed || tableFailed;
}

// Engine, output and table failures add no text, so this can be empty while Failed() is true.
std::string FailuresText(const RunSummary& summary) {
  std::string text;
  if (summary.searchesFailed > 0) text = OfText(summary.searchesFailed, summary.searchesRun, "searches");
  if (summary.checksFailed > 0) {
    // Without failed searches the text must not start with a comma.
    if (!text.empty()) text += ", ";
    text += OfText(summary.checksFailed, summary.checksRun, "monitored checks");
  }
  return text;
}
