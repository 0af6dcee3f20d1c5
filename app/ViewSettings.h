// The View settings of a project (the Results pane's filters, sort and display mode, and
// the logging toggles), applied when a project opens. They arrive with the results
// database; until then ApplyViewSettings leaves the defaults (logging off).
#pragma once

class CIsDoc;

void ApplyViewSettings(CIsDoc& doc);
