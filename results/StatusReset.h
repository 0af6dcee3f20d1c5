// The status reset that starts every search run: in every record of one subject (or of
// the whole table) whose first field holds the from-code, the second field gets the
// to-code. Turns STAT 'N' (or 'M') into 'O' before anything is fetched, so that after the
// run New marks only what the run found anew.
#pragma once

#include <string>
#include <string_view>

#include "results/ResultsTable.h"

namespace results {

// The changes of one of the reset's groups: each commit syncs the files, so its groups are
// as large as the engine keeps in memory; their age still bounds them (BoundedGroup::kAge),
// so that another program waits at most that long.
constexpr long kResetGroupChanges = 10000;

// subject null: every record; otherwise the records of that subject (exact title). The
// records holding the from-code are found through the tag over the field (STAT_TAG,
// VWD_TAG, TYPE_TAG), without reading the others; a field without one is walked in record
// order. Each record of the subject (or the table) found holding a from-code is counted;
// "Resetting Status - %ld" shows the count every 50, and window messages run by time.
// Returns the number of records counted.
long ResetStatus(ResultsTable& table, const std::string* subject, ResultField field, char fromCode,
                 ResultField toField, char toCode);
// The same for every code of fromCodes ("NM": New and Modified), each code's records in
// turn. The changes
// are committed in bounded groups (results/ChangeGroup.h), so another program is never
// kept from the table for long; a failure of the table (told by the engine) ends the walk
// with what was committed before kept, and goes to *failed when given.
long ResetStatus(ResultsTable& table, const std::string* subject, ResultField field,
                 std::string_view fromCodes, ResultField toField, char toCode,
                 xbase::Status* failed = nullptr);

}  // namespace results
