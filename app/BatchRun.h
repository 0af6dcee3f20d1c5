// The program with nobody at the screen (--batch): start-up over the one document with
// the batch interaction, no window and no Qt at all, so a scheduler needs no display.
#pragma once

#include <string>
#include <vector>

// Runs start-up (and the unattended run when /U asks for one) and returns the exit status
// (CIsApp::ExitStatus).
// Message boxes go to standard error as "[CAPTION] TEXT", dialogs end as if closed. args
// excludes the program name.
int RunBatch(const std::vector<std::string>& args);
