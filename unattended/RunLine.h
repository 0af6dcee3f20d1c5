// Run lines: the command lines that start other programs (the post-run and pre-run
// programs, the program that shows a written report, the browser). A run line has its
// placeholders expanded, is split into a program and its arguments, and is started with
// the platform's launcher; a failure is reported with the launcher's message or ignored,
// as the caller says.
//
// Placeholders (a percent sign and a letter or digit, either letter case):
//   %1  the file the section's output goes to (empty when it writes nothing)
//   %f  the project file's name, %g the same without its extension
//   %d  the data directory as the project file stores it (TRAWL/Dir)
//   %i  the program directory, %p the program's executable
//   %c  the project file's TRAWL/Shell (default "/bin/sh -c"), to run a shell command:
//       %c "COMMAND" (the command quoted as one word)
//   %b  the browser command (settings file Options/Browser; empty: xdg-open)
//   %e  the user's e-mail address (settings file Reg/RegEMail)
// The arguments are split into words as a POSIX shell splits them (quotes and backslashes
// honoured, nothing expanded, no shell in between). %1, %f, %g, %d, %i, %p and %e each
// stay one word whatever their value holds: a value with blanks, quotes, backslashes or a
// program extension (.EXE, .BAT, .COM) is quoted for the place it stands in (bare, or
// inside single or double quotes). In the word that follows a %c (the command its shell
// runs) they are values for that shell: each is quoted for the shell first (in single
// quotes where it stands outside the command's own quotes, an empty one included, so it
// stays an empty argument; else for the quotes of the command it stands in), then for the
// place the command stands in, so it reaches the shell as literal text and runs nothing.
// %b and %c are commands and are inserted as written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "search/Log.h"

// The longest run line, before and after expansion, in bytes.
constexpr size_t kRunLineLimit = 511;

// What the placeholders are taken from besides the settings file.
struct RunLineProject {
  std::string projectPath;  // the open project's file; empty when there is none
  std::string dataDir;      // its data directory, where relative output files go
};

// Replaces every placeholder in one pass from the left; text a replacement inserts is never
// examined again. %f and %g stay as they are when the project file has no path. The
// result is cut to kRunLineLimit bytes, never inside a UTF-8 sequence. section ("U" or "W")
// chooses the output file of %1.
std::string ExpandRunLine(std::string_view line, const std::string& section, const RunLineProject& project);

struct SplitRunLineResult {
  std::string program;    // the program's name or path, without quotes
  std::string arguments;  // the rest of the line, as it stands
};

// Splits a run line: leading blanks and tabs and trailing ones removed; a program in double
// quotes, read as the splitter reads them (a backslash escapes '"', '\\', '$' and '`'; an
// unclosed quote shows "Unbalanced quotes in run line", caption "Error", and the program is
// the rest of the line); else a program ending in .EXE, .BAT or .COM outside quotes,
// followed by a blank or tab, or ending the line; else the first word (a blank inside
// quotes does not end it), the arguments after the blank that follows it.
SplitRunLineResult SplitRunLine(std::string_view line);

// Splits line and starts its program with its arguments (detached). A failed start shows
// the launcher's message with the caption "Launch Error" when reportErrors is set, and
// returns false then; otherwise (started, or failed silently) true.
bool LaunchRunLine(std::string_view line, bool reportErrors);

// Starts a run line whose failure shows no box (the pre-run and post-run programs, the
// program that shows a written file): a program that cannot be started writes one ERROR
// line to log, "The WHAT could not be started: " and the launcher's message; a line that
// names no program starts nothing and says nothing.
void LaunchLoggedRunLine(std::string_view line, const std::string& what, LogTarget& log);

// The post-run step: when the section's PostRunOn is set, its PostRun line (empty when
// missing) expanded with the section and started (LaunchLoggedRunLine, "post-run program").
void RunPostRun(const std::string& section, const RunLineProject& project, LogTarget& log);

// Starts the browser (%b) on an address or a file: the browser command is expanded and
// split as a run line and the address is added to it as one more argument, exactly as it
// is (never examined for placeholders, never split). A failed start is reported.
bool OpenInBrowser(const std::string& address, const RunLineProject& project);
