// The About box: the product name, its version and the program's icon.
#pragma once

#include <QDialog>

#include "platform/Interaction.h"

namespace ui {

// Caption "About"; the product name (objectName "id100"), the version line ("id101"),
// the program's icon ("id108") and the "OK" button ("id1").
class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  // The texts come from the request's values "100" and "101"; a missing value shows
  // the product's own text ("Trawl Jr. 16", "Version 1.1").
  explicit AboutDialog(const platform::DialogRequest& request, QWidget* parent = nullptr);
};

// The request the About command makes: product name and version line.
platform::DialogRequest AboutRequest();

// The dialog runner's entry for "ABOUTBOX": shows the box modally; kAnswerOk for the OK
// button, kAnswerCancel when closed without it.
int RunAboutDialog(QWidget* parent, platform::DialogRequest& request);

}  // namespace ui
