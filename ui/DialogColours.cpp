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
  // Black text where a control can be used; a disabled one keeps its grey text, so that
  // a button that cannot be pressed looks it.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::WindowText, Qt::black);
    palette.setColor(group, QPalette::Text, Qt::black);
    palette.setColor(group, QPalette::ButtonText, Qt::black);
  }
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
