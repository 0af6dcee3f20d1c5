// The user's commands on recorded results: setting a code on the selected results, the
// Add/Edit URL dialog, adding a result by hand, deleting results, packing the table and the
// Database Status dialog.
#pragma once

#include <cstdint>

#include "results/ResultRecord.h"
#include "results/ResultsTable.h"

class CIsDoc;

// Assigns code to field (kType, kStat or kViewed) of record recno; returns whether the
// record still passes the Results pane's View filter (without the duplicate tests).
bool SetResultCode(CIsDoc& doc, uint32_t recno, results::ResultField field, char code);
// Whether record recno passes the View filter without the duplicate tests.
bool StillVisible(CIsDoc& doc, uint32_t recno);

// The Add/Edit URL dialog on record; kAnswerOk (record holds the edited values) or
// kAnswerCancel (unchanged). -1 when the dialog could not be created. OK with an address of
// blanks or none is refused with a message and the dialog shown again with what was typed.
int EditResultDialog(results::ResultRecord& record);

// The Delete command of the Results pane: every selected result line in every selected
// search, asking for each. Returns the number marked.
long DeleteSelectedResults(CIsDoc& doc);

// Removes deleted records for good and rebuilds the index, reports the outcome, reloads
// the Results pane.
void PackResults(CIsDoc& doc);

// Counts the table (results/DatabaseCounts.h) and shows the Database Status dialog.
void ShowDatabaseStatus(CIsDoc& doc);

// Set Selected Result(s) To: SetResultCode for the record of every selected Results line
// and every other record of its subject with the same address (in any search; those the
// duplicate tests leave unlisted too), then removes every line whose record no longer
// passes the filter. Edit and Launch keep to the line's own record. The changes go to the
// table in bounded groups; when the table fails the pane is loaded afresh.
void SetSelectedResults(CIsDoc& doc, results::ResultField field, char code);
// Edit on the Results pane: the result at the caret line through the Add/Edit URL dialog;
// on OK it is saved and its line removed when it no longer passes the filter, else shows
// the saved title (or address) at its place in the pane's order, selected as it was.
void EditSelectedResult(CIsDoc& doc);

// The Add Result (URL) command: a result under the selected subject's "Manual" search,
// through the Add/Edit URL dialog.
void AddResultByHand(CIsDoc& doc);
