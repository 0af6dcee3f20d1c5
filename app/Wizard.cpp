// The search wizard and the walk-through overview.
#include "app/Wizard.h"

#include <cstring>
#include <vector>

#include "app/CIsDoc.h"
#include "app/Dialogs.h"
#include "app/SearchCommands.h"
#include "app/SubjectCommands.h"
#include "app/SubjectPanes.h"
#include "app/WizardDialogs.h"
#include "platform/DialogBinder.h"
#include "platform/Interaction.h"
#include "platform/Utf8.h"
#include "project/SearchModule.h"

namespace {

// Drives the search wizard as a chain of dialogs that share one WizardState. RunWizard calls the
// steps in order; each fills a values struct from the state, runs through RunStep and writes the
// values back only for the endings it accepts. Between dialogs the subject is added, the modules
// build searches from the keywords, and the panes are updated, so stopping later undoes nothing. A
// subject must exist before the keywords step, because the new searches are loaded into it.
constexpr size_t kTitleMax = 79;

// Runs a step's dialog with its rules, or, once Finish was pressed, finishes it at once
// with the values it would show.
template <class Values>
int RunStep(const WizardState& state, const char* dialog, Values& values,
            const platform::DialogRules<Values>& rules) {
  // Once finish is set the rules are not consulted either, so blank keywords can get through here;
  // CreateGeneralSearches tests them again.
  return state.finish ? kIdWizardFinish : platform::RunDialog(dialog, values, rules);
}

int SubjectStep(WizardState& state) {
  SubjectStepValues values{SubjectStepCaption(state.walkThrough), state.title};
  int ended = RunStep(state, kDialogWizardSubject, values, SubjectStepRules());
  if (ended == kIdWizardNext || ended == kIdWizardStop || ended == kIdWizardFinish)
    state.title = platform::CutUtf8(values.title, kTitleMax);
  // Finish is reported as Next because RunWizard goes on to add the subject only for Next; the
  // flag then makes the later steps finish without a dialog.
  if (ended == kIdWizardFinish) {
    state.finish = true;
    ended = kIdWizardNext;
  }
  return ended;
}

int KeywordsStep(WizardState& state) {
  KeywordsStepValues values;
  values.caption = KeywordsStepCaption(state.walkThrough);
  // Each pass proposes the title again, so after Create More Searches the previous keywords are
  // not offered.
  values.keywords = state.title;
  values.allWords = state.allWords;
  values.subjectTitle = state.title;
  const int ended = RunStep(state, kDialogWizardKeywords, values, KeywordsStepRules());
  if (ended == kIdWizardCreateMore || ended == kIdWizardNext || ended == kIdWizardStop ||
      ended == kIdWizardFinish) {
    const std::string keywords = platform::CutUtf8(values.keywords, kKeywordsMax);
    // Clearing the whole buffer keeps an earlier pass from showing through: "game" copied over
    // "adventure" would otherwise read "gamenture".
    std::memset(state.keywords, 0, sizeof state.keywords);
    std::memcpy(state.keywords, keywords.data(), keywords.size());
    state.allWords = values.allWords;
  }
  if (ended == kIdWizardFinish) state.finish = true;
  return ended;
}

int SearchNowStep(WizardState& state) {
  SearchNowStepValues values{SearchNowStepCaption(state.walkThrough), state.startNow, state.thisSubjectOnly,
                             state.allSubjects};
  const int ended = RunStep(state, kDialogWizardSearchNow, values, SearchNowStepRules());
  // Other endings leave the choices in the state untouched; RunWizard starts a run only after
  // Finish.
  if (ended == kIdWizardFinish) {
    state.startNow = values.startNow;
    state.thisSubjectOnly = values.thisSubjectOnly;
    state.allSubjects = values.allSubjects;
  }
  return ended;
}

// Selects the subject's line in the Subjects pane (its title, else the first line that
// begins with it) and shows its searches; no such line: the panes stay as they are.
void ShowSubject(CIsDoc& doc, const WizardState& state) {
  platform::ListBoxModel& list = doc.SubjectsPane().List();
  int line = list.FindStringExact(-1, state.title);
  if (line < 0) line = list.FindString(-1, state.title);
  if (line < 0) return;
  list.SetCurSel(line);
  SubjectSelected(doc);
}

}  // namespace

int CreateGeneralSearches(CIsDoc& /*doc*/, WizardState& state) {
  if (!state.subject) return 0;
  if (!KeywordsStepCanGoOn(state.keywords)) {
    platform::ShowMessage("No searches were made for " + state.title + ": the keywords hold no word.",
                          "Note");
    return 0;
  }
  int made = 0;
  for (const std::string& module : ListModuleFiles()) {
    // Every search the module added joins the subject, in number order, so the section
    // counter ends on the highest and the next module starts above them all.
    std::vector<int16_t> numbers;
    made += RunGeneralSearch(module, *state.subject, state.title, state.keywords, state.allWords, &numbers);
    for (int16_t number : numbers) LoadSearch(*state.subject, number);
  }
  return made;
}

int RunWizard(CIsDoc& doc, int mode, WizardState& state) {
  state.walkThrough = doc.m_bWalkThrough;
  int ended = kIdWizardNext;
  if (mode == kWizardNewSubject) {
    ended = SubjectStep(state);
    // Stop and cancel leave before AddSubject, so a typed title alone creates nothing.
    if (ended != kIdWizardNext) return ended;
    state.subject = AddSubject(doc, state.title);
    if (!state.subject) return ended;
  }
  if (!state.subject) return ended;

  for (;;) {
    ended = KeywordsStep(state);
    // Stop returns here without making searches, although KeywordsStep has already stored its
    // keywords in the state.
    if (ended != kIdWizardCreateMore && ended != kIdWizardNext && ended != kIdWizardFinish) return ended;
    CreateGeneralSearches(doc, state);
    ShowSubject(doc, state);
    if (ended != kIdWizardCreateMore) break;
  }

  ended = SearchNowStep(state);
  // AllowedWhileRunning comes last in the test, so it is asked only when a run was requested. If
  // both scope flags are set, this subject only wins.
  if (ended == kIdWizardFinish && state.startNow && doc.AllowedWhileRunning()) {
    if (state.thisSubjectOnly)
      RunSelectedSubject(doc);
    else if (state.allSubjects)
      RunAllSubjects(doc);
  }
  return ended;
}

void StartWizardForNewSubject(CIsDoc& doc, const std::string& proposedTitle) {
  if (!doc.m_bProjectOpen) return;
  WizardState state;
  state.title = platform::CutUtf8(proposedTitle, kTitleMax);
  (void)RunWizard(doc, kWizardNewSubject, state);
}

void StartWizardForSubject(CIsDoc& doc) {
  CSubject* subject = SelectedSubject(doc);
  if (!subject) return;
  WizardState state;
  // Step Two is skipped on this path, so the subject and title are set here; the title becomes the
  // proposed keywords and the text ShowSubject looks up.
  state.subject = subject;
  state.title = subject->m_szTitle;
  (void)RunWizard(doc, kWizardMoreSearches, state);
}

void ShowWalkThrough(CIsDoc& /*doc*/) {
  NoDialogValues none;
  (void)platform::RunDialog(kDialogWalkMe, none);
}
