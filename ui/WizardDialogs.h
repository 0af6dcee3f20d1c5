// The forms of the search wizard's steps (WYZ_SUBJECT, WYZ_KEYWORDS, WYZ_SEARCHNOW) and of
// the walk-through overview (WALKME). Each only shows the values of app/WizardDialogs.h in
// controls named for their ids, disabled as the step's rules there say; every button
// except Help ends the step with its id, and what the controls hold is read back however
// the step ends.
#pragma once

#include "platform/Interaction.h"

class QWidget;

namespace ui {

// The dialog runner's entries. A step closed without a button ends with kAnswerCancel.
int RunWizardSubjectDialog(QWidget* parent, platform::DialogRequest& request);
int RunWizardKeywordsDialog(QWidget* parent, platform::DialogRequest& request);
int RunWizardSearchNowDialog(QWidget* parent, platform::DialogRequest& request);
// WALKME: the overview with its OK button (kAnswerOk; closed otherwise: kAnswerCancel).
int RunWalkMeDialog(QWidget* parent, platform::DialogRequest& request);

}  // namespace ui
