// The completion step.
#include "unattended/Completion.h"

#include <unistd.h>

#include "output/ReportWriter.h"
#include "platform/Clock.h"
#include "platform/Interaction.h"
#include "platform/Profile.h"
#include "results/ResultsTable.h"
#include "search/Log.h"
#include "search/RunContext.h"
#include "unattended/RunPrefs.h"

// Ends a search run or Write command: CompleteRun writes the report, starts the follow-up program,
// tells the user, offers the error log and closes the program if asked. The report comes before
// RunPostRun so that the follow-up program can find it written. The steps take their preferences
// from the project path and section, not from each other.
RunLineProject RunLineProjectOf(const RunHost& host) { return {host.ProjectPath(), host.DataDir()}; }

namespace {

// Writes the report of the section in use (the completion step's write). False, with
// *error set to the writer's message, when the output file could not be written; true
// when it was, or when the section writes nothing. showFailures: the writer shows a
// failure itself (else it is only given back).
bool WriteSectionReport(RunHost& host, bool selectedOnly, bool showFailures, std::string* error) {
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
  request.showFailures = showFailures;
  return WriteReport(request, error);
}

// written: the output file was written (or there was none to write); after a failed write
// the writer has said why, and the question of viewing a file that was not written is left
// out.
void Notify(RunHost& host, bool afterSearch, bool outputWritten) {
  const std::string projectPath = host.ProjectPath();
  const RunPrefs prefs = LoadRunPrefs(projectPath, "W");
  if (!prefs.notify) return;
  if (!outputWritten && !afterSearch) return;
  const std::optional<std::string> written =
      outputWritten ? OutputPathOf(prefs, host.DataDir(), platform::Now()) : std::nullopt;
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

bool CompleteRun(RunHost& host, bool selectedOnly, bool afterSearch) {
  bool written = true;
  if (host.ProjectOpen()) {
    const std::string section = RunSection(host.Unattended());
    // An output file that could not be written, or whose results the table failed to give,
    // is a failure of the run it ends.
    const long engineErrorsBefore = results::EngineErrorsReported();
    // With nobody at the screen a failure to write is an ERROR line of the run instead.
    const bool batch = platform::CurrentInteraction().IsBatch();
    std::string error;
    written = WriteSectionReport(host, selectedOnly, !batch, &error);
    if (!written && batch) (void)WriteLog(host.Run().log, error, kLogError);
    if (afterSearch && (!written || results::EngineErrorsReported() != engineErrorsBefore))
      host.Run().summary.outputFailed = true;
    RunPostRun(section, RunLineProjectOf(host), host.Run().log);
    if (!host.Unattended()) Notify(host, afterSearch, written);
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
