// The search wizard's entry points that start-up and New call. The wizard itself comes
// with the search modules; until then these do nothing, so New ends with the new project
// open and no subject in it.
#pragma once

#include <string>

class CIsDoc;

// Starts the wizard that makes a new subject, proposing title. Does nothing yet.
void StartWizardForNewSubject(CIsDoc& doc, const std::string& proposedTitle);

// Shows the first-run walk-through. Does nothing yet.
void ShowWalkThrough(CIsDoc& doc);
