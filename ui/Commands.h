// Numbers of the commands the frame carries as actions. Each action's objectName is
// "cmd" followed by its number, and its status-bar prompt is the string of that number.
// The commands the logic handles are numbered in app/CommandIds.h; the ones here belong
// to the frame and the platform side of it.
#pragma once

#include <QString>

#include "app/CommandIds.h"

namespace ui {

constexpr int kCmdFileNew = 57600;
constexpr int kCmdFileOpen = 57601;
constexpr int kCmdFirstRecentFile = 57616;  // 57616 to 57619, most recent first
constexpr int kRecentFileSlots = 4;
constexpr int kCmdAppAbout = 57664;
constexpr int kCmdAppExit = 57665;
constexpr int kCmdNextPane = 32793;      // Right
constexpr int kCmdPreviousPane = 32794;  // Left

// The objectName of the action of a command: "cmd57600".
inline QString CommandObjectName(int id) { return QStringLiteral("cmd%1").arg(id); }

}  // namespace ui
