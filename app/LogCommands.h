// The open project's log as the document sees it: where it is, and the offer to view it
// once a run has written an error line.
#pragma once

#include <optional>
#include <string>

class CIsDoc;

// The log's path: data directory, '/', the project file's name without directory and
// extension, ".LOG"; nothing when the project has no file name.
std::optional<std::string> LogFilePath(const CIsDoc& doc);

// When an ERROR line was written to the project's log since the last offer, and the log
// exists: asks "Error(s) written to\n%s\nView?" and on Yes opens the log with the desktop's
// opener. Never in batch mode, where nobody could answer. Returns whether it asked.
bool OfferErrorLog(CIsDoc& doc);
