// What every search module's own dialog needs before and while it is shown: whether it
// can be shown at all (nobody at the screen, no window system), and the small conversions
// between the module's UTF-8 texts and Qt's controls.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace modules {

// The result DOSEARCHDIALOG gives at once when its dialog cannot run: 2 in batch mode
// (nobody can answer it: it ends as if closed), -1 when there is no window system (after
// resource " Cannot Create Dialog Box", system-modal, owned by hWnd). Nothing when the
// dialog can be shown.
std::optional<int16_t> DialogCannotRun(void* hWnd, const char* resource);

// A message box with the caption "Error" owned by owner (an opaque window handle; null:
// the main window), through the program's interaction.
void ShowError(const std::string& text, void* owner);

QString ToQString(const std::string& text);
// The edit's text, cut to maxBytes (never inside a UTF-8 sequence).
std::string ReadEdit(const QLineEdit* edit, size_t maxBytes);
// A label set right-aligned before its control.
QLabel* RightLabel(const char* text, QWidget* parent);

// The dialog's OK (control 1, the default button) and Cancel (control 2, which ends the
// dialog as closed, 2) buttons; what OK does is the dialog's own.
struct DialogButtons {
  QPushButton* ok;
  QPushButton* cancel;
};
DialogButtons OkAndCancel(QDialog& dialog);

}  // namespace modules
