// Small helpers the program's dialog forms share: a control made and named for its id.
#pragma once

#include <QString>

#include "platform/qt/DialogForm.h"

namespace ui {

// A control of type Widget with text, named for its id ("id1005").
template <typename Widget>
Widget* NamedControl(const QString& text, const char* id, QWidget* parent) {
  auto* widget = new Widget(text, parent);
  widget->setObjectName(platform::qt::ControlName(id));
  return widget;
}

}  // namespace ui
