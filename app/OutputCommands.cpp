// The Write menu, the run preferences, the schedule, Launch and the home page.
#include "app/OutputCommands.h"

#include "app/CIsDoc.h"
#include "app/DocumentRunHost.h"
#include "app/ResultsPane.h"
#include "app/SearchCommands.h"
#include "app/SubjectPanes.h"
#include "output/HomePage.h"
#include "platform/ProgramPaths.h"
#include "results/Recording.h"
#include "unattended/Completion.h"
#include "unattended/RunPrefsDialog.h"
#include "unattended/ScheduleDialog.h"

namespace {

// Pairs the project file's path with its data directory, the form in which OpenInBrowser takes the
// project below.
RunLineProject ProjectOf(const CIsDoc& doc) { return {doc.GetPathName(), doc.m_szDataDir}; }

}  // namespace

void WriteSelectedResults(CIsDoc& doc) {
  // The host wraps doc for this one call. The first flag limits the writing to the selected
  // results; WriteAllResults differs only in passing false there.
  DocumentRunHost host(doc);
  CompleteRun(host, true, false);
}

void WriteAllResults(CIsDoc& doc) {
  DocumentRunHost host(doc);
  CompleteRun(host, false, false);
}

void EditAttendedPrefsCommand(CIsDoc& doc) {
  if (doc.m_bProjectOpen) (void)EditAttendedPreferences(doc.GetPathName());
}

void EditUnattendedPrefsCommand(CIsDoc& doc) {
  if (doc.m_bProjectOpen) (void)EditUnattendedPreferences(doc.GetPathName());
}

void EditScheduleCommand(CIsDoc& doc) {
  if (doc.m_bProjectOpen) EditSchedule(doc.GetPathName(), platform::ExecutablePath());
}

void OpenResultLine(CIsDoc& doc, int position) {
  // Number 0 stands for a line without a result. This test and the null test must precede
  // LoadResult, which gets *doc.m_pResults.
  const uint32_t recno = ResultNumberAt(doc, position);
  if (recno == 0 || !doc.m_pResults) return;
  results::ResultRecord record;
  // Nonzero is a failure, so the record's address is read only after a 0.
  if (results::LoadResult(recno, record, *doc.m_pResults) != 0) return;
  (void)OpenInBrowser(record.Url(), ProjectOf(doc));
}

void LaunchInActivePane(CIsDoc& doc) {
  switch (doc.ActivePane()) {
    case PaneKind::kSubjects:
      break;
    case PaneKind::kSearches:
      if (CSubject* subject = SelectedSubject(doc)) {
        if (CSearch* search = SelectedSearch(doc, *subject)) ViewKeptSource(doc, *search);
      }
      break;
    case PaneKind::kResults:
      // Several lines can be selected in this pane, but only the one GetCurSel gives is opened.
      OpenResultLine(doc, doc.ResultsPane().List().GetCurSel());
      break;
  }
}

void OpenHomePage(CIsDoc& doc) {
  (void)OpenInBrowser(std::string(kMakerHomePage) + "/index.html", ProjectOf(doc));
}
