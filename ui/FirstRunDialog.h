// The first-run dialog: recommends the walk-through on the program's first start and
// lets the user take it or not.
#pragma once

#include <QDialog>

#include "platform/Interaction.h"

namespace ui {

// Caption "Trawl Jr. 16", the recommendation text (objectName "text") and the buttons
// "&Walk Me Through" (id 1001) and "&Don't Walk Me Through" (id 1002).
class FirstRunDialog : public QDialog {
  Q_OBJECT

 public:
  explicit FirstRunDialog(QWidget* parent = nullptr);
};

// The dialog runner's entry for "FIRSTRUN": shows the dialog modally and returns the id of
// the button chosen; kIdDontWalkMeThrough also for a dialog closed with the window's close
// button or Escape. The request carries no values.
int RunFirstRunDialog(QWidget* parent, platform::DialogRequest& request);

}  // namespace ui
