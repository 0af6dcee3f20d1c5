// Entry points of the search wizard, which arrives with the search modules.
#include "project/Wizard.h"

void StartWizardForNewSubject(CIsDoc&, const std::string&) {}

void ShowWalkThrough(CIsDoc&) {}
