// Commands that act on the active pane or on the whole program: making a pane the active
// one, Delete and Edit in the active pane, the About box.
#pragma once

#include "app/Pane.h"

class CIsDoc;

// A click on a pane's caption strip, or Left/Right into a pane: flips the select-all
// toggle of the Searches and Results panes (reloading the results for Searches) and makes
// the pane the active one. The frame then gives the focus to its list.
void ActivatePane(CIsDoc& doc, PaneKind kind);

// Delete in the active pane: the selected subject, the selected searches (then the
// Searches pane is refilled), or the selected results (then the Results pane is reloaded).
// Subjects and searches are not deleted while a search runs.
void DeleteInActivePane(CIsDoc& doc);
// Edit in the active pane: nothing in Subjects, the selected search's module dialog in
// Searches, the result under the caret in Results.
void EditInActivePane(CIsDoc& doc);
// Help > About: the About box.
void ShowAboutBox(CIsDoc& doc);
