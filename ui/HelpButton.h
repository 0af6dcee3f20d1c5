// Help in the program's dialogs: the Help button of a dialog and F1 while a dialog is up
// open the page of the dialog's help context.
#pragma once

#include <QObject>

class QDialog;
class QPushButton;

namespace ui {

// A "&Help" button named for id that opens the help page of dialog (by its resource
// name, the dialog's objectName). It never becomes the default button.
QPushButton* HelpButton(QDialog* dialog, int id);

// Opens the help page of the dialog whose resource name is objectName.
void OpenDialogHelp(const QString& objectName);

// Watches the whole application for F1 pressed in a dialog: opens the dialog's page.
// The main window's own F1 is its Help command.
class DialogHelpKey : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace ui
