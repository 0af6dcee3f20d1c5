// The program launcher that stands in for WinExec: starts a program detached, with no
// shell in between, and answers with the platform's result codes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Result codes, those of the original launcher: 33 (any value of 32 or more) is success.
constexpr int kLaunchOk = 33;
constexpr int kLaunchFileNotFound = 2;
constexpr int kLaunchPathNotFound = 3;
constexpr int kLaunchAccessDenied = 5;
constexpr int kLaunchOutOfMemory = 8;
constexpr int kLaunchBadFormat = 11;
constexpr int kLaunchOtherError = 31;  // any other failure: a code below 32

// Splits a command line into words as a POSIX shell splits them: blanks and tabs
// separate words; single quotes keep everything literally; double quotes keep blanks and
// let a backslash escape '"', '\\', '$' and '`'; an unquoted backslash escapes the next
// character. Nothing is expanded. An unclosed quote runs to the end of the line.
std::vector<std::string> SplitCommandWords(std::string_view commandLine);

// Starts the program named by the first word of commandLine (looked up on PATH when it
// has no '/') with the other words as its arguments, detached: in a new session, standard
// input from /dev/null, not waited for. Returns kLaunchOk once the program has been
// executed, or the code of the failure: 2 file not found (also for an empty line),
// 3 path not found (a directory of the path is missing), 5 permission denied,
// 8 out of memory, 11 not an executable, kLaunchOtherError for anything else.
int LaunchProgram(std::string_view commandLine);

// Starts program with exactly these arguments (no splitting), as LaunchProgram does.
int LaunchArgv(const std::vector<std::string>& argv);

// Opens a file or address with the desktop's opener (xdg-open), as LaunchArgv does.
int OpenWithDesktop(const std::string& pathOrUrl);

}  // namespace platform
