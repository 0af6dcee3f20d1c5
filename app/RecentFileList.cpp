// The recently used project files, kept in the settings file.
#include "app/RecentFileList.h"

#include <algorithm>

#include "platform/Profile.h"
#include "platform/SettingsFile.h"

namespace {

// Keeps the recent project paths in numbered keys, File1 being the newest. Nothing is cached:
// RecentFiles reads the keys on each call, and AddRecentFile starts from that list, puts the new
// path in front and writes every key back.
constexpr const char* kSection = "Recent File List";
constexpr size_t kMaxPath = 511;

std::string KeyOf(int n) { return "File" + std::to_string(n); }

}  // namespace

std::vector<std::string> RecentFiles() {
  std::string settings = SettingsFilePath();
  std::vector<std::string> files;
  for (int n = 1; n <= kRecentFileCount; ++n) {
    std::string path = platform::GetProfileString(settings, kSection, KeyOf(n), "", kMaxPath);
    // Empty entries are skipped, so later paths move up.
    if (!path.empty()) files.push_back(path);
  }
  return files;
}

void AddRecentFile(const std::string& path) {
  if (path.empty()) return;
  std::vector<std::string> files = RecentFiles();
  // Adding b to a, b, c gives b, a, c. The match is exact, including case.
  files.erase(std::remove(files.begin(), files.end(), path), files.end());
  files.insert(files.begin(), path);
  if (files.size() > static_cast<size_t>(kRecentFileCount)) files.resize(kRecentFileCount);
  std::string settings = SettingsFilePath();
  for (int n = 1; n <= kRecentFileCount; ++n) {
    // Keys beyond the list are removed; otherwise a path that moved up over a gap would also
    // remain under its old number.
    if (n <= static_cast<int>(files.size()))
      (void)platform::WriteProfileString(settings, kSection, KeyOf(n), files[n - 1]);
    else
      (void)platform::RemoveProfileKey(settings, kSection, KeyOf(n));
  }
}
