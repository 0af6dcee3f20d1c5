// The counts of the Database Status dialog (resource "DBSTATUS", caption "Database Status",
// one "Close" button, id 1): every record of the results table counted by status, type and
// viewed flag, each shown as decimal text in its right-aligned text control.
#pragma once

#include <cstdint>

#include "platform/DialogBinder.h"
#include "results/ResultsTable.h"

namespace results {

constexpr const char* kDialogDatabaseStatus = "DBSTATUS";
constexpr const char* kIdTotalRecords = "101";       // "Total Records"
constexpr const char* kIdCountNew = "112";           // "New"
constexpr const char* kIdCountModified = "111";      // "Modified"
constexpr const char* kIdCountOld = "110";           // "Old"
constexpr const char* kIdCountRejects = "104";       // "Rejects"
constexpr const char* kIdCountValid = "105";         // "Valid"
constexpr const char* kIdCountMonitored = "106";     // "Monitored"
constexpr const char* kIdCountNonMonitored = "109";  // "Non-Monitored"
constexpr const char* kIdCountViewed = "107";        // "Viewed"
constexpr const char* kIdCountNonViewed = "108";     // "Non-Viewed"

struct DatabaseCounts {
  long total = 0, statNew = 0, statOld = 0, statModified = 0, statRejected = 0, valid = 0;
  long monitored = 0, nonMonitored = 0, viewed = 0, nonViewed = 0;

  void Bind(platform::DialogBinder& b) {
    b.Number(kIdTotalRecords, total);
    b.Number(kIdCountNew, statNew);
    b.Number(kIdCountModified, statModified);
    b.Number(kIdCountOld, statOld);
    b.Number(kIdCountRejects, statRejected);
    b.Number(kIdCountValid, valid);
    b.Number(kIdCountMonitored, monitored);
    b.Number(kIdCountNonMonitored, nonMonitored);
    b.Number(kIdCountViewed, viewed);
    b.Number(kIdCountNonViewed, nonViewed);
  }
};

// Walks every record (deleted ones too), showing "Scanning %ld" and letting window messages
// run every 50 records; the total is the table's record count.
DatabaseCounts CountResults(ResultsTable& table);

}  // namespace results
