// Opening a search module's own dialog on one search.
#include "project/ModuleDialog.h"

void RunModuleDialog(const std::string&, const std::string&, int) {}
