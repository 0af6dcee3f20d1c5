// The completion step.
#include "unattended/Completion.h"

#include <unistd.h>

#include "output/ReportWriter.h"
#include "platform/Clock.h"
#include "platform/Interaction.h"
#include "platform/Profile.h"
#include "results/ResultsTable.h"
#include "search/RunContext.h"
#include "unattended/RunPrefs.h"

RunLineProject RunLineProjectOf(const RunHost& host) { return {host.ProjectPath(), host.DataDir()}; }

bool WriteSectionReport(RunHost& host, bool selectedOnly) {
  const std::string section = RunSection(host.Unattended());
  const RunPrefs prefs = LoadRunPrefs(host.ProjectPath(), section);
  ReportRequest request;
  request.projectPath = host.ProjectPath();
  request.section = section;
  request.title = host.ProjectTitle();
  request.outputKind = static_cast<int>(prefs.output);
  request.outputPath = OutputPathOf(prefs, host.DataDir(), platform::Now()).value_or("");
  request.table = host.Results();
  std::unordered_set<std::string> selected;
  if (selectedOnly) {
    selected = host.SelectedResultNumbers();
    request.selected = &selected;
  }
  return WriteReport(request);
}

namespace {

void Notify(RunHost& host, bool afterSearch) {
  const std::string projectPath = host.ProjectPath();
  const RunPrefs prefs = LoadRunPrefs(projectPath, "W");
  if (!prefs.notify) return;
  const std::optional<std::string> written = OutputPathOf(prefs, host.DataDir(), platform::Now());
  // A run ended by Stop Search says so.
  const std::string done = !afterSearch                 ? "Report complete."
                           : host.Run().summary.stopped ? "Search stopped."
                                                        : "Search complete.";
  if (written) {
    const std::string text = done + "  Results written to\n" + *written + "\nView the file?";
    if (platform::ShowMessage(text, "Notification", platform::Buttons::kYesNo) != platform::kAnswerYes)
      return;
    const std::string line = platform::ProfileSnapshot(projectPath).Get(platform::settings::kNotifyRun);
    LaunchLoggedRunLine(ExpandRunLine(line, "W", RunLineProjectOf(host)), "program that shows the file",
                        host.Run().log);
  } else {
    platform::ShowMessage(afterSearch ? done : "No Report Output File Selected", "Notification");
  }
}

}  // namespace

void CompleteRun(RunHost& host, bool selectedOnly, bool afterSearch) {
  if (host.ProjectOpen()) {
    const std::string section = RunSection(host.Unattended());
    // An output file that could not be written, or whose results the table failed to give,
    // is a failure of the run it ends.
    const long engineErrorsBefore = results::EngineErrorsReported();
    const bool written = WriteSectionReport(host, selectedOnly);
    if (afterSearch && (!written || results::EngineErrorsReported() != engineErrorsBefore))
      host.Run().summary.outputFailed = true;
    RunPostRun(section, RunLineProjectOf(host), host.Run().log);
    if (!host.Unattended()) Notify(host, afterSearch);
  }
  host.OfferErrorLog();
  if (host.ExitWhenDone()) {
    while (host.IsLoadingResults() && !host.Closing()) {
      platform::DispatchPendingMessages();
      ::usleep(5000);  // the load goes on in the messages dispatched; no need to spin
    }
    host.RequestClose();
  }
}
