// The monitor scan of one subject: every monitored result (TYPE "D", STAT not "R") whose
// page has changed since it was first found is set to Modified.
#pragma once

#include <string>

namespace results {

class ResultsTable;

// Checks every monitored result of subject (records marked deleted included), showing
// "Monitoring %s" and writing it as a DETAIL line for each; ends early on a Stop request.
// Returns the number of results set to Modified.
long MonitorScan(ResultsTable& table, const std::string& subject);

}  // namespace results
