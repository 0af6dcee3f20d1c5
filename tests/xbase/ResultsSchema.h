// The results table's schema and seven tags, shared by the engine's tests.
#pragma once

#include "results/ResultsSchema.h"

namespace xbasetest {
using results::ResultsFields;
using results::ResultsTags;
}  // namespace xbasetest
