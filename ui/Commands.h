// How the frame names the action of a command: objectName "cmd" followed by its number
// (the numbers are in app/CommandIds.h, the commands in app/CommandTable.h).
#pragma once

#include <QString>

namespace ui {

// The objectName of the action of a command: "cmd57600".
inline QString CommandObjectName(int id) { return QStringLiteral("cmd%1").arg(id); }

}  // namespace ui
