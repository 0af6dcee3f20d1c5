// The unattended run that /U starts once the project is open. It arrives with the search
// run and its completion step; until then it does nothing and start-up simply ends.
#pragma once

class CIsDoc;

void StartUnattendedRun(CIsDoc& doc, bool exitWhenDone);
