// The completion step.
#include "unattended/Completion.h"

#include <unistd.h>

#include "output/ReportWriter.h"
#include "platform/Clock.h"
#include "platform/Interaction.h"
#include "platform/Profile.h"
#include "unattended/RunPrefs.h"

RunLineProject RunLineProjectOf(const RunHost& host) { return {host.ProjectPath(), host.DataDir()}; }

bool WriteSectionReport(RunHost& host, bool selectedOnly, std::string* error) {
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
  return WriteReport(request, error);
}

namespace {

void Notify(RunHost& host, bool afterSearch) {
  const std::string projectPath = host.ProjectPath();
  const RunPrefs prefs = LoadRunPrefs(projectPath, "W");
  if (!prefs.notify) return;
  const std::optional<std::string> written = OutputPathOf(prefs, host.DataDir(), platform::Now());
  if (written) {
    const std::string text = std::string(afterSearch ? "Search" : "Report") +
                             " complete.  Results written to\n" + *written + "\nView the file?";
    if (platform::ShowMessage(text, "Notification", platform::Buttons::kYesNo) != platform::kAnswerYes)
      return;
    const std::string line = platform::ProfileSnapshot(projectPath).Get(platform::settings::kNotifyRun);
    (void)LaunchRunLine(ExpandRunLine(line, "W", RunLineProjectOf(host)), false);
  } else {
    platform::ShowMessage(afterSearch ? "Search complete." : "No Report Output File Selected",
                          "Notification");
  }
}

}  // namespace

bool CompleteRun(RunHost& host, bool selectedOnly, bool afterSearch) {
  bool written = true;
  if (host.ProjectOpen()) {
    const std::string section = RunSection(host.Unattended());
    written = WriteSectionReport(host, selectedOnly);
    RunPostRun(section, RunLineProjectOf(host));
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
  return written;
}
