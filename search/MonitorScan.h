// The monitor scan of one subject: every monitored result (TYPE "D", STAT not "R") whose
// page is newer than its MODIFIED time (when it was found, or the change last reported) is
// set to Modified, and MODIFIED becomes the page's Last-Modified (for a page watched by its
// content, the time of the check), so that the next scan reports only a further change.
// DATETIME keeps the first-found time.
#pragma once

#include <string>

struct RunContext;

// Checks every monitored result of subject in the run's results table (records marked
// deleted included), showing "Monitoring %s" and writing it as a DETAIL line for each;
// lets window messages run while it goes and ends early on the run's Stop request. Each
// result's change is one change of the table, made after its fetch; a failure of the table
// ends the scan and the run (search/TableFailure.h).
// Returns the number of results set to Modified. Counts in the run's summary each check, each
// check that raised an ERROR line or could not be recorded, and each result set Modified.
long MonitorScan(RunContext& run, const std::string& subject);
