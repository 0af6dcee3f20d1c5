// Help buttons and F1 in dialogs.
#include "ui/HelpButton.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

#include "app/Help.h"
#include "platform/qt/DialogForm.h"

namespace ui {

// Opens help for a dialog by two routes, the Help button's click and F1 caught by an event filter.
// Both pass the dialog's objectName here to be turned into a help context, so a dialog must carry
// its resource name as objectName.
void OpenDialogHelp(const QString& objectName) {
  (void)help::OpenHelp(help::ContextOfDialog(objectName.toStdString()));
}

QPushButton* HelpButton(QDialog* dialog, int id) {
  auto* button = new QPushButton(QStringLiteral("&Help"), dialog);
  button->setObjectName(platform::qt::ControlName(id));
  button->setAutoDefault(false);
  // The name is read at the click, not now, and the connection ends with the dialog.
  QObject::connect(button, &QPushButton::clicked, dialog, [dialog] { OpenDialogHelp(dialog->objectName()); });
  return button;
}

bool DialogHelpKey::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeWindow());
      // Key events can also pass through objects that are not widgets, so the type is checked
      // before the cast.
      if (dialog && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == dialog) {
        OpenDialogHelp(dialog->objectName());
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace ui
