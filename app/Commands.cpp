// The active pane's Delete and Edit, recent files and the About box.
#include "app/Commands.h"

#include <string>
#include <vector>

#include "app/CIsDoc.h"
#include "app/Dialogs.h"
#include "app/RecentFileList.h"
#include "app/ResultCommands.h"
#include "app/SubjectCommands.h"
#include "platform/DialogBinder.h"

// Sends Delete and Edit to the routine that fits the active pane, and serves the recent-file
// commands and the About box. Delete finds the subject before the switch because two panes need
// it; the Results case uses neither it nor AllowedWhileRunning, so results can be deleted during a
// search.
void DeleteInActivePane(CIsDoc& doc) {
  CSubject* subject = SelectedSubject(doc);
  switch (doc.ActivePane()) {
    case PaneKind::kSubjects:
      if (subject && doc.AllowedWhileRunning()) (void)DeleteSubject(doc, subject, true);
      break;
    case PaneKind::kSearches:
      if (subject && doc.AllowedWhileRunning()) {
        DeleteSelectedSearches(doc, *subject);
        doc.SubjectSelected();
      }
      break;
    case PaneKind::kResults:
      (void)DeleteSelectedResults(doc);
      doc.RefreshResults();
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

void OpenRecentFile(CIsDoc& doc, int slot) {
  const std::vector<std::string> files = RecentFiles();
  // The list is fetched again here, so a slot offered earlier may now lie past its end; with two
  // entries, slot 2 opens nothing.
  if (slot < 0 || slot >= static_cast<int>(files.size())) return;
  doc.OpenProject(files[slot]);
}

void ShowAboutBox(CIsDoc& /*doc*/) {
  AboutValues values = AboutBoxValues();
  (void)platform::RunDialog(kDialogAbout, values);
}
