// The completion step that ends every search run and every Write command: the written
// results, the program to run afterwards, the notification, the offer to view the error
// log and, under /E, the close of the program.
#pragma once

class CIsDoc;

// selectedOnly: only the results selected in the Results pane are written (Write >
// Selected Results). afterSearch: a search run ends (else a Write command).
void CompleteRun(CIsDoc& doc, bool selectedOnly, bool afterSearch);
