// Where the running program is: its executable, its program directory (or TRAWL_HOME in
// its place) and its private temporary directory.
#pragma once

#include <string>

namespace platform {

// Full path of the running executable (from /proc/self/exe), e.g. "/opt/trawl/bin/trawl".
std::string ExecutablePath();

// The program directory: $TRAWL_HOME when set and not empty, otherwise the directory of
// the executable. No trailing '/'. Holds the settings file and the search modules, and is
// where a project name without '/' is looked for after the current directory.
std::string ProgramDirectory();

// The executable's file name without directory and without everything from its first
// '.', cut to 21 bytes: "trawl". Names the settings-file section of the first-run key.
std::string ProgramName();

// This process's private temporary directory: made on first use with mkdtemp under
// $TMPDIR (default /tmp), mode 0700, and removed with its contents when the process
// exits normally. Never a fixed name in the shared directory, so nobody else can plant
// a file or link there. Empty when it cannot be made.
std::string PrivateTempDir();

// Removes the private temporary directory with its contents now, as the normal exit does;
// for an end that skips the exit hooks (a termination signal). A later PrivateTempDir
// makes a new one. Nothing when this process made none.
void RemovePrivateTempDir();

}  // namespace platform
