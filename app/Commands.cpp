// The active pane, its Delete and Edit, and the About box.
#include "app/Commands.h"

#include <string>
#include <vector>

#include "app/CIsDoc.h"
#include "app/Dialogs.h"
#include "app/ResultCommands.h"
#include "app/ResultsPane.h"
#include "app/SubjectCommands.h"
#include "app/SubjectPanes.h"
#include "platform/DialogBinder.h"

// Applies commands to whichever pane the document holds as active: ActivatePane sets it, and
// Delete and Edit switch on it, looking up the selected subject or search at the time of the call.
// After a deletion in Searches or Results the lists are reloaded.
void ActivatePane(CIsDoc& doc, PaneKind kind) {
  if (kind != PaneKind::kSubjects) {
    doc.PaneOf(kind).FlipSelectAll();
    // Comes after the flip, so the reload sees the new selection of searches.
    if (kind == PaneKind::kSearches) RefreshResults(doc);
  }
  doc.SetActivePane(kind);
}

void DeleteInActivePane(CIsDoc& doc) {
  CSubject* subject = SelectedSubject(doc);
  switch (doc.ActivePane()) {
    case PaneKind::kSubjects:
      if (subject && doc.AllowedWhileRunning()) (void)DeleteSubject(doc, subject, true);
      break;
    case PaneKind::kSearches:
      // With no subject selected, && stops before AllowedWhileRunning is called.
      if (subject && doc.AllowedWhileRunning()) {
        DeleteSelectedSearches(doc, *subject);
        SubjectSelected(doc);
      }
      break;
    // Unlike the two cases above, this one does not ask AllowedWhileRunning.
    case PaneKind::kResults:
      (void)DeleteSelectedResults(doc);
      RefreshResults(doc);
      break;
  }
}

void EditInActivePane(CIsDoc& doc) {
  switch (doc.ActivePane()) {
    case PaneKind::kSubjects:
      break;
    case PaneKind::kSearches:
      if (CSubject* subject = SelectedSubject(doc)) {
        if (CSearch* search = SelectedSearch(doc, *subject)) EditSearch(doc, *search);
      }
      break;
    case PaneKind::kResults:
      EditSelectedResult(doc);
      break;
  }
}

void ShowAboutBox(CIsDoc& /*doc*/) {
  AboutValues values = AboutBoxValues();
  (void)platform::RunDialog(kDialogAbout, values);
}
