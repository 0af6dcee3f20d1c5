// The form of Select A Search (SELSRCH): the list of search modules (id1000), the
// description of the selected one (id1002, read-only) and the buttons "Create Search..."
// (id1, the default) and "Close" (id2). A selection or a double click in the list and
// both buttons are reported to the dialog's logic (project/SelectSearch.h), which keeps the
// dialog open to create the next search or ends it.
#pragma once

#include "platform/Interaction.h"

class QWidget;

namespace ui {

// The dialog runner's entry for "SELSRCH". Closed without a button: kAnswerCancel.
int RunSelectSearchDialog(QWidget* parent, platform::DialogRequest& request);

}  // namespace ui
