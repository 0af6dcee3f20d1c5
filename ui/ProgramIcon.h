// The program's icon, from the program's resources.
#pragma once

#include <QIcon>

namespace ui {

// The icon of the main window and the About box (several sizes of one picture).
QIcon ProgramIcon();

}  // namespace ui
