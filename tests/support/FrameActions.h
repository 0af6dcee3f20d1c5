// Acting on the main window in widget tests: showing it as the active window, the lines a
// pane's list shows, a click on one of them, and letting what the program selected reach
// the views.
#pragma once

#include <QApplication>
#include <QStringList>
#include <QTest>

#include "ui/PaneListView.h"

namespace testsupport {

// Shows window and makes it the active one; false when it never came on the screen.
[[nodiscard]] inline bool ShowActive(QWidget* window) {
  window->show();
  if (!QTest::qWaitForWindowExposed(window)) return false;
  window->activateWindow();
  QApplication::setActiveWindow(window);
  return true;
}

// Lets what the program selected in the panes' lists reach their views.
inline void Settle() { QApplication::processEvents(); }

inline QStringList Lines(PaneListView* list) {
  QStringList lines;
  for (int row = 0; row < list->model()->rowCount(); ++row)
    lines << list->model()->index(row, 0).data().toString();
  return lines;
}

// A click on the line at row, as the user gives it.
inline void ClickRow(PaneListView* list, int row, Qt::MouseButton button = Qt::LeftButton) {
  const QRect rect = list->visualRect(list->model()->index(row, 0));
  QTest::mouseClick(list->viewport(), button, Qt::NoModifier, rect.center());
  Settle();
}

}  // namespace testsupport
