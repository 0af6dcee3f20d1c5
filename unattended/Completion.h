// The completion step that ends every search run and every Write command: the written
// results, the program to run afterwards, the notification, the offer to view the error
// log and, under /E, the close of the program.
#pragma once

#include "unattended/RunHost.h"

// selectedOnly: only the results selected in the Results pane are written (Write >
// Selected Results). afterSearch: a search run ends (else a Write command). Of its steps,
// the offer to view the error log is made.
void CompleteRun(RunHost& host, bool selectedOnly, bool afterSearch);
