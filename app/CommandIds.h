// Numbers of the program's commands, shared by the logic that handles them and the frame
// that carries them as menu items, toolbar buttons and keys. A command's status-bar prompt
// is the string of the same number.
#pragma once

namespace cmd {

// File.
constexpr int kFileNew = 57600;
constexpr int kFileOpen = 57601;
constexpr int kFirstRecentFile = 57616;  // 57616 to 57619, most recent first
constexpr int kRecentFileSlots = 4;
constexpr int kAppExit = 57665;
constexpr int kImport = 5001;
constexpr int kImportSubscriptions = 4530;  // feed searches from an OPML subscription list
constexpr int kErrorLogging = 4517;
constexpr int kDetailLogging = 4518;
constexpr int kKeepSource = 32792;
constexpr int kFilePrint = 57607;  // prints the active pane

// Help.
constexpr int kHelpIndex = 57666;  // How to use Trawl: the help contents
constexpr int kHelpUsing = 57667;  // Using Help
constexpr int kAppAbout = 57664;
constexpr int kHomePage = 32771;
constexpr int kContextHelp = 57668;  // help mode: the page of the next item clicked
constexpr int kHelp = 57669;         // the page of the dialog or pane with the focus

// Write.
constexpr int kWriteSelected = 4509;
constexpr int kWriteAll = 4510;

// Edit.
constexpr int kEditCopy = 57634;
constexpr int kOptions = 32795;
// Keys the window takes so that they never reach a list: they do nothing.
constexpr int kEditCut = 57635;
constexpr int kEditPaste = 57637;
constexpr int kEditUndo = 57643;
constexpr int kSchedule = 32782;
constexpr int kAttendedPrefs = 32781;
constexpr int kUnattendedPrefs = 4520;

// The window's pane keys.
constexpr int kNextPane = 32793;              // Right
constexpr int kPreviousPane = 32794;          // Left
constexpr int kNextSplitterPane = 57680;      // F6
constexpr int kPreviousSplitterPane = 57681;  // Shift+F6

// Search.
constexpr int kRunSelectedSubject = 4001;
constexpr int kRunSelectedSearches = 4007;
constexpr int kRunAllSubjects = 4006;
constexpr int kRunAllMonitored = 4008;
constexpr int kStopSearch = 32790;
constexpr int kShowStatus = 4004;
constexpr int kPackResults = 4513;

// Edit > Set Selected Result(s) To.
constexpr int kSetMonitored = 4516;
constexpr int kSetNonMonitored = 4521;
constexpr int kSetNew = 4522;
constexpr int kSetOld = 4523;
constexpr int kSetModified = 4526;
constexpr int kSetRejected = 4515;
constexpr int kSetViewed = 4524;
constexpr int kSetNonViewed = 4525;

// Action.
constexpr int kAddSubject = 4003;
constexpr int kAddOneSearch = 4002;
constexpr int kAddMoreSearches = 4507;
constexpr int kAddResult = 4005;
constexpr int kDelete = 4508;
constexpr int kInsert = 4512;
constexpr int kEdit = 4514;
constexpr int kLaunch = 32770;

// View.
constexpr int kViewToolbar = 59392;
constexpr int kViewStatusBar = 59393;
constexpr int kVerticalLayout = 32791;
constexpr int kSortByDate = 32787;
constexpr int kAlphabetical = 32788;
constexpr int kShowUrls = 4519;
// View > Include.
constexpr int kIncludeNew = 4501;
constexpr int kIncludeModified = 4502;
constexpr int kIncludeOld = 4503;
constexpr int kIncludeRejects = 32775;
// View > Exclude.
constexpr int kExDupTitles = 32776;
constexpr int kExDupUrls = 32786;
constexpr int kExMonitored = 32777;
constexpr int kExNonMonitored = 32778;
constexpr int kExViewed = 32779;
constexpr int kExNonViewed = 32780;

}  // namespace cmd
