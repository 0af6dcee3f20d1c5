// The Options dialog's form.
#pragma once

#include <QDialog>

#include "platform/Interaction.h"

namespace ui {

// E-mail address, browser, HTTP proxy and port in a column on the left, OK, Cancel and
// "B&rowse..." on the right. OK is reported to the dialog's rules, which end the dialog
// only when the values may be stored.
class OptionsDialog : public QDialog {
 public:
  explicit OptionsDialog(QWidget* parent = nullptr);
};

int RunOptionsDialog(QWidget* parent, platform::DialogRequest& request);

}  // namespace ui
