// The Search menu: the four run commands and Stop Search, and the Launch of a search's kept
// page. A run walks the chosen subjects' searches (search/SearchRun.h) over the document's
// run context, then checks the monitored results of the subjects it covered, and ends with
// the completion step. What it did is counted in the run context's summary
// (search/RunSummary.h), which the completion step reads and whose failures the status bar
// shows last ("Search Completed - 3 of 12 searches failed"). It runs on the window's thread
// and lets window messages run as it goes, so the window stays usable and Stop works.
#pragma once

class CIsDoc;
class CSearch;

// Search > Selected Subject: every search of the selected subject, then its monitored
// results.
void RunSelectedSubject(CIsDoc& doc);
// Search > Selected Searches: the searches of the selected subject selected in the
// Searches pane; no monitoring.
void RunSelectedSearches(CIsDoc& doc);
// Search > All Subjects (Go): every subject in list order, its searches then its monitored
// results.
void RunAllSubjects(CIsDoc& doc);
// Search > All Monitored: the monitored results of every subject; nothing is searched.
void RunAllMonitored(CIsDoc& doc);
// Search > Stop Search: the run state becomes Stopping.
void StopSearch(CIsDoc& doc);

// Run state Running, menus and toolbar updated at once.
void BeginRun(CIsDoc& doc);
// Run state Idle, "Search Finished".
void FinishRun(CIsDoc& doc);

// The File > Keep Source check mark.
bool IsKeepSourceOn(const CIsDoc& doc);
// Launch on the Searches pane: copies the kept page of search to SRCHRSLT.HTM beside it
// and opens that in the browser, or says how to get one kept.
void ViewKeptSource(CIsDoc& doc, CSearch& search);
