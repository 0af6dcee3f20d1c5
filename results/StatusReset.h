// The status reset that starts every search run: in every record of one subject (or of
// the whole table) whose first field holds the from-code, the second field gets the
// to-code. Turns STAT 'N' (or 'M') into 'O' before anything is fetched, so that after the
// run New marks only what the run found anew.
#pragma once

#include <string>
#include <string_view>

#include "results/ResultsTable.h"

namespace results {

// subject null: every record, in record-number order. Otherwise the records of that
// subject (exact title), found through ALL_TAG. Shows "Resetting Status - %ld" every 50
// records counted and lets window messages run. Returns the number of records counted.
long ResetStatus(ResultsTable& table, const std::string* subject, ResultField field, char fromCode,
                 ResultField toField, char toCode);
// The same in one walk for every code of fromCodes ("NM": New and Modified). The changes
// are committed in bounded groups (results/ChangeGroup.h), so another program is never
// kept from the table for long; a failure of the table (told by the engine) ends the walk
// with what was committed before kept, and goes to *failed when given.
long ResetStatus(ResultsTable& table, const std::string* subject, ResultField field,
                 std::string_view fromCodes, ResultField toField, char toCode,
                 xbase::Status* failed = nullptr);

}  // namespace results
