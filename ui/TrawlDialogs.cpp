// The program's own modal dialogs, registered with the dialog runner.
#include "ui/TrawlDialogs.h"

#include "app/Dialogs.h"
#include "app/WizardDialogs.h"
#include "output/HtmlFormat.h"
#include "platform/qt/QtInteraction.h"
#include "project/SelectSearch.h"
#include "results/DatabaseCounts.h"
#include "results/ResultEditFields.h"
#include "ui/AboutDialog.h"
#include "ui/DatabaseStatusDialog.h"
#include "ui/FirstRunDialog.h"
#include "ui/HtmlFormatDialog.h"
#include "ui/OptionsDialog.h"
#include "ui/ResultEditDialog.h"
#include "ui/RunPrefsDialog.h"
#include "ui/ScheduleDialog.h"
#include "ui/SelectSearchDialog.h"
#include "ui/TipOfTheDayDialog.h"
#include "ui/WizardDialogs.h"
#include "unattended/Options.h"
#include "unattended/RunPrefsDialog.h"
#include "unattended/ScheduleDialog.h"

namespace ui {

// Pairs each dialog name with the function that builds and runs its form, so logic that knows just
// the name can open it through the runner. The entries are plain functions of one signature,
// taking the parent and the request and returning the answer, so nothing registered here has to be
// kept alive. The main program calls this before it installs the interaction, so the names are
// known by the time a dialog can be asked for.
void RegisterTrawlDialogs(platform::qt::QtInteraction& interaction) {
  interaction.RegisterDialog(kDialogFirstRun, &RunFirstRunDialog);
  interaction.RegisterDialog(kDialogTipOfTheDay, &RunTipOfTheDayDialog);
  interaction.RegisterDialog(kDialogAbout, &RunAboutDialog);
  interaction.RegisterDialog(results::kDialogEditResult, &RunResultEditDialog);
  interaction.RegisterDialog(results::kDialogDatabaseStatus, &RunDatabaseStatusDialog);
  interaction.RegisterDialog(kDialogSelectSearch, &RunSelectSearchDialog);
  // Each wizard step is a dialog of its own; the caller moves between them by the button id that a
  // step returns.
  interaction.RegisterDialog(kDialogWizardSubject, &RunWizardSubjectDialog);
  interaction.RegisterDialog(kDialogWizardKeywords, &RunWizardKeywordsDialog);
  interaction.RegisterDialog(kDialogWizardSearchNow, &RunWizardSearchNowDialog);
  interaction.RegisterDialog(kDialogWalkMe, &RunWalkMeDialog);
  interaction.RegisterDialog(kDialogHtmlFormat, &RunHtmlFormatDialog);
  // The attended and unattended preferences have separate names and entries.
  interaction.RegisterDialog(kDialogAttendedPrefs, &RunAttendedPrefsDialog);
  interaction.RegisterDialog(kDialogUnattendedPrefs, &RunUnattendedPrefsDialog);
  interaction.RegisterDialog(kDialogSchedule, &RunScheduleDialog);
  interaction.RegisterDialog(kDialogOptions, &RunOptionsDialog);
}

}  // namespace ui
