// The toolbar's icons: the desktop theme's when it has a whole set, else the program's own.
#pragma once

#include <QIcon>

namespace ui {

// The icon of a toolbar command: from the desktop's icon theme (freedesktop names) when
// the theme has an icon for every button, so the bar never mixes two styles, else the
// program's bundled set. Never a null icon for a command on the toolbar.
QIcon ToolbarIcon(int command);

// True when the toolbar shows the theme's icons.
bool ToolbarUsesThemeIcons();

}  // namespace ui
