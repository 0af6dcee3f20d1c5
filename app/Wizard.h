// The search wizard: a subject's title, then keywords from which every search module that
// can builds a search (a general search), then whether to search at once; and the
// walk-through overview of the first run. File > New, Action > Add Subject and Action >
// Add More Searches to Subject start it.
#pragma once

#include <string>

#include "project/GeneralSearch.h"

class CIsDoc;
class CSubject;

// One wizard run's values.
struct WizardState {
  CSubject* subject = nullptr;          // the subject being filled (not owned); set after step Two
  std::string title;                    // the subject's title, at most 79 bytes
  char keywords[kKeywordsBuffer] = {};  // what step Three read; every module gets this text in turn
  bool allWords = true;
  bool startNow = true;
  bool thisSubjectOnly = true;
  bool allSubjects = false;
  bool finish = false;       // Finish was pressed: every later step finishes at once with its values
  bool walkThrough = false;  // the steps carry the walk-through's step names (the document's choice)
};

// Where RunWizard starts.
constexpr int kWizardNewSubject = 1;    // step Two: a new subject
constexpr int kWizardMoreSearches = 2;  // step Three, for state.subject

// Runs the wizard. Step Two ends with Next or Finish: the subject is added (AddSubject);
// no subject: the wizard ends. Each pass of step Three that ends with Create More
// Searches, Next or Finish makes the general searches for its keywords and shows the
// subject's searches; Create More Searches shows step Three again. Step Four ending with
// Finish starts the run it asks for (not while a search already runs: that is said).
// Stop or closing a step ends the wizard; what earlier steps made stays. Returns the
// ending of the last step shown (a button id, platform::kAnswerCancel, or -1 when a step
// could not be shown). Dispatches window messages while its dialogs are up and during the
// run it starts.
int RunWizard(CIsDoc& doc, int mode, WizardState& state);

// The general searches of every module of the program directory for state's subject and
// keywords (one per module, or several when a module makes several); each made search
// joins the subject. Keywords without a word make none (said). Returns how many were made.
int CreateGeneralSearches(CIsDoc& doc, WizardState& state);

// Starts the wizard that makes a new subject, proposing title (cut to 79 bytes). Nothing
// happens when no project is open.
void StartWizardForNewSubject(CIsDoc& doc, const std::string& proposedTitle);

// Starts the wizard at step Three for the selected subject; nothing when none is selected.
void StartWizardForSubject(CIsDoc& doc);

// Shows the first-run walk-through overview.
void ShowWalkThrough(CIsDoc& doc);
