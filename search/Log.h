// The project's log file: ERROR and DETAIL lines that a search run writes when the
// matching File menu toggle is on, one line per call, the file opened and closed each time.
//
// A line: local date MM/DD/YY, a blank, local time HH:MM:SS, " ERROR  " or " DETAIL ",
// the message (so it begins in column 26), CR LF.
#pragma once

#include <optional>
#include <string>

class CIsDoc;

constexpr int kLogError = 1;
constexpr int kLogDetail = 0;

// Appends one line of the kind when its toggle is on. Returns 0 (also when the toggle is
// off and nothing is written), or -1 when the project has no log path. A log that cannot
// be opened or created shows "Error Opening Log" with the log's path as the caption.
int WriteLog(const std::string& message, int kind);
int WriteLog(CIsDoc& doc, const std::string& message, int kind);

// The log's path: data directory, '/', the project file's name without directory and
// extension, ".LOG"; nothing when the project has no file name.
std::optional<std::string> LogFilePath(const CIsDoc& doc);

// The line WriteLog writes for a message at the time `when` (seconds since 1970).
std::string FormatLogLine(const std::string& message, int kind, long long when);

// When an ERROR line was written since the program started: asks "Error(s) written
// to\n%s\nView?" and on Yes opens the log with the desktop's opener. Returns the
// error-written flag.
bool OfferErrorLog(CIsDoc& doc);

// The error-written flag (set by the first ERROR line written, never cleared).
bool ErrorWasLogged();
