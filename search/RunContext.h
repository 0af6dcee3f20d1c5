// What a search run works with, handed down by the command that runs it: the results table
// that found links go to, the stop request, the Keep Source switch, the log target, the
// summary the run fills as it goes and the run's fetch in progress. The document above owns
// one and keeps it up to date, so a switch changed while the run lets window messages run is
// seen at the next step.
#pragma once

#include <cstdint>
#include <string>

#include "search/Log.h"
#include "search/PageFetch.h"
#include "search/RunSummary.h"

namespace results {
class ResultsTable;
}

// Run states of a search run.
constexpr int16_t kRunIdle = 1;
constexpr int16_t kRunRunning = 2;
constexpr int16_t kRunStopping = 3;

struct RunContext {
  // Where found links are recorded; null when the project has no usable table (nothing is
  // recorded then).
  results::ResultsTable* results = nullptr;
  // The run state of the run (not owned); kRunStopping is the stop request. Null: never
  // asked to stop.
  const int16_t* runState = nullptr;
  // File > Keep Source: each search's whole response is kept beside its subject file.
  bool keepSource = false;
  LogTarget log;
  // What the run did so far; the command that runs it starts it afresh.
  RunSummary summary;
  // The page file the HTTP client is receiving into for the run, with that fetch's bounds
  // (search/HttpClient.h): begun by SendRequest, used and closed by ReceiveChunk.
  PageFetch fetch;

  // True once Stop Search was chosen for the run.
  bool StopRequested() const { return runState && *runState == kRunStopping; }
  // True once the run is to go no further: Stop Search, or its results table failed.
  bool Halted() const { return StopRequested() || summary.tableFailed; }
};

// The fixed page file of fetches whose page is not kept: ~ZV0001.TMP in the program's
// private temporary directory (the same name for every fetch of the process). "" when that
// directory cannot be made: never a fixed name anywhere else.
std::string TempPageFilePath();
