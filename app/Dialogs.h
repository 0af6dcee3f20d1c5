// The modal dialogs of the start-up and the Help menu, with their values as typed structs
// bound to their control ids and the ids of their buttons. The Qt forms in ui/ register
// themselves under these names.
#pragma once

#include <string>

#include "platform/DialogBinder.h"

// First-run dialog: caption "Trawl Jr. 16", the recommendation text, two buttons.
constexpr const char* kDialogFirstRun = "FIRSTRUN";
constexpr int kIdWalkMeThrough = 1001;      // "&Walk Me Through"
constexpr int kIdDontWalkMeThrough = 1002;  // "&Don't Walk Me Through" (also: closed)
constexpr const char* kFirstRunText =
    "We highly recommend that you use the Walk Through if this is the first time you have used the "
    "program.  The Walk Through will help you create a search for the first time.";

// A dialog with no values of its own.
struct NoDialogValues {
  void Bind(platform::DialogBinder&) {}
};

// Tip of the day: caption "Tip o' the Day"; the tip shown (control 1000) and the check box
// "&Show Tips on Startup" (control 1001), read back however the dialog closes.
constexpr const char* kDialogTipOfTheDay = "TIPOFDAY";
constexpr const char* kIdTipText = "1000";
constexpr const char* kIdShowTips = "1001";
struct TipOfTheDayValues {
  std::string tip;
  bool showTips = true;
  void Bind(platform::DialogBinder& b) {
    b.Text(kIdTipText, tip);
    b.Flag(kIdShowTips, showTips);
  }
};

// About box: caption "About"; control 100 the product name, 101 "Version %s", 108 the
// program's icon; below them 102 this build's own version and 103 where the settings
// file is.
constexpr const char* kDialogAbout = "ABOUTBOX";
constexpr const char* kIdProductText = "100";
constexpr const char* kIdVersionText = "101";
constexpr const char* kIdBuildText = "102";
constexpr const char* kIdSettingsText = "103";
struct AboutValues {
  std::string product;
  std::string version;
  std::string build;
  std::string settings;
  void Bind(platform::DialogBinder& b) {
    b.Text(kIdProductText, product);
    b.Text(kIdVersionText, version);
    b.Text(kIdBuildText, build);
    b.Text(kIdSettingsText, settings);
  }
};
// What the About command shows: the product name, "Version 1.1", "Build " and the build's
// version, "Settings: " and the settings file's path (or that there is none).
AboutValues AboutBoxValues();
// The build's own version: the project's version and the source revision it was built
// from ("0.1 (7bc28f3)").
const char* BuildVersion();
