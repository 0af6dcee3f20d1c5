// The unattended run that /U starts once start-up has opened the project: the pre-run
// program, the delay, then a search of all subjects, whose completion step writes the
// results, starts the post-run program and, with /E, closes the program.
#pragma once

#include "unattended/RunHost.h"

// Without an open project shows "You must include a valid file with the /U option"
// (caption "Note") and starts nothing; returns false then. A project whose results table
// could not be opened, or can only be read, is said so (caption "Note") and starts
// nothing either. Otherwise
// starts the pre-run line of section "U" when PreRunOn is set (not waited for; one that
// cannot be started is an ERROR line), waits the delay when DelayOn is set (dispatching
// window messages, so the window stays usable), and runs All Subjects unless the window
// closed meanwhile or a search already runs. Returns true when the search of all subjects
// came to its end; its summary is the host's run context's.
bool StartUnattendedRun(RunHost& host);

// Waits about seconds, dispatching window messages all the while; ends early once the
// host is closing.
void WaitDispatching(RunHost& host, int seconds);
