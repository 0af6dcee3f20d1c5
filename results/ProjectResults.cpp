// A project's results table, which arrives with the results database.
#include "results/ProjectResults.h"

void OpenProjectResults(CIsDoc&) {}

void CloseProjectResults(CIsDoc&) {}

bool ResultsLoading(const CIsDoc&) { return false; }

void DeleteResults(CIsDoc&, const std::string&, const std::string&) {}
