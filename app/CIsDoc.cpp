// The document: the open project's state, closing it, the panes that show it and the
// guards that keep a walk's data in place while window messages run.
#include "app/CIsDoc.h"

#include <algorithm>

#include "app/CommandIds.h"
#include "platform/Interaction.h"
#include "platform/Termination.h"
#include "results/ResultsTable.h"

// Holds the state that commands, panes and search runs share, and decides when that state may be
// taken away. Three conditions guard it: a run state other than idle, results still loading, and a
// BusyScope in force. AllowedWhileRunning tells the user which one stands in the way, and
// CloseRefusal hands the reason back as text. ResetProject passes those guards before it calls
// CloseProject, which does not check them itself and so relies on its caller.
CIsDoc::CIsDoc() : m_panes{Pane(PaneKind::kSubjects), Pane(PaneKind::kSearches), Pane(PaneKind::kResults)} {
  // The run context sees the stop request through this pointer, so it must keep pointing into this
  // document, whose copying is deleted.
  m_run.runState = &m_nRunState;
}

CIsDoc::~CIsDoc() { CloseProject(); }

void CIsDoc::NotifyChanged() {
  if (m_onChanged) m_onChanged();
}

bool CIsDoc::IsLoadingResults() const { return m_bProjectOpen && m_pResults && m_pResults->IsLoading(); }

namespace {

// The member of the filter that a View toggle stands for; nullptr for the other commands.
bool results::FilterSettings::*FilterMemberOf(int command) {
  // One mapping serves both CheckMark and SetCheckMark, so a filter toggle added here is read and
  // written through the same member.
  switch (command) {
    case cmd::kIncludeNew:
      return &results::FilterSettings::includeNew;
    case cmd::kIncludeModified:
      return &results::FilterSettings::includeModified;
    case cmd::kIncludeOld:
      return &results::FilterSettings::includeOld;
    case cmd::kIncludeRejects:
      return &results::FilterSettings::includeRejects;
    case cmd::kExDupTitles:
      return &results::FilterSettings::exDupTitles;
    case cmd::kExDupUrls:
      return &results::FilterSettings::exDupUrls;
    case cmd::kExMonitored:
      return &results::FilterSettings::exMonitored;
    case cmd::kExNonMonitored:
      return &results::FilterSettings::exNonMonitored;
    case cmd::kExViewed:
      return &results::FilterSettings::exViewed;
    case cmd::kExNonViewed:
      return &results::FilterSettings::exNonViewed;
    case cmd::kAlphabetical:
      return &results::FilterSettings::alphabetical;
    case cmd::kSortByDate:
      return &results::FilterSettings::byDate;
    default:
      return nullptr;
  }
}

}  // namespace

bool CIsDoc::CheckMark(int command) const {
  if (auto member = FilterMemberOf(command)) return m_filter.*member;
  switch (command) {
    case cmd::kShowUrls:
      return m_bShowUrls;
    case cmd::kVerticalLayout:
      return m_bVerticalLayout;
    case cmd::kErrorLogging:
      return m_run.log.errorLogging;
    case cmd::kDetailLogging:
      return m_run.log.detailLogging;
    case cmd::kKeepSource:
      return m_run.keepSource;
    default:
      return false;
  }
}

// Changes the state only: there is no NotifyChanged and no reload here, and a command that is no
// toggle is ignored.
void CIsDoc::SetCheckMark(int command, bool on) {
  if (auto member = FilterMemberOf(command)) {
    m_filter.*member = on;
    return;
  }
  switch (command) {
    case cmd::kShowUrls:
      m_bShowUrls = on;
      break;
    case cmd::kVerticalLayout:
      m_bVerticalLayout = on;
      break;
    case cmd::kErrorLogging:
      m_run.log.errorLogging = on;
      break;
    case cmd::kDetailLogging:
      m_run.log.detailLogging = on;
      break;
    case cmd::kKeepSource:
      m_run.keepSource = on;
      break;
    default:
      break;
  }
}

void CIsDoc::SetProjectFile(const std::string& path, const std::string& displayTitle) {
  m_strPathName = path;
  m_strDisplayTitle = displayTitle;
}

int16_t CIsDoc::ResetProject() {
  // Tested ahead of AllowedWhileRunning, which looks at the run state first: when both hold, the
  // user hears about the loading.
  if (IsLoadingResults()) {
    platform::ShowMessage("Wait until loading is complete.", "Warning");
    return 0;
  }
  if (!AllowedWhileRunning()) return 0;
  CloseProject();
  m_strPathName.clear();
  m_strDisplayTitle = "Untitled";
  NotifyChanged();
  return 1;
}

void CIsDoc::CloseProject() {
  if (m_bProjectOpen) {
    // Cleared before the subjects it points into are destroyed; likewise the run context lets go
    // of the table before m_pResults is reset.
    m_pShownSubject = nullptr;
    m_subjects.clear();
    m_run.results = nullptr;
    m_run.log.path.clear();
    m_run.log.errorsWritten = 0;
    if (m_pResults) {
      m_pResults->Close();
      m_pResults.reset();
    }
  }
  m_bProjectOpen = 0;
}

void CIsDoc::WriteChanges() {
  if (m_pResults && m_pResults->Data()) (void)m_pResults->Data()->Flush();
}

void CIsDoc::CloseOnTermination() {
  platform::SetTerminationHandler([this](int signal) {
    // Whatever walk the signal came in has its place in the table only: the changes are
    // written and the process ends here, with no return into it.
    WriteChanges();
    if (m_pResults && m_pResults->Data()) (void)m_pResults->Data()->Close();
    platform::ExitForSignal(signal);
  });
}

void CIsDoc::RemoveSubject(CSubject* subject) {
  // Must precede the erase, which destroys the subject. A pointer that is not in the list erases
  // nothing.
  if (m_pShownSubject == subject) m_pShownSubject = nullptr;
  auto it = std::find_if(m_subjects.begin(), m_subjects.end(),
                         [subject](const std::unique_ptr<CSubject>& s) { return s.get() == subject; });
  if (it != m_subjects.end()) m_subjects.erase(it);
}

bool CIsDoc::AllowedWhileRunning() const {
  if (m_nRunState != kRunIdle) {
    platform::ShowMessage("Still searching.  Please stop search first.", "Warning");
    return false;
  }
  if (IsLoadingResults()) {
    platform::ShowMessage("Wait until loading is complete.", "Warning");
    return false;
  }
  if (IsBusy()) {
    platform::ShowMessage(m_szBusyRefusal, "Warning");
    return false;
  }
  return true;
}

// The member initialisers save the refusal in force before the body replaces it, so scopes nest:
// inside "A", a scope with "B" refuses with "B" and gives "A" back at its end. An empty refusal
// would not hold the document, since IsBusy tests for text.
CIsDoc::BusyScope::BusyScope(CIsDoc& doc, std::string refusal) : m_doc(doc), m_previous(doc.m_szBusyRefusal) {
  m_doc.m_szBusyRefusal = std::move(refusal);
}

CIsDoc::BusyScope::~BusyScope() { m_doc.m_szBusyRefusal = m_previous; }

// Shows no message box; the caller gets the reason. Loading is tested before the run state, the
// reverse of AllowedWhileRunning.
std::string CIsDoc::CloseRefusal() const {
  if (IsLoadingResults())
    return "Still loading Results.  Try closing again when results have finished loading";
  if (m_nRunState != kRunIdle) return "Still searching.  Please stop search before closing.";
  if (IsBusy()) return m_szBusyRefusal;
  return "";
}
