// The run-preference sections, their defaults, and the files a write produces.
#include "unattended/RunPrefs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/FileNames.h"
#include "platform/Profile.h"

namespace {

// Reads and writes one run-preference section of a project file, and works out from it where
// output goes and how long to wait. LoadRunPrefs fills a record from one snapshot, with defaults
// for missing keys, and SaveRunPrefs writes the keys back one by one. OutputPathOf picks the name
// by the record's output bits and asks DatedFileName for a dated one. The delay stays text in the
// record until DelaySecondsOf turns it into a number.
std::string Text(const platform::ProfileSnapshot& file, const std::string& section, const char* key,
                 const char* defaultValue, size_t limit = kRunPrefsTextLimit) {
  return file.Get(section, key, defaultValue, limit);
}

long Number(const platform::ProfileSnapshot& file, const std::string& section, const char* key,
            long defaultValue) {
  // Read as the profile functions read an integer: digits up to the first non-digit.
  const std::string* value = file.Find(section, key);
  // Only a missing key gives the default. A key without leading digits gives 0, so Output=abc
  // writes nothing, while no Output key at all means 2.
  if (!value) return defaultValue;
  return std::strtol(value->c_str(), nullptr, 10);
}

}  // namespace

RunPrefs LoadRunPrefs(const std::string& projectPath, const std::string& section) {
  platform::ProfileSnapshot file(projectPath);
  RunPrefs p;
  p.urlFile = Text(file, section, "URLOut", "URLLIST.TXT");
  p.htmlFile = Text(file, section, "HTMLOut", "CURRENT.HTM");
  p.postRun = Text(file, section, "PostRun", section == "U" ? "MIRRLET.EXE /I:%1 /U %f" : "%b %1");
  p.preRun = Text(file, section, "PreRun", "LINKUP.EXE \"My Dialup\"");
  p.output = Number(file, section, "Output", 2);
  p.delay = Text(file, section, "DelaySeconds", "60", kRunPrefsDelayLimit);
  p.postRunOn = Number(file, section, "PostRunOn", 0) != 0;
  p.preRunOn = Number(file, section, "PreRunOn", 0) != 0;
  p.delayOn = Number(file, section, "DelayOn", 1) != 0;
  p.notify = Number(file, section, "Notify", 1) != 0;
  return p;
}

bool SaveRunPrefs(const std::string& projectPath, const std::string& section, const RunPrefs& p) {
  const std::pair<const char*, std::string> keys[] = {
      {"URLOut", p.urlFile},
      {"HTMLOut", p.htmlFile},
      {"PostRun", p.postRun},
      {"PreRun", p.preRun},
      {"DelaySeconds", p.delay},
      {"Output", std::to_string(p.output)},
      {"PostRunOn", p.postRunOn ? "1" : "0"},
      {"PreRunOn", p.preRunOn ? "1" : "0"},
      {"DelayOn", p.delayOn ? "1" : "0"},
      {"Notify", p.notify ? "1" : "0"},
  };
  bool ok = true;
  // The write stands left of &&, so a failed key does not stop the ones after it, and ok stays
  // false once a write has failed.
  for (const auto& [key, value] : keys)
    ok = platform::WriteProfileString(projectPath, section, key, value) && ok;
  return ok;
}

std::optional<std::string> OutputPathOf(const RunPrefs& prefs, const std::string& dataDir, int64_t now) {
  std::string name;
  // The first bit that is set wins, so a stored 6 (2 and 4) gives the HTML file, not the dated
  // one.
  if (prefs.output & 2)
    name = prefs.htmlFile;
  else if (prefs.output & 4)
    name = DatedFileName(now);
  else if (prefs.output & 8)
    name = prefs.urlFile;
  else
    return std::nullopt;
  if (!name.empty() && name[0] == '/') return name;
  // Trailing slashes go, but a lone "/" stays and gets no second one: /w// with A.HTM gives
  // /w/A.HTM, and / gives /A.HTM.
  std::string dir = dataDir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir == "/" ? dir + name : dir + "/" + name;
}

std::string DatedFileName(int64_t now) {
  const time_t when = static_cast<time_t>(now);
  struct tm local {};
  localtime_r(&when, &local);
  char name[48];
  // tm_mon counts from 0 and tm_year from 1900: month 6, day 25 and year 95 give 072595.HTM, and
  // the year 2003, held as 103, gives 03.
  std::snprintf(name, sizeof name, "%02d%02d%02d.HTM", local.tm_mon + 1, local.tm_mday, local.tm_year % 100);
  return name;
}

int DelaySecondsOf(const std::string& text) {
  // Capping at 1000 after each digit keeps long input from overflowing, since no step exceeds
  // 10009. "12345" runs 1, 12, 123, 1000, 1000 and is returned as 999.
  int seconds = 0;
  for (char c : text)
    if (c >= '0' && c <= '9') seconds = std::min(seconds * 10 + (c - '0'), 1000);
  return std::min(seconds, 999);
}
