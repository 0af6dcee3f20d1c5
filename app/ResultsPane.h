// The Results pane: its lines are the results of the selected subject and searches that
// pass the View filter, loaded from the results table in the order the View asks. A load
// lets window messages run; a request for another while one runs makes the running one
// start again with the selection of that moment (the document counts the requests).
#pragma once

#include <cstdint>

class CIsDoc;

// Reloads the Results pane for the selected subject and searches. Nothing while the exit
// flag (/E) is set or no project is open.
void RefreshResults(CIsDoc& doc);
// Writes the number of Results lines into the count pane.
void ShowResultCount(CIsDoc& doc);
// Removes the Results line at position from all its lists and updates the count.
void RemoveResultLine(CIsDoc& doc, int position);
// The record number of the Results line at position; 0 when there is none.
uint32_t ResultNumberAt(const CIsDoc& doc, int position);

// Whether the duplicate tests compare with the visible lines, and with the other texts.
bool ComparesVisibleLines(const CIsDoc& doc);
bool ComparesOtherLines(const CIsDoc& doc);
