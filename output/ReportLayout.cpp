// The report's grouping keys and the expressions of its index.
#include "output/ReportLayout.h"

#include <cstdlib>

#include "platform/Profile.h"

namespace {

// Turns a section's stored grouping keys into flags and back, and builds the sort and filter
// expressions of an index from those flags and the filter flags. One table ties each key name to
// its member and default, so loading and saving walk the same list in the same order. The
// expression builders read only the structs they are given, so the flags must be loaded before
// they are called.
struct GroupingKey {
  const char* key;
  bool ReportGrouping::*member;
  bool defaultOn;
};

constexpr GroupingKey kGroupingKeys[] = {
    {"PSubj", &ReportGrouping::primarySubject, true},
    {"PType", &ReportGrouping::primaryType, false},
    {"SSubj", &ReportGrouping::secondarySubject, false},
    {"SType", &ReportGrouping::secondaryType, true},
};

void Join(std::string& expression, const char* term, const char* joiner) {
  if (!expression.empty()) expression += joiner;
  expression += term;
}

}  // namespace

void LoadReportGrouping(const std::string& projectPath, const std::string& section,
                        ReportGrouping& grouping) {
  platform::ProfileSnapshot file(projectPath);
  for (const GroupingKey& key : kGroupingKeys) {
    const std::string* value = file.Find(section, key.key);
    // A value that is not a number reads as 0 through atol and turns the flag off, even where the
    // default is on; the default serves a missing key alone.
    grouping.*key.member = value ? std::atol(value->c_str()) != 0 : key.defaultOn;
  }
}

bool SaveReportGrouping(const std::string& projectPath, const std::string& section,
                        const ReportGrouping& grouping) {
  bool ok = true;
  // The write stands before the && so that it still runs after an earlier key has failed.
  for (const GroupingKey& key : kGroupingKeys)
    ok = platform::WriteProfileString(projectPath, section, key.key, grouping.*key.member ? "1" : "0") && ok;
  return ok;
}

std::string ReportSortExpression(const ReportGrouping& grouping, const results::FilterSettings& filter) {
  std::string expression;
  if (grouping.primarySubject) Join(expression, "SUBJECT", "+");
  if (grouping.primaryType) Join(expression, "STAT", "+");
  if (grouping.secondarySubject) Join(expression, "SUBJECT", "+");
  if (grouping.secondaryType) Join(expression, "STAT", "+");
  // STR pads the number with blanks on the left to ten characters, so text order agrees with
  // numeric order inside the joined key. Type over subject by date gives
  // "STAT+SUBJECT+STR(TAGGED,10,0)".
  Join(expression, filter.byDate ? "STR(TAGGED,10,0)" : "TITLE", "+");
  return expression;
}

std::string ReportFilterExpression(const results::FilterSettings& filter) {
  std::string expression;
  if (!filter.includeNew) Join(expression, "STAT#'N'", ".AND.");
  if (!filter.includeModified) Join(expression, "STAT#'M'", ".AND.");
  if (!filter.includeOld) Join(expression, "STAT#'O'", ".AND.");
  if (!filter.includeRejects) Join(expression, "STAT#'R'", ".AND.");
  if (filter.exNonMonitored) Join(expression, "TYPE#'N'", ".AND.");
  if (filter.exMonitored) Join(expression, "TYPE#'D'", ".AND.");
  if (filter.exViewed) Join(expression, "VIEWED#'Y'", ".AND.");
  if (filter.exNonViewed) Join(expression, "VIEWED#'N'", ".AND.");
  // This term is added in every case, so the filter is never empty; when it stands alone it must
  // not begin with .AND.
  expression += expression.empty() ? ".NOT. DELETED()" : ".AND. .NOT. DELETED()";
  return expression;
}

const char* StatusName(char status) {
  switch (status) {
    case 'N':
      return "New";
    case 'M':
      return "Modified";
    case 'O':
      return "Old";
    case 'R':
      return "Rejects";
    default:
      return "Unknown";
  }
}
