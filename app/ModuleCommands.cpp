// Adding subjects and searches with the search modules.
#include "app/ModuleCommands.h"

#include "app/CIsDoc.h"
#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/LimitMessage.h"
#include "app/ResultsPane.h"
#include "app/SubjectPanes.h"
#include "project/SelectSearch.h"
#include "resources/StringTable.h"

int AddSearchByDialog(CIsDoc& doc, CSubject& subject) {
  // 0 means that no number is free. It is tested before the counter is written, so a refused
  // subject keeps its m_nSectionCounter.
  const int16_t number = subject.NextSearchNumber();
  if (number == 0) {
    ShowLimitExceeded(resources::kIdsTooManySearches);
    return 0;
  }
  // Must be set before the dialog runs: SelectSearchDialog is handed only the subject, so the
  // reserved number reaches it through this field.
  subject.m_nSectionCounter = number;
  const int result = SelectSearchDialog(subject);
  // The searches come back with no line selected: the Results pane follows them.
  ShowSearches(doc, subject);
  RefreshResults(doc);
  return result;
}

void AddOneSearch(CIsDoc& doc) {
  // Without a selected subject nothing happens. The result is dropped because AddSearchByDialog
  // itself does the refreshing or the refusal.
  if (CSubject* subject = SelectedSubject(doc)) (void)AddSearchByDialog(doc, *subject);
}

void InsertInActivePane(CIsDoc& doc) {
  switch (doc.ActivePane()) {
    case PaneKind::kSubjects:
      (void)RunCommand(doc, cmd::kAddSubject);
      break;
    case PaneKind::kSearches:
      (void)RunCommand(doc, cmd::kAddOneSearch);
      break;
    case PaneKind::kResults:
      (void)RunCommand(doc, cmd::kAddResult);
      break;
  }
}
