// The Action menu's commands that make subjects and searches with the search modules: Add
// Subject and Add More Searches to Subject (the search wizard), Add One Search (Select A
// Search), and Insert, which adds to the active pane.
#pragma once

class CIsDoc;
class CSubject;

// Select A Search for subject: reserves the next free search number for the first search
// the dialog makes, runs the dialog and shows the subject's searches again, none selected,
// and so reloads the Results pane. Returns the dialog's result; 0 when every search number
// is taken (said, no dialog).
int AddSearchByDialog(CIsDoc& doc, CSubject& subject);

// Action > Add One Search: Select A Search for the selected subject.
void AddOneSearch(CIsDoc& doc);

// Action > Insert: Add Subject in the Subjects pane, Add One Search in the Searches pane,
// Add Result in the Results pane, each when its own command is enabled.
void InsertInActivePane(CIsDoc& doc);
