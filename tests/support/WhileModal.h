// Driving a modal dialog from a widget test: the dialog's own event loop runs inside the
// call that opens it, so the test acts on it from a timer once it is up.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

#include "support/QtTestApp.h"

namespace testsupport {

// Runs act on the first modal dialog that comes up while run runs, and returns what run
// returns. act must end the dialog; one it leaves open is a failure, and is rejected so
// that the test goes on.
inline int WhileModal(const std::function<int()>& run, const std::function<void(QDialog*)>& act) {
  App();
  bool acted = false;
  // Polls until the dialog is up; owned here, so nothing is left to fire once run returns.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll.stop();
    acted = true;
    act(dialog);
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the dialog was left open";
      dialog->reject();
    }
  });
  poll.start(5);
  const int result = run();
  EXPECT_TRUE(acted);
  return result;
}

}  // namespace testsupport
