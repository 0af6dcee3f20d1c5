// The forms of the two run-preference dialogs, Attended Preferences (WRITEPREF) and
// Unattended Preferences (EDITPREF). Their rules live with their values
// (unattended/RunPrefsDialog.h).
#pragma once

#include <QDialog>

#include "platform/Interaction.h"

namespace ui {

// unattended: the EDITPREF form (the pre-run program and the delay before the search, no
// notify box), else the WRITEPREF form.
class RunPrefsDialog : public QDialog {
  Q_OBJECT

 public:
  RunPrefsDialog(bool unattended, QWidget* parent = nullptr);
};

// The dialog runner's entries for "WRITEPREF" and "EDITPREF": OK stores the controls into
// request and returns kAnswerOk; Cancel, Escape or closing it returns kAnswerCancel.
int RunAttendedPrefsDialog(QWidget* parent, platform::DialogRequest& request);
int RunUnattendedPrefsDialog(QWidget* parent, platform::DialogRequest& request);

}  // namespace ui
