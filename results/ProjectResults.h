// The points where a project meets its results table. The table itself arrives with the
// results database; until then a project has no results table: opening and closing do
// nothing, nothing is loading, and deleting results has nothing to delete.
#pragma once

#include <string>

class CIsDoc;

// Opens or creates the project's results table (called when a project opens).
void OpenProjectResults(CIsDoc& doc);
// Closes it (called when the project closes).
void CloseProjectResults(CIsDoc& doc);
// True while results are being loaded into the Results pane.
bool ResultsLoading(const CIsDoc& doc);
// Deletes every result of the subject and search with these titles.
void DeleteResults(CIsDoc& doc, const std::string& subjectTitle, const std::string& searchTitle);
