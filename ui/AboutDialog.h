// The About box: the product name, its version, the program's icon, the build and where
// the settings file is.
#pragma once

#include <QDialog>

#include "platform/Interaction.h"

namespace ui {

// Caption "About"; the product name (control 100), the version line (101), the program's
// icon (108) and the "OK" button (id 1); below them the build (102) and the settings
// file (103).
class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* parent = nullptr);
};

// The dialog runner's entry for "ABOUTBOX": shows the box with the request's texts
// modally; kAnswerOk for the OK button, kAnswerCancel when closed without it.
int RunAboutDialog(QWidget* parent, platform::DialogRequest& request);

}  // namespace ui
