// The colours every dialog of the program uses.
#include "ui/DialogColours.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QWidget>

namespace ui {

namespace {

QPalette WithDialogColours(QPalette palette) {
  const QColor grey(192, 192, 192);
  palette.setColor(QPalette::Window, grey);
  palette.setColor(QPalette::WindowText, Qt::black);
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::ButtonText, Qt::black);
  // Disabled controls keep their grey text, so they look disabled.
  const QColor disabled(128, 128, 128);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, disabled);
  return palette;
}

}  // namespace

void ApplyDialogColours(QWidget* dialog) {
  dialog->setPalette(WithDialogColours(dialog->palette()));
  dialog->setAutoFillBackground(true);
}

void InstallDialogColours() {
  // A palette set for a class name reaches every widget of that class and its
  // subclasses when they are polished, before they first show.
  QApplication::setPalette(WithDialogColours(QApplication::palette()), "QDialog");
}

}  // namespace ui
