// The search run: the four run commands of the Search menu, Stop Search, and the pieces
// they are made of. A run fetches each search's result page, records its links and then
// checks the monitored results of the subjects it covered. It runs on the window's thread
// and lets window messages run as it goes, so the window stays usable and Stop works.
#pragma once

#include <string>

class CIsDoc;
class CSubject;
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
// The searches of subject in list order (in selected-only mode those whose title's first
// matching Searches line is selected), until a Stop request.
void RunSubjectSearches(CIsDoc& doc, CSubject& subject, bool selectedOnly);
// Fetches one search's page, records its links, writes its log lines.
void RunOneSearch(CIsDoc& doc, CSearch& search);

// The kept page of a search: the subject file's path with its extension replaced by the
// search number as three digits (".%03d").
std::string KeptPagePath(const CSearch& search);
// The File > Keep Source check mark.
bool IsKeepSourceOn(const CIsDoc& doc);
// Launch on the Searches pane: copies the kept page of search to SRCHRSLT.HTM beside it
// and opens that in the browser, or says how to get one kept.
void ViewKeptSource(CIsDoc& doc, CSearch& search);
