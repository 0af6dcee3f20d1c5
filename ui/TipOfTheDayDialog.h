// The tip of the day: one short usage hint at start-up, with the choice of seeing tips
// again at the next start.
#pragma once

#include <QDialog>
#include <string>

#include "platform/Interaction.h"

class QCheckBox;
class QLabel;

namespace ui {

// Caption "Tip o' the Day"; the tip text (objectName "id1000"), the check box
// "&Show Tips on Startup" ("id1001") and the "OK" button ("id1").
class TipOfTheDayDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TipOfTheDayDialog(QWidget* parent = nullptr);

  // Shows the tip of the request's value "tip" and sets the check box from "show"
  // ("0" clears it; anything else, or no value, sets it).
  void Load(const platform::DialogRequest& request);
  // Writes the check box back into "show" as "1" or "0".
  void Store(platform::DialogRequest& request) const;

 private:
  QLabel* m_tip;
  QCheckBox* m_show;
};

// The dialog runner's entry for "TIPOFDAY": shows the dialog modally; however it was
// closed, "show" holds the check box afterwards. Returns kAnswerOk for the OK button,
// kAnswerCancel when the dialog was closed without it.
int RunTipOfTheDayDialog(QWidget* parent, platform::DialogRequest& request);

}  // namespace ui
