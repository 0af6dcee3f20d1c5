// Commands that act on the active pane or on the whole program: Delete and Edit in the
// active pane, a recent file, the About box.
#pragma once

class CIsDoc;

// Delete in the active pane: the selected subject, the selected searches (then the
// Searches pane is refilled), or the selected results (then the Results pane is reloaded).
// Subjects and searches are not deleted while a search runs.
void DeleteInActivePane(CIsDoc& doc);
// Edit in the active pane: nothing in Subjects, the selected search's module dialog in
// Searches, the result under the caret in Results.
void EditInActivePane(CIsDoc& doc);
// Opens the project of the recent-file list's entry at slot (0 the most recent); nothing
// when the list has no such entry.
void OpenRecentFile(CIsDoc& doc, int slot);
// Help > About: the About box.
void ShowAboutBox(CIsDoc& doc);
