// The end of a run at a failure of its results table.
#include "search/TableFailure.h"

#include "search/Log.h"
#include "search/RunContext.h"

void StopForTableFailure(RunContext& run, const xbase::Status& failure, const std::string& step) {
  if (run.summary.tableFailed) return;
  run.summary.tableFailed = true;
  WriteLog(run.log,
           "The results table failed, so the run stops at " + step + ": " + failure.message() +
               "  The results recorded before are kept.",
           kLogError);
}
