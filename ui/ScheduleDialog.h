// The Schedule dialog's form: the time, the days, the date, whether the program closes
// afterwards, and what is scheduled now. Its rules live with its values
// (unattended/ScheduleDialog.h).
#pragma once

#include <QDialog>

#include "platform/Interaction.h"

namespace ui {

// Caption "Schedule", objectName "SCHEDULE", with the controls of unattended/ScheduleDialog.h.
class ScheduleDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ScheduleDialog(QWidget* parent = nullptr);
};

// The dialog runner's entry for "SCHEDULE": Schedule (OK) and Remove store the controls
// into request and return kAnswerOk or the Remove button's id; Cancel, Escape or closing
// it returns kAnswerCancel.
int RunScheduleDialog(QWidget* parent, platform::DialogRequest& request);

}  // namespace ui
