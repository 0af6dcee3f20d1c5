// The recently used project files: four entries, most recent first, kept in the settings
// file under section "Recent File List", keys File1 to File4.
#pragma once

#include <string>
#include <vector>

constexpr int kRecentFileCount = 4;

// The entries, most recent first (missing keys skipped).
std::vector<std::string> RecentFiles();
// Puts path at the top, removing an equal entry lower down and the fifth one.
void AddRecentFile(const std::string& path);
