// The Subjects and Searches panes as the document's subjects fill them: a subject loaded
// into the Subjects pane, the subject and search selected there, and a subject's searches
// shown in the Searches pane. What changes subjects and searches is app/SubjectCommands.h.
#pragma once

#include <string>

#include "project/CSubject.h"

class CIsDoc;

// Makes a subject from its file, shows its title in the Subjects pane (selected) and
// appends it to doc.m_subjects. Returns the subject (owned by the document).
CSubject* LoadSubject(CIsDoc& doc, const std::string& path);

// The subject whose title is selected in the Subjects pane; nullptr when none.
CSubject* SelectedSubject(CIsDoc& doc);

// Fills the Searches pane with the subject's searches.
void ShowSearches(CIsDoc& doc, CSubject& subject);

// The search whose line is selected (the caret line) in the Searches pane; nullptr when none.
CSearch* SelectedSearch(CIsDoc& doc, CSubject& subject);
