// The results table's schema and tags, as the program creates them: trawl-db uses them to
// rebuild the index of a results table whose CDX is unreadable.
#pragma once

#include "results/ResultsSchema.h"

namespace trawldb {
using results::ResultsFields;
using results::ResultsTags;
}  // namespace trawldb
