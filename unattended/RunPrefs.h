// Run preferences: what the program writes after a search run or a Write command, which
// program it starts then, and (unattended) which program it starts and how long it waits
// before the search begins. Two sections of the project file hold them: "W" for attended
// use, "U" for runs started with /U. Nothing is cached: every use reads the file again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct RunPrefs {
  std::string htmlFile;  // HTMLOut: where output kind 2 writes the HTML page
  std::string urlFile;   // URLOut: where output kind 8 writes the address list
  std::string preRun;    // PreRun: started before an unattended search
  std::string postRun;   // PostRun: started after the results were written
  std::string delay;     // DelaySeconds, as stored (text)
  long output = 2;       // Output: 0 nothing, 2 HTML file, 4 dated HTML file, 8 URL file
  bool preRunOn = false;
  bool postRunOn = false;
  bool notify = true;
  bool delayOn = true;
};

// The most bytes a text preference keeps (the delay: 10).
constexpr size_t kRunPrefsTextLimit = 512;
constexpr size_t kRunPrefsDelayLimit = 10;

// The section in use: "U" while the program runs unattended, else "W".
inline const char* RunSection(bool unattended) { return unattended ? "U" : "W"; }

// Reads section of the project file at projectPath, key by key, with the defaults; the
// sections differ only in the default of PostRun, chosen by the section name being
// exactly "U". A missing file or section gives the defaults.
RunPrefs LoadRunPrefs(const std::string& projectPath, const std::string& section);
// Writes the ten keys in the order URLOut, HTMLOut, PostRun, PreRun, DelaySeconds, Output,
// PostRunOn, PreRunOn, DelayOn, Notify (NotifyRun is never written). False when a write
// failed.
bool SaveRunPrefs(const std::string& projectPath, const std::string& section, const RunPrefs& prefs);

// The file a write produces: bit 2 the HTML file, else bit 4 the dated file, else bit 8 the
// URL file; a name that begins with '/' as it is, any other in dataDir (one '/' between).
// Nothing for output kind 0 or a kind with none of the three bits. now: the dated name's day.
std::optional<std::string> OutputPathOf(const RunPrefs& prefs, const std::string& dataDir, int64_t now);

// The dated report name for the local date of now: MMDDYY.HTM ("072595.HTM").
std::string DatedFileName(int64_t now);

// The seconds a delay text asks for: its digits only ("1a5" is 15), at most the three the
// dialog allows (999); 0 (no wait) when it has none.
int DelaySecondsOf(const std::string& text);
