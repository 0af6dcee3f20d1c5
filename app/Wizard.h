// The search wizard's entry points that start-up and New call. The program has no search
// module to build searches with, so they do nothing: New ends with the new project open
// and no subject in it.
#pragma once

#include <string>

class CIsDoc;

// Starts the wizard that makes a new subject, proposing title.
void StartWizardForNewSubject(CIsDoc& doc, const std::string& proposedTitle);

// Shows the first-run walk-through.
void ShowWalkThrough(CIsDoc& doc);
