// Which results a listing takes and in which order: the thirteen include, exclude and order
// flags that the View menu sets for the Results pane (project-file section "View") and the
// report layout keeps for the written report (sections "U" and "W"). Each flag is stored
// under its key as "1" or "0" and read back as an integer: a missing key gives the
// default, any non-zero value counts as on.
#pragma once

#include <string>

namespace results {

struct FilterSettings {
  bool includeNew = true;       // New
  bool includeModified = true;  // Modified
  bool includeOld = false;      // Old
  bool includeRejects = false;  // Rejects
  bool exDupTitles = false;     // ExDupTitles: a title already listed is left out
  bool exDupUrls = true;        // ExDupURLs: an address already listed is left out
  bool exMonitored = false;     // ExMonitored: TYPE "D" left out
  bool exNonMonitored = false;  // ExNonMonitored: TYPE "N" left out
  bool exViewed = false;        // ExViewed: VIEWED "Y" left out
  bool exNonViewed = false;     // ExNonViewed: VIEWED "N" left out
  bool verticalLayout = false;  // VerticalLayout: read and written back, no effect here
  bool alphabetical = true;     // Alpha: by title (the order whenever byDate is off)
  bool byDate = false;          // ByDate: by the time last found (TAGGED)

  // The status, type and viewed tests of one record's codes: its status must be included,
  // type 'C' is never taken, and the four exclusions apply.
  bool PassesCodes(char status, char type, char viewed) const;
};

// One flag of the table: its key, its default and its member.
struct FilterFlag {
  const char* key;
  bool FilterSettings::*member;
  bool defaultOn;
};
// The thirteen flags in their stored order.
extern const FilterFlag kFilterFlags[13];
// The flag stored under key (compared ignoring case); nullptr when none.
const FilterFlag* FindFilterFlag(const std::string& key);

// Reads the thirteen keys of section from the project file at projectPath, with their
// defaults (a missing file or section gives the defaults).
void LoadFilterSettings(const std::string& projectPath, const std::string& section, FilterSettings& settings);
// Writes all thirteen keys as "1" or "0", in table order. False when a write failed.
bool SaveFilterSettings(const std::string& projectPath, const std::string& section,
                        const FilterSettings& settings);
// Writes one flag's key; false when the write failed.
bool SaveFilterFlag(const std::string& projectPath, const std::string& section, const FilterFlag& flag,
                    const FilterSettings& settings);

}  // namespace results
