// Opening a search module's own dialog on one search of a subject file.
#pragma once

#include <string>

// Loads the module at modulePath and lets it edit section sectionNumber of subjectFile in
// its own dialog. No module can be loaded yet, so nothing happens.
void RunModuleDialog(const std::string& modulePath, const std::string& subjectFile, int sectionNumber);
