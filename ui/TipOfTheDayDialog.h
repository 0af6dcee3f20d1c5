// The tip of the day: one short usage hint at start-up, with the choice of seeing tips
// again at the next start.
#pragma once

#include <QDialog>

#include "platform/Interaction.h"

namespace ui {

// Caption "Tip o' the Day"; the tip text (control 1000), the check box "&Show Tips on
// Startup" (control 1001, checked unless the request says "0") and the "OK" button (id 1).
class TipOfTheDayDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TipOfTheDayDialog(QWidget* parent = nullptr);
};

// The dialog runner's entry for "TIPOFDAY": shows the dialog modally; however it was
// closed, the request's check-box value holds the check box afterwards. Returns kAnswerOk
// for the OK button, kAnswerCancel when the dialog was closed without it.
int RunTipOfTheDayDialog(QWidget* parent, platform::DialogRequest& request);

}  // namespace ui
