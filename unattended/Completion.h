// The completion step that ends every search run and every Write command: the results
// written as the section in use says, the program to run afterwards, the notification,
// the offer to view the error log and, under /E, the close of the program.
#pragma once

#include <string>

#include "unattended/RunHost.h"
#include "unattended/RunLine.h"

// selectedOnly: only the results selected in the Results pane are written (Write >
// Selected Results). afterSearch: a search run ends (else a Write command), which the
// notification says ("Search stopped." after Stop Search); an output file it cannot write
// marks the run's summary. Programs that cannot be started write ERROR lines to the run's
// log. Dispatches window messages while it waits for the Results pane to finish loading
// before the close under /E. False when the output file could not be written: the writer
// has shown why (in batch mode it is an ERROR line instead), the notification does not
// offer to view it, and every later step runs all the same.
bool CompleteRun(RunHost& host, bool selectedOnly, bool afterSearch);

// The project's run lines as the host gives them.
RunLineProject RunLineProjectOf(const RunHost& host);
