// The search-module dialog, which arrives with the search modules.
#include "project/ModuleDialog.h"

void RunModuleDialog(CIsDoc&, const std::string&, const std::string&, int) {}
