// The temporary page file of a search run.
#include "search/RunContext.h"

#include "platform/ProgramPaths.h"

std::string TempPageFilePath() { return platform::PrivateTempDir() + "/~ZV0001.TMP"; }
