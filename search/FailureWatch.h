// Whether one step of a search run (a search, a monitored check) failed: it raised an ERROR
// line, logged or not, or the results table failed while it ran.
#pragma once

struct RunContext;

// Watches one step for as long as it lives; as the watch ends, a step that failed counts
// in `failed`, unless the run's Stop request cut it short.
class FailureWatch {
 public:
  FailureWatch(const RunContext& run, long& failed);
  ~FailureWatch();
  FailureWatch(const FailureWatch&) = delete;
  FailureWatch& operator=(const FailureWatch&) = delete;

 private:
  const RunContext& m_run;
  long& m_failed;
  long m_errorsBefore;        // the run's ERROR lines before the step
  long m_engineErrorsBefore;  // the engine failures shown before the step
};
