// The colours every dialog of the program uses: a light grey background with black text.
#pragma once

class QWidget;

namespace ui {

// Gives the dialog (and the controls in it that inherit its palette) the program's
// dialog colours: background red 192, green 192, blue 192, text black.
void ApplyDialogColours(QWidget* dialog);

// Makes the dialog colours the default of every dialog the program shows from now on,
// message boxes and file dialogs included. Needs the application object.
void InstallDialogColours();

}  // namespace ui
