// The unattended run.
#include "unattended/UnattendedRun.h"

#include <unistd.h>

#include <chrono>

#include "platform/Interaction.h"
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
  const RunPrefs prefs = LoadRunPrefs(host.ProjectPath(), "U");
  if (prefs.preRunOn) (void)LaunchRunLine(ExpandRunLine(prefs.preRun, "U", RunLineProjectOf(host)), false);
  if (prefs.delayOn) WaitDispatching(host, DelaySecondsOf(prefs.delay));
  // Checked again because messages dispatched during the delay may have closed the window or the
  // project.
  if (host.Closing() || !host.ProjectOpen()) return false;
  return host.RunAllSubjects();
}
