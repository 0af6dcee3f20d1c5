// The two dialogs of the run preferences: "Attended Preferences" (resource WRITEPREF, the
// section "W") and "Unattended Preferences (when using /U option)" (EDITPREF, section "U"),
// their values, the rules between their controls, and the operations that show them.
//
// Both: radio buttons 1012 "Write out &nothing", 1001 "Wr&ite out HTML to" with edit 1021,
// 1000 "&Write out <date>.HTM file ...", 1005 "Write o&ut URLs to" with edit 1020; check box
// 1002 "Run &Program" with edit 1003 (the post-run line); buttons 1014 (chooses the HTML
// file), 1010 (the URL file), 1004 (the post-run program), 1023 "&Help", 1022 "HTML &Format".
// WRITEPREF adds check box 1035 "Notify when &complete". EDITPREF adds, before the search,
// check box 1006 "&Run Program" with edit 1007 (the pre-run line) and button 1008 (chooses
// it), and check box 1009 "&Delay" with edit 1011 (at most 3 characters) "&seconds.".
#pragma once

#include <set>
#include <string>

#include "platform/DialogBinder.h"
#include "unattended/RunPrefs.h"

constexpr const char* kDialogAttendedPrefs = "WRITEPREF";
constexpr const char* kDialogUnattendedPrefs = "EDITPREF";
constexpr int kHelpContextAttendedPrefs = 28;
constexpr int kHelpContextUnattendedPrefs = 30;
constexpr size_t kDelayEditLimit = 3;

// The buttons whose clicks the rules act on.
constexpr const char* kIdBrowseHtml = "1014";
constexpr const char* kIdBrowseUrls = "1010";
constexpr const char* kIdBrowsePostRun = "1004";
constexpr const char* kIdBrowsePreRun = "1008";
constexpr const char* kIdHtmlFormat = "1022";

struct RunPrefsValues {
  bool unattended = false;  // EDITPREF (else WRITEPREF): which controls there are
  RunPrefs prefs;
  bool writeNothing = false, writeHtml = false, writeDated = false, writeUrls = false;

  void Bind(platform::DialogBinder& b) {
    b.Flag("1012", writeNothing);
    b.Flag("1001", writeHtml);
    b.Text("1021", prefs.htmlFile);
    b.Flag("1000", writeDated);
    b.Flag("1005", writeUrls);
    b.Text("1020", prefs.urlFile);
    b.Flag("1002", prefs.postRunOn);
    b.Text("1003", prefs.postRun);
    if (unattended) {
      b.Flag("1006", prefs.preRunOn);
      b.Text("1007", prefs.preRun);
      b.Flag("1009", prefs.delayOn);
      b.Text("1011", prefs.delay);
    } else {
      b.Flag("1035", prefs.notify);
    }
  }
};

// What a dialog shows of a section: Write out nothing for kind 0, each other option whose
// bit the kind has.
RunPrefsValues RunPrefsValuesOf(const RunPrefs& prefs, bool unattended);
// What OK stores: the kind 4, 2 or 8 of the first chosen of the dated, HTML and URL options
// (0 otherwise); the texts cut to 512 bytes, the delay to 10; Notify off in EDITPREF.
RunPrefs RunPrefsOf(const RunPrefsValues& values);

// HTML Format is enabled exactly while the dated or the HTML-file option is chosen.
std::set<std::string> RunPrefsDisabled(const RunPrefsValues& values);

// A Browse button: the file dialog "Browse" for its edit (a save dialog for the HTML and
// URL files, an open dialog of executables for the programs). A chosen path replaces the
// edit's text; Cancel leaves it. False for an id that is no Browse button.
bool BrowseForRunPrefs(const std::string& id, RunPrefsValues& values);

// The dialogs over the project file at projectPath (data directory dataDir): OK writes the
// whole section (SaveRunPrefs) and returns kAnswerOk; Cancel writes nothing. The HTML
// Format button shows the Write HTML Format dialog of the same section, whose OK writes its
// own keys whatever this dialog ends with. -1 when the dialog could not be created.
int EditAttendedPreferences(const std::string& projectPath);
int EditUnattendedPreferences(const std::string& projectPath);
