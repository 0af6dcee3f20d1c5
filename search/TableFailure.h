// A search run ends at the first failure of its results table (a full disk, a table that
// can only be read): nothing more is recorded, checked or searched, and the run says why
// in one ERROR line. What the table holds from before the failure stays.
#pragma once

#include <string>

#include "xbase/Status.h"

struct RunContext;

// Ends the run for failure, which happened during `step` (e.g. "Subject: Fish  Search:
// Web"): marks the run's summary and writes the ERROR line, the first time only (every
// later failure is the same fault).
void StopForTableFailure(RunContext& run, const xbase::Status& failure, const std::string& step);
