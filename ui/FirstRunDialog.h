// The first-run dialog: recommends the walk-through on the program's first start and
// lets the user take it or not.
#pragma once

#include <QDialog>

#include "platform/Interaction.h"

class QPushButton;

namespace ui {

// Caption "Trawl Jr. 16", the recommendation text (objectName "text") and the buttons
// "&Walk Me Through" (objectName "id1001") and "&Don't Walk Me Through" ("id1002").
class FirstRunDialog : public QDialog {
  Q_OBJECT

 public:
  explicit FirstRunDialog(QWidget* parent = nullptr);

  // The button that ended the dialog: kIdWalkMeThrough, or kIdDontWalkMeThrough for the
  // other button and for a dialog closed with the window's close button or Escape.
  int Choice() const { return m_choice; }

 private:
  int m_choice;
};

// The dialog runner's entry for "FIRSTRUN": shows the dialog modally and returns its
// choice. The request carries no values.
int RunFirstRunDialog(QWidget* parent, platform::DialogRequest& request);

}  // namespace ui
