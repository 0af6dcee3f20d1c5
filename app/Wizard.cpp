// Entry points of the search wizard.
#include "app/Wizard.h"

void StartWizardForNewSubject(CIsDoc&, const std::string&) {}

void ShowWalkThrough(CIsDoc&) {}
