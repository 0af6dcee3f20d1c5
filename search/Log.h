// The project's log file: ERROR and DETAIL lines that a search run writes when the
// matching File menu switch is on, one line per call, the file opened and closed each time.
//
// A line: local date MM/DD/YY, a blank, local time HH:MM:SS, " ERROR  " or " DETAIL ",
// the message (so it begins in column 26), CR LF.
#pragma once

#include <optional>
#include <string>

constexpr int kLogError = 1;
constexpr int kLogDetail = 0;

// Where log lines go: the project's log file and the two switches, read at every line.
struct LogTarget {
  std::string path;            // empty when the project has no file name (no log)
  bool errorLogging = false;   // File > Error Logging
  bool detailLogging = false;  // File > Detail Logging
  int errorsWritten = 0;       // ERROR lines written since the last offer to view the log
  long errorsRaised = 0;       // ERROR lines asked for, written or not (a step that raised
                               // one failed)
};

// Appends one line of the kind when its switch is on (an ERROR line counts in
// errorsWritten). Every ERROR line asked for counts in errorsRaised and is shown to the
// interaction as "ERROR  message" (batch mode writes it to standard error), whether or not
// the switch is on. Returns 0 (also when the switch is off and nothing is written), or -1
// when there is no log path. A log that cannot be opened or created, or that is not a
// regular file, shows "Error Opening Log" with the log's path as the caption.
int WriteLog(LogTarget& log, const std::string& message, int kind);

// The log's path: dataDir, '/', the project file's name without directory and extension,
// ".LOG"; nothing when the project has no file name.
std::optional<std::string> LogFilePath(const std::string& dataDir, const std::string& projectPath);

// The line WriteLog writes for a message at the time `when` (seconds since 1970).
std::string FormatLogLine(const std::string& message, int kind, long long when);
