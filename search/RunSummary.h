// What one search run did, counted as it goes: the searches and monitored checks it made
// and those that failed, the results it found New and set Modified, and how it ended. The
// run's closing status text, the completion step and the unattended run's exit status read
// it.
#pragma once

#include <string>

struct RunSummary {
  long searchesRun = 0;          // searches fetched (one without a Server is passed over, not run)
  long searchesFailed = 0;       // of them, those that wrote an ERROR line (logged or not) or
                                 // during which the results table failed (not one that Stop
                                 // Search cut short)
  long checksRun = 0;            // monitored results checked
  long checksFailed = 0;         // of them, those whose check wrote an ERROR line or could not
                                 // be recorded (likewise)
  long newResults = 0;           // links recorded as New results
  long modifiedResults = 0;      // monitored results set Modified
  long engineErrors = 0;         // results-table failures the engine reported while the run ran
  long engineErrorsAtStart = 0;  // the engine's count of failures as the run began
  bool outputFailed = false;     // the completion step could not write its output file
  bool tableFailed = false;      // the results table failed (a full disk): the run ended there
  bool stopped = false;          // Stop Search ended the run
  bool ended = false;            // the run came to its end (one that could not start did not)

  // Something the run had to do failed: a search, a check, the results table or the
  // output file.
  bool Failed() const;
};

// The failures as the status bar ends a run with them: "3 of 12 searches failed", "1 of 4
// monitored checks failed", both joined by ", "; "" when neither failed.
std::string FailuresText(const RunSummary& summary);
