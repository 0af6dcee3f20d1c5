// The monitor scan of one subject: every monitored result (TYPE "D", STAT not "R") whose
// page has changed since it was first found is set to Modified.
#pragma once

#include <string>

struct RunContext;

// Checks every monitored result of subject in the run's results table (records marked
// deleted included), showing "Monitoring %s" and writing it as a DETAIL line for each;
// lets window messages run while it goes and ends early on the run's Stop request.
// Returns the number of results set to Modified. Counts in the run's summary each check, each
// check that raised an ERROR line or could not be recorded, and each result set Modified.
long MonitorScan(RunContext& run, const std::string& subject);
