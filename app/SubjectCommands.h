// The user's commands on subjects and searches: a subject chosen in the Subjects pane,
// adding subjects and searches, deleting them with their pane lines and their results, and
// a search's module dialog. What the panes show of them is app/SubjectPanes.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Interaction.h"
#include "project/CSubject.h"

class CIsDoc;

// A subject was chosen in the Subjects pane: shows its searches, all selected, then
// reloads the Results pane.
void SubjectSelected(CIsDoc& doc);

// Makes a new subject file for title in the data directory and loads it; nullptr (after
// the "Overflow" message) when no file name is free.
CSubject* AddSubject(CIsDoc& doc, const std::string& title);

// Deletes the subject, its searches, their results and its file; asks first when ask is
// set. Returns 1 when it was deleted, 0 when the user said No.
int16_t DeleteSubject(CIsDoc& doc, CSubject* subject, bool ask);

// The search titled title, created (with Source = source and no Server) and shown when
// missing (the Searches pane is filled again with no line selected, and the Results pane
// reloaded); nullptr after the "Limit Exceeded" message when no number is free.
CSearch* AddNamedSearch(CIsDoc& doc, CSubject& subject, const std::string& title, const std::string& source);

// Deletes one search: its results, its section and its pane line. Asks first when ask is
// set; returns the answer (kAnswerYes when not asked). The caller removes it from its
// subject's list.
platform::Answer DeleteSearch(CIsDoc& doc, CSearch& search, bool ask);

// Deletes every search selected in the Searches pane, asking for each.
void DeleteSelectedSearches(CIsDoc& doc, CSubject& subject);

// Opens the module's dialog for the search, or shows where it came from.
void EditSearch(CIsDoc& doc, CSearch& search);
