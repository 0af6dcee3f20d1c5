// File > Import: records the links of a local HTML file as results of the selected
// subject's "Import" search. Nothing is fetched.
#include "app/Import.h"

#include "app/CIsDoc.h"
#include "app/ResultsPane.h"
#include "app/SubjectCommands.h"
#include "app/SubjectPanes.h"
#include "platform/Interaction.h"
#include "platform/StatusBar.h"
#include "project/CSearch.h"
#include "project/CSubject.h"
#include "search/LinkScanner.h"
#include "search/RunContext.h"

void ImportLinks(CIsDoc& doc) {
  platform::FileDialogRequest request;
  request.title = "Import";
  request.filter = "HTML (*.htm, *.html)|*.htm;*.html||";
  std::optional<std::string> path = platform::CurrentInteraction().OpenFileDialog(request);
  if (!path) return;
  CSubject* subject = SelectedSubject(doc);
  if (!subject) return;
  CSearch* search = AddNamedSearch(doc, *subject, "Import", *path);
  if (!search) return;
  // A failure of the table in an earlier run ended that run only; inside a run the import
  // stops with it.
  if (doc.m_nRunState == kRunIdle) doc.m_run.summary.tableFailed = false;
  // Only the leading-slash rule applies: the Import search has no reject entries loaded.
  {
    CIsDoc::BusyScope busy(doc, "Still importing.  Please wait until the import is complete.");
    (void)ParseResultPage(doc.m_run, *path, *search);
  }
  SetStatusText("Import - Complete");
  platform::ListBoxModel& searches = doc.SearchesPane().List();
  int line = searches.FindString(-1, "Import");
  if (line >= 0) searches.SetSel(true, line);
  RefreshResults(doc);
}
