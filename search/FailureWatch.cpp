// The watch over one step's failures.
#include "search/FailureWatch.h"

#include "results/ResultsTable.h"
#include "search/RunContext.h"

FailureWatch::FailureWatch(const RunContext& run, long& failed)
    : m_run(run),
      m_failed(failed),
      m_errorsBefore(run.log.errorsRaised),
      m_engineErrorsBefore(results::EngineErrorsReported()) {}

FailureWatch::~FailureWatch() {
  // What Stop Search cut short did not fail on its own.
  if (m_run.StopRequested()) return;
  if (m_run.log.errorsRaised != m_errorsBefore || results::EngineErrorsReported() != m_engineErrorsBefore)
    ++m_failed;
}
