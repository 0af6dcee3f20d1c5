// The program's own modal dialogs, made known to the dialog runner under their resource
// names so the logic can ask for them by name.
#pragma once

namespace platform::qt {
class QtInteraction;
}

namespace ui {

// Registers FIRSTRUN, TIPOFDAY, ABOUTBOX, URLEDIT, DBSTATUS, HTMLFORMAT, WRITEPREF, EDITPREF
// and SCHEDULE with the runner.
void RegisterTrawlDialogs(platform::qt::QtInteraction& interaction);

}  // namespace ui
