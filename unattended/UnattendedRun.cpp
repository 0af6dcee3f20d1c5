// The unattended run.
#include "unattended/UnattendedRun.h"

#include <unistd.h>

#include <chrono>

#include "platform/Interaction.h"
#include "results/ResultsTable.h"
#include "search/RunContext.h"
#include "unattended/Completion.h"
#include "unattended/RunLine.h"
#include "unattended/RunPrefs.h"

// Carries out an unattended run in order: the pre-run line, the delay, then the search, with
// messages dispatched during the delay so that closing the window can end it early.
void WaitDispatching(RunHost& host, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until && !host.Closing()) {
    platform::DispatchPendingMessages();
    ::usleep(20000);
  }
}

bool StartUnattendedRun(RunHost& host) {
  if (!host.ProjectOpen()) {
    platform::ShowMessage("You must include a valid file with the /U option", "Note");
    return false;
  }
  // Nothing found could be recorded, and the report would replace the last good one with
  // an empty page: the run is not started.
  results::ResultsTable* table = host.Results();
  if (!table || !table->Data()) {
    platform::ShowMessage("The results table" + (table ? " " + table->m_szPath + ".DBF" : std::string()) +
                              " could not be opened, so no search was run.",
                          "Note");
    return false;
  }
  // A table that can only be read would fail at the first result: no search is run.
  if (!table->ReadOnlyReason().empty()) {
    platform::ShowMessage(
        "The results table " + table->m_szPath + ".DBF can be read but not changed, so no search was run.",
        "Note");
    return false;
  }
  const RunPrefs prefs = LoadRunPrefs(host.ProjectPath(), "U");
  if (prefs.preRunOn)
    LaunchLoggedRunLine(ExpandRunLine(prefs.preRun, "U", RunLineProjectOf(host)), "pre-run program",
                        host.Run().log);
  if (prefs.delayOn) WaitDispatching(host, DelaySecondsOf(prefs.delay));
  if (host.Closing() || !host.ProjectOpen()) return false;
  return host.RunAllSubjects();
}
