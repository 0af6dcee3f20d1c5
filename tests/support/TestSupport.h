// Small helpers every test folder shares: scratch directories, whole-file reads and
// writes, running a built program with its output captured, and local times.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A fresh, empty directory under the test's scratch area ($TRAWL_TEST_TMP, else /tmp).
std::string MakeTempDir(const std::string& name);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
// Names of the entries of dir, hidden ones (lock files, new copies) too, sorted; none when
// it cannot be read.
std::vector<std::string> DirectoryEntries(const std::string& dir);

// Directory of the built programs (trawl, trawl-db), from $TRAWL_BIN_DIR.
std::string BinDir();
// The repository checkout, from $TRAWL_SOURCE_DIR.
std::string SourceDir();

struct ProcessResult {
  int exitCode = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

// Runs argv[0] (a path) with the given arguments and environment additions
// ("NAME=value"), standard input closed, and waits at most timeoutSeconds.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
                         int timeoutSeconds = 60, const std::string& workDir = "");

// Starts argv[0] (a path) with the given arguments and environment additions
// ("NAME=value", in place of the inherited value), standard input closed and both outputs
// in outputPath, without waiting for it. Its process id, or -1 when it could not start.
pid_t StartProcess(const std::vector<std::string>& argv, const std::string& outputPath,
                   const std::vector<std::string>& extraEnv = {});

// The time of a local date and time of day (month 1 to 12), daylight saving time as the
// time zone has it then.
int64_t LocalTime(int year, int month, int day, int hour, int minute, int second = 0);

}  // namespace testsupport
