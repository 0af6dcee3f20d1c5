// The temporary page file of a search run.
#include "search/RunContext.h"

#include "platform/ProgramPaths.h"

std::string TempPageFilePath() {
  const std::string dir = platform::PrivateTempDir();
  return dir.empty() ? std::string() : dir + "/~ZV0001.TMP";
}
