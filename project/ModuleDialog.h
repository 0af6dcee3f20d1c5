// Opening a search module's own dialog on one search of a subject file. Search modules
// arrive with their own work; until then this does nothing.
#pragma once

#include <string>

class CIsDoc;

void RunModuleDialog(CIsDoc& doc, const std::string& modulePath, const std::string& subjectFile,
                     int sectionNumber);
