// The subjects and searches of the open project as the panes show them: loading a subject
// into the Subjects pane, showing a subject's searches, adding, finding and deleting
// subjects and searches with their pane lines and their results.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Interaction.h"
#include "project/CSubject.h"

class CIsDoc;

// Makes a subject from its file, shows its title in the Subjects pane (selected) and
// appends it to doc.m_subjects. Returns the subject (owned by the document).
CSubject* LoadSubject(CIsDoc& doc, const std::string& path);

// Makes a new subject file for title in the data directory and loads it; nullptr (after
// the "Overflow" message) when no file name is free.
CSubject* AddSubject(CIsDoc& doc, const std::string& title);

// Deletes the subject, its searches, their results and its file; asks first when ask is
// set. Returns 1 when it was deleted, 0 when the user said No.
int16_t DeleteSubject(CIsDoc& doc, CSubject* subject, bool ask);

// The subject whose title is selected in the Subjects pane; nullptr when none.
CSubject* SelectedSubject(CIsDoc& doc);

// Fills the Searches pane with the subject's searches.
void ShowSearches(CIsDoc& doc, CSubject& subject);

// The search titled title, created (with Source = source and no Server) and shown when
// missing (the Searches pane is filled again with no line selected, and the Results pane
// reloaded); nullptr after the "Limit Exceeded" message when no number is free.
CSearch* AddNamedSearch(CIsDoc& doc, CSubject& subject, const std::string& title, const std::string& source);

// The search whose line is selected (the caret line) in the Searches pane; nullptr when none.
CSearch* SelectedSearch(CIsDoc& doc, CSubject& subject);

// Deletes one search: its results, its section and its pane line. Asks first when ask is
// set; returns the answer (kAnswerYes when not asked). The caller removes it from its
// subject's list.
platform::Answer DeleteSearch(CIsDoc& doc, CSearch& search, bool ask);

// Deletes every search selected in the Searches pane, asking for each.
void DeleteSelectedSearches(CIsDoc& doc, CSubject& subject);

// Opens the module's dialog for the search, or shows where it came from.
void EditSearch(CIsDoc& doc, CSearch& search);
