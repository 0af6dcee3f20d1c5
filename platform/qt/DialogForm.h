// The one binder between a dialog's values (control id -> text, as the interaction seam
// carries them) and the controls of a Qt form. A control belongs to id N when its
// objectName is "idN". Each kind of control takes and gives its value one way: edit boxes
// and static texts their text, check boxes and radio buttons "1" or "0", spin boxes a
// decimal number, combo boxes the text of their current item, list widgets their lines
// (joined by newlines) with the selected position under SelectionId(id); the value
// kIdCaption is the dialog's caption. So a dialog is its form and the rules of its logic,
// and no dialog moves values of its own.
#pragma once

#include <QDialog>
#include <QString>
#include <string_view>

#include "platform/Interaction.h"

class QPushButton;

namespace platform::qt {

// The objectName of the control with id: "id1005".
QString ControlName(std::string_view id);
QString ControlName(int id);

// The control of id in form; nullptr when the form has none.
QWidget* FindControl(const QWidget* form, std::string_view id);

// Shows each value of the request in the control of its id (values without a control are
// ignored; a radio button whose value is not "1" is left as the form has it, so a group
// may start with none checked). The controls send no signals while they are set.
void LoadControls(QWidget* form, const DialogRequest& request);
// Reads every editable control named by the request's values back into them: edit boxes,
// check boxes, radio buttons, spin boxes, combo boxes and the selections of lists. Static
// texts and the lines of lists are left as they came.
void StoreControls(const QWidget* form, DialogRequest& request);

// A push button named for its id that ends dialog with that id as its result (its clicks
// are not reported to the request's event handler).
QPushButton* AddEndButton(QDialog* dialog, const QString& text, int id);

// When a form's controls are read back.
enum class StoreOn {
  kOk,      // only when the dialog ended with OK (id 1)
  kAnyEnd,  // however it ended
};

// Shows form modally over the request's values and returns the dialog's result: the id of
// the button that ended it, a result the request's event handler ended it with, or
// kAnswerCancel when it was closed another way (Escape, the window's close button). The
// request's disabled controls are shown disabled, whatever their kind (the end buttons
// too; a disabled default button is not pressed by Enter), and every other control named
// for an id enabled. With an event handler, the form reports to it every click on a check
// box, radio button or push button named for an id (but the end buttons), every change of
// selection and double click in a list named for an id, and every change the user makes
// to the text of an edit box named for an id (kEdited): the controls are read into the
// request, the handler runs with form as its window, and then form ends with the
// handler's result or shows the values and disabled controls the handler left.
int RunForm(QDialog& form, DialogRequest& request, StoreOn storeOn = StoreOn::kOk);

}  // namespace platform::qt
