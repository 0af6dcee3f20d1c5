// The Stop request and the temporary page file of a search run.
#include "search/RunState.h"

#include "app/CIsDoc.h"
#include "platform/ProgramPaths.h"

bool IsStopRequested() {
  const CIsDoc* doc = CIsDoc::Current();
  return doc && doc->m_nRunState == kRunStopping;
}

std::string TempPageFilePath() { return platform::PrivateTempDir() + "/~ZV0001.TMP"; }
