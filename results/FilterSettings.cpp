// The filter flags, their keys and defaults, and the code tests over them.
#include "results/FilterSettings.h"

#include <cstdlib>

#include "platform/Profile.h"
#include "platform/Utf8.h"

namespace results {

// Drives loading, saving and key lookup of the filter flags from one table, where each row joins a
// stored key to a member of FilterSettings through a member pointer. A new flag therefore needs a
// member and a row here, and the array size raised in both places. The defaults here apply when a
// key is missing, those in the struct when nothing has been loaded, so the two must agree.
// PassesCodes works on the members directly and does not use the table.
const FilterFlag kFilterFlags[13] = {
    {"New", &FilterSettings::includeNew, true},
    {"Modified", &FilterSettings::includeModified, true},
    {"Old", &FilterSettings::includeOld, false},
    {"Rejects", &FilterSettings::includeRejects, false},
    {"ExDupTitles", &FilterSettings::exDupTitles, false},
    {"ExDupURLs", &FilterSettings::exDupUrls, true},
    {"ExMonitored", &FilterSettings::exMonitored, false},
    {"ExNonMonitored", &FilterSettings::exNonMonitored, false},
    {"ExViewed", &FilterSettings::exViewed, false},
    {"ExNonViewed", &FilterSettings::exNonViewed, false},
    {"VerticalLayout", &FilterSettings::verticalLayout, false},
    {"Alpha", &FilterSettings::alphabetical, true},
    {"ByDate", &FilterSettings::byDate, false},
};

const FilterFlag* FindFilterFlag(const std::string& key) {
  for (const FilterFlag& flag : kFilterFlags)
    if (platform::EqualsIgnoringCase(flag.key, key)) return &flag;
  // A found flag points into the constant table, so it stays valid and must not be freed.
  return nullptr;
}

// Judges single-letter codes only; duplicates and sort order are not looked at here. With the
// defaults, ('N', 'D', 'Y') passes and ('O', 'D', 'Y') fails because includeOld is off. An unknown
// status fails too.
bool FilterSettings::PassesCodes(char status, char type, char viewed) const {
  const bool included = (status == 'O' && includeOld) || (status == 'N' && includeNew) ||
                        (status == 'M' && includeModified) || (status == 'R' && includeRejects);
  if (!included) return false;
  if (exMonitored && type == 'D') return false;
  if (type == 'C') return false;
  if (exNonMonitored && type == 'N') return false;
  if (exViewed && viewed == 'Y') return false;
  if (exNonViewed && viewed == 'N') return false;
  return true;
}

void LoadFilterSettings(const std::string& projectPath, const std::string& section,
                        FilterSettings& settings) {
  platform::ProfileSnapshot file(projectPath);
  for (const FilterFlag& flag : kFilterFlags) {
    const std::string* value = file.Find(section, flag.key);
    // Only a missing key takes the default. A value that is present but not a number, such as
    // "yes", is read by atol as 0 and turns the flag off.
    settings.*flag.member = value ? std::atol(value->c_str()) != 0 : flag.defaultOn;
  }
}

bool SaveFilterFlag(const std::string& projectPath, const std::string& section, const FilterFlag& flag,
                    const FilterSettings& settings) {
  return platform::WriteProfileString(projectPath, section, flag.key, settings.*flag.member ? "1" : "0");
}

bool SaveFilterSettings(const std::string& projectPath, const std::string& section,
                        const FilterSettings& settings) {
  bool ok = true;
  // The save stands before "&& ok" so that a failed write does not stop the remaining flags from
  // being written.
  for (const FilterFlag& flag : kFilterFlags) ok = SaveFilterFlag(projectPath, section, flag, settings) && ok;
  return ok;
}

}  // namespace results
