// What every part of a search run asks of the run itself: whether the user asked it to
// stop, and the one page file that fetches use when their pages are not kept.
#pragma once

#include <string>

// True while the open document's run state is Stopping (Stop Search was chosen).
bool IsStopRequested();

// The fixed page file of fetches whose page is not kept: ~ZV0001.TMP in the program's
// private temporary directory (the same name for every fetch of the process).
std::string TempPageFilePath();
