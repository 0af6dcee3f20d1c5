// The one QApplication of a widget test program, made on first use.
#pragma once

#include <QApplication>

namespace testsupport {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "trawl-test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down among the other static objects at exit crashes.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace testsupport
