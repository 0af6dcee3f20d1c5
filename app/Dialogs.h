// The modal dialogs the start-up logic asks for through the platform's dialog runner,
// with the names of their values and the ids of their buttons. The Qt forms in ui/
// register themselves under these names.
#pragma once

// First-run dialog: caption "Trawl Jr. 16", the recommendation text, two buttons.
constexpr const char* kDialogFirstRun = "FIRSTRUN";
constexpr int kIdWalkMeThrough = 1001;      // "&Walk Me Through"
constexpr int kIdDontWalkMeThrough = 1002;  // "&Don't Walk Me Through" (also: closed)
constexpr const char* kFirstRunText =
    "We highly recommend that you use the Walk Through if this is the first time you have used the "
    "program.  The Walk Through will help you create a search for the first time.";

// Tip of the day: caption "Tip o' the Day"; value "tip" is the text shown, value "show"
// the check box "&Show Tips on Startup" ("1" on, "0" off), read back when it closes.
constexpr const char* kDialogTipOfTheDay = "TIPOFDAY";
constexpr const char* kValueTip = "tip";
constexpr const char* kValueShowTips = "show";

// About box: caption "About"; control 100 the product name, 101 "Version %s".
constexpr const char* kDialogAbout = "ABOUTBOX";
constexpr const char* kValueProduct = "100";
constexpr const char* kValueVersion = "101";
