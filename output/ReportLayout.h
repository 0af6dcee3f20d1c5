// The layout of a written report, kept in the run-preference section ("U" or "W") of the
// project file beside the filter flags: how results are grouped under headings, and the
// sort and filter expressions of the temporary index that puts them in that order.
#pragma once

#include <string>

#include "results/FilterSettings.h"

// The four grouping keys, stored as "1" or "0" and read back as integers (a missing key
// gives the default, any non-zero value counts as on).
struct ReportGrouping {
  bool primarySubject = true;     // PSubj: an H2 heading per subject
  bool primaryType = false;       // PType: an H2 heading per status
  bool secondarySubject = false;  // SSubj: under a status heading, an H3 per subject
  bool secondaryType = true;      // SType: under a subject heading, an H3 per status
};

// Reads the four keys of section from the project file at projectPath (defaults 1, 0, 0, 1).
void LoadReportGrouping(const std::string& projectPath, const std::string& section, ReportGrouping& grouping);
// Writes the four keys as "1" or "0" in the order PSubj, PType, SSubj, SType. False when a
// write failed.
bool SaveReportGrouping(const std::string& projectPath, const std::string& section,
                        const ReportGrouping& grouping);

// The key of the report's index: SUBJECT and STAT in grouping order, then the time last
// found (ByDate) or the title, joined by "+". With the defaults: "SUBJECT+STAT+TITLE".
std::string ReportSortExpression(const ReportGrouping& grouping, const results::FilterSettings& filter);
// The filter of the report's index: the statuses left out and the exclusions, joined by
// ".AND.", then deleted records left out. With the defaults:
// "STAT#'O'.AND.STAT#'R'.AND. .NOT. DELETED()".
std::string ReportFilterExpression(const results::FilterSettings& filter);

// The heading of a status code: New, Modified, Old, Rejects, or Unknown.
const char* StatusName(char status);
