// The program's own modal dialogs, made known to the dialog runner under their resource
// names so the logic can ask for them by name.
#pragma once

namespace platform::qt {
class QtInteraction;
}

namespace ui {

// Registers FIRSTRUN, TIPOFDAY, ABOUTBOX, URLEDIT, DBSTATUS, SELSRCH, WYZ_SUBJECT,
// WYZ_KEYWORDS, WYZ_SEARCHNOW, WALKME, HTMLFORMAT, WRITEPREF, EDITPREF and SCHEDULE with the
// runner.
void RegisterTrawlDialogs(platform::qt::QtInteraction& interaction);

}  // namespace ui
