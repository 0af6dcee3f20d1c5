// Start-up: the command line, the first run, the tip of the day, and the unattended start.
#include "app/CIsApp.h"

#include <cstdlib>

#include "app/CIsDoc.h"
#include "app/CommandIds.h"
#include "app/CommandLine.h"
#include "app/Dialogs.h"
#include "app/DocumentRunHost.h"
#include "app/ProjectCommands.h"
#include "app/Wizard.h"
#include "platform/Clock.h"
#include "platform/Interaction.h"
#include "platform/SettingsFile.h"
#include "resources/StringTable.h"
#include "results/EngineSettings.h"
#include "results/ResultsTable.h"
#include "unattended/UnattendedRun.h"

namespace {

// Brings the process from its arguments to its first wait for the user, or through an unattended
// run. StartUp prepares the engine, copies the parsed switches into the application and the
// document, opens the named project and then calls FirstRunCheck, which handles the first-run
// dialog or the tip. With /U the outcome goes into m_unattendedRun, from which ExitStatus later
// takes the status of the process.
constexpr int64_t kSecondsPerDay = 24 * 60 * 60;

void ShowTipOfTheDay(int64_t firstStart) {
  if (ReadSettingNumber(platform::settings::kTips) != 1) return;
  TipOfTheDayValues values;
  values.tip = resources::ResourceString(TipOfTheDayId(firstStart, platform::Now()));
  values.showTips = true;
  platform::RunDialog(kDialogTipOfTheDay, values);
  if (!values.showTips) WriteSetting(platform::settings::kTips, "0");
}

}  // namespace

// Copies of this file built outside the program's library (the fuzz builds) name no build.
#ifndef TRAWL_BUILD_VERSION
#define TRAWL_BUILD_VERSION "not recorded"
#endif

const char* BuildVersion() { return TRAWL_BUILD_VERSION; }

AboutValues AboutBoxValues() {
  const std::string settings = SettingsFilePath();
  return {resources::kProductName, std::string("Version ") + resources::kProductVersion,
          std::string("Build ") + BuildVersion(),
          settings.empty() ? std::string("No settings file can be kept.") : "Settings: " + settings};
}

CIsApp& TheApp() {
  static CIsApp app;
  return app;
}

int TipOfTheDayId(int64_t firstStart, int64_t now) {
  // Whole days, then a remainder forced to be non-negative, for the clock may stand before the
  // first start. With 30 tips, 200000 seconds give day 2 and string 7003; -100000 seconds give day
  // -1, index 29 and string 7030.
  int64_t days = (now - firstStart) / kSecondsPerDay;
  int64_t index = ((days % resources::kTipCount) + resources::kTipCount) % resources::kTipCount;
  return resources::kIdsFirstTip + static_cast<int>(index);
}

void FirstRunCheck(CIsDoc& doc, bool unattended) {
  // Text that does not begin with a number reads as 0 and counts as a first start.
  long install = std::strtol(ReadSetting(platform::settings::kInstall).c_str(), nullptr, 10);
  if (install != 0) {
    if (!unattended) ShowTipOfTheDay(install);
  } else {
    NoDialogValues none;
    if (platform::RunDialog(kDialogFirstRun, none) == kIdWalkMeThrough) doc.m_bWalkThrough = true;
    // The time stored here is the day 0 from which later starts count their tips.
    WriteSetting(platform::settings::kInstall, std::to_string(platform::Now()));
  }
  if (!unattended && doc.m_bWalkThrough) {
    ShowWalkThrough(doc);
    if (TheApp().m_postCommand) TheApp().m_postCommand(cmd::kFileNew);
  }
}

void CIsApp::StartUp(CIsDoc& doc, const std::vector<std::string>& args) {
  results::InitEngine();
  results::ApplyEngineSettings();  // before a results table opens
  if (!args.empty()) {
    CommandLine line = ParseArguments(args);
    m_szCmdFile = line.projectFile;
    m_bUnattended = line.unattended;
    m_bExitWhenDone = line.exitWhenDone;
    doc.m_bExitWhenDone = m_bExitWhenDone;
    if (!m_szCmdFile.empty()) OpenProject(doc, m_szCmdFile);
  }
  FirstRunCheck(doc, m_bUnattended);
  if (m_bUnattended) {
    // Taken before the run, whatever becomes of the table during it. StartUnattendedRun is called
    // even when this is false, but its result then does not count: the outcome is kNoProject.
    const bool open = doc.m_bProjectOpen != 0 && doc.m_pResults && doc.m_pResults->Data();
    DocumentRunHost host(doc);
    const bool ran = StartUnattendedRun(host);
    if (!open)
      m_unattendedRun = Unattended::kNoProject;
    else if (!ran)
      m_unattendedRun = Unattended::kNotRun;
    else
      m_unattendedRun = doc.m_run.summary.Failed() ? Unattended::kFailed : Unattended::kRun;
  }
}

int CIsApp::ExitStatus() const {
  // There is no default case, so that a compiler can report an outcome added without a status.
  switch (m_unattendedRun) {
    case Unattended::kNotAsked:
      return 0;
    case Unattended::kNoProject:
      return 2;
    case Unattended::kNotRun:
    case Unattended::kFailed:
      return 1;
    case Unattended::kRun:
      return 0;
  }
  return 0;
}
