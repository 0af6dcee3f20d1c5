// Opening, making and choosing projects: File > Open and File > New with their file
// dialogs, a recent file, and opening a named project file (the command line's, a test's).
// Opening fills the document: its subjects into the Subjects pane, the View settings, the
// results table and the run's log, then shows the first subject's searches and results.
#pragma once

#include <cstdint>
#include <string>

class CIsDoc;

// Opens the project file at path (".TRW" completed) in place of the open one; 1 on success,
// 0 on failure (said; the open project stays when the file is no project).
int16_t OpenProject(CIsDoc& doc, const std::string& path);
// File New: asks for a file, makes its data directory, writes and opens the project, then
// starts the wizard for its first subject.
void NewProject(CIsDoc& doc);
// File Open: asks for a project file and opens it.
void OpenProjectCommand(CIsDoc& doc);
// Opens the project of the recent-file list's entry at slot (0 the most recent); nothing
// when the list has no such entry.
void OpenRecentFile(CIsDoc& doc, int slot);
