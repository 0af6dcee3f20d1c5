// The colours every dialog of the program uses.
#include "ui/DialogColours.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace ui {

void ApplyDialogColours(QWidget* dialog) {
  QPalette palette = dialog->palette();
  const QColor grey(192, 192, 192);
  palette.setColor(QPalette::Window, grey);
  palette.setColor(QPalette::WindowText, Qt::black);
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::ButtonText, Qt::black);
  dialog->setPalette(palette);
  dialog->setAutoFillBackground(true);
}

}  // namespace ui
