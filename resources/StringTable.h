// The string table: every numbered text the program shows (messages, prompts, tips),
// kept in one place so each stays exact and findable.
#pragma once

#include <optional>
#include <string>

namespace resources {

// The string with that number, or nothing when the table has none.
std::optional<std::string> LoadResourceString(int id);

// The string, or "" when missing (for texts that are known to exist).
std::string ResourceString(int id);

// Numbers the program refers to by name.
constexpr int kIdsDocTemplate = 2;  // "Trawl\nTrawl\n..." document template fields
constexpr int kIdsOleInitFailed = 100;
constexpr int kIdsTooManySubjects = 5001;
constexpr int kIdsTooManySearches = 5002;
constexpr int kIdsIncludeWidth = 2001;  // widths of the status-bar indicator panes
constexpr int kIdsCountWidth = 2002;
constexpr int kIdsExcludeWidth = 2003;
constexpr int kIdsFirstTip = 7001;  // 7001 to 7030: tips of the day
constexpr int kTipCount = 30;

// Product texts.
constexpr const char* kProductName = "Trawl Jr. 16";
constexpr const char* kProductVersion = "1.1";

// True when the table is in id order (its lookup relies on it).
bool StringTableIsSorted();

}  // namespace resources
