// The document: opening, creating and closing a project, and the panes that show it.
#include "app/CIsDoc.h"

#include <algorithm>
#include <cstdlib>

#include "app/CIsApp.h"
#include "app/CommandIds.h"
#include "app/RecentFileList.h"
#include "app/SubjectCommands.h"
#include "app/ViewSettings.h"
#include "app/Wizard.h"
#include "platform/FileNames.h"
#include "platform/Interaction.h"
#include "platform/Profile.h"
#include "platform/SettingsFile.h"
#include "platform/Termination.h"
#include "platform/Utf8.h"
#include "results/ResultsTable.h"
#include "search/Log.h"

namespace {

// The name OpenProject opens: unchanged when it already looks like it has an extension
// (the fourth character from the end is '.') or its third from the end is 'T' or 't';
// otherwise ".TRW" is added ("TRW" after a final '.').
std::string CompleteProjectName(const std::string& path) {
  size_t n = path.size();
  if (n >= 4 && path[n - 4] == '.') return path;
  if (n >= 3 && (path[n - 3] == 'T' || path[n - 3] == 't')) return path;
  if (n >= 1 && path[n - 1] == '.') return path + "TRW";
  return path + ".TRW";
}

// The name File New writes: the chosen one when it ends in ".TRW" (any letter case), else
// with ".TRW" added ("My.Proj" -> "My.Proj.TRW"), so that what New writes is what opens.
std::string NewProjectName(const std::string& chosen) {
  const size_t n = chosen.size();
  if (n >= 4 && platform::EqualsIgnoringCase(chosen.substr(n - 4), ".TRW")) return chosen;
  return chosen + ".TRW";
}

// Where the Open and New dialogs start: the folder of the open project's file, else the
// folder last chosen in one of them (a data directory never holds a project file). ""
// when neither is known: the dialog's own start.
std::string ProjectFolderToStartIn(const CIsDoc& doc) {
  if (doc.m_bProjectOpen && !doc.GetPathName().empty()) return platform::DirectoryPart(doc.GetPathName());
  const std::string last = ReadSetting(platform::settings::kLastFolder);
  return platform::DirectoryExists(last) ? last : "";
}

void RememberProjectFolder(const std::string& chosen) {
  WriteSetting(platform::settings::kLastFolder, platform::DirectoryPart(platform::AbsolutePath(chosen)));
}

}  // namespace

CIsDoc::CIsDoc() : m_panes{Pane(PaneKind::kSubjects), Pane(PaneKind::kSearches), Pane(PaneKind::kResults)} {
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

int16_t CIsDoc::OpenProject(const std::string& path) {
  // A running load would go on filling the panes from the middle: refuse before anything
  // is emptied.
  if (IsLoadingResults()) {
    platform::ShowMessage("Wait until loading is complete.", "Warning");
    return 0;
  }
  if (m_bProjectOpen && !AllowedWhileRunning()) return 0;

  // Kept absolute, so the recent-file entry still opens from another directory; an existing
  // file is found ignoring the letter case of its name.
  std::string name = platform::AbsolutePath(CompleteProjectName(path));
  if (std::optional<std::string> found = platform::FindFileIgnoringCase(name)) name = *found;
  // A file that is no project is found out before the open project is closed, so a wrong
  // choice loses nothing. An empty directory would make the current one the data
  // directory, unasked.
  platform::ProfileSnapshot projectFile(name);
  const std::string dataDir = projectFile.Get(platform::settings::kProjectDir);
  if (dataDir == "None" || dataDir.empty()) {
    platform::ShowMessage("Couldn't open file\n" + path, "Notice");
    return 0;
  }

  if (m_bProjectOpen) {
    ResultsPane().Clear();
    SubjectsPane().Clear();
    SearchesPane().Clear();
    if (!ResetProject()) return 0;
  }
  m_strPathName = name;
  AddRecentFile(name);
  m_szVersion = projectFile.Get(platform::settings::kProjectVersion);
  m_szTitle = projectFile.Get(platform::settings::kProjectTitle);
  m_szDataDir = dataDir;
  platform::CurrentInteraction().SetFileDialogDirectory(m_szDataDir);

  m_strDisplayTitle = m_szTitle;
  ApplyViewSettings(*this);

  for (const std::string& file : platform::ListFiles(m_szDataDir, "*.TPK"))
    LoadSubject(*this, platform::JoinPath(m_szDataDir, file));

  m_bProjectOpen = 1;
  m_pResults = std::make_unique<results::ResultsTable>(m_szDataDir, m_strPathName);
  m_run.results = m_pResults.get();
  m_run.log.path = LogFilePath(m_szDataDir, m_strPathName).value_or("");

  SubjectsPane().List().SetCurSel(0);
  SubjectSelected();
  NotifyChanged();
  return 1;
}

void CIsDoc::NewProject() {
  // Nothing is asked for or created while the open project cannot be closed.
  if (IsLoadingResults()) {
    platform::ShowMessage("Wait until loading is complete.", "Warning");
    return;
  }
  if (m_bProjectOpen && !AllowedWhileRunning()) return;
  platform::FileDialogRequest request;
  request.title = g_bWalkThrough ? "New - Step One" : "New";
  request.filter = "Trawl (*.TRW) |*.TRW||";
  request.defaultExtension = "TRW";
  request.confirmOverwrite = true;
  request.initialPath = ProjectFolderToStartIn(*this);
  std::optional<std::string> chosen = platform::CurrentInteraction().SaveFileDialog(request);
  if (!chosen || chosen->empty()) return;
  RememberProjectFolder(*chosen);

  const std::string projectFile = NewProjectName(*chosen);
  // The dialog asked before replacing the name it was given, not the completed one.
  if (projectFile != *chosen && platform::FindFileIgnoringCase(projectFile) == projectFile &&
      platform::ShowMessage(
          platform::FileNamePart(projectFile) + " already exists.\nDo you want to replace it?", request.title,
          platform::Buttons::kYesNo) != platform::kAnswerYes)
    return;
  std::string fileName = platform::FileNamePart(projectFile);
  size_t dot = fileName.rfind('.');
  std::string base = dot == std::string::npos ? fileName : fileName.substr(0, dot);
  std::string dataDir = platform::JoinPath(platform::DirectoryPart(projectFile), base + ".DIR");
  std::string title = platform::CutUtf8(base, platform::settings::kProjectTitle.maxLength);

  if (!platform::MakeDirectory(dataDir)) {
    platform::ShowMessage("Couldn't create directory\nNew File cancelled!", dataDir);
    return;
  }
  using namespace platform::settings;
  platform::WriteProfileString(projectFile, kProjectVersion.section, kProjectVersion.key, "1.1");
  platform::WriteProfileString(projectFile, kProjectTitle.section, kProjectTitle.key, title);
  platform::WriteProfileString(projectFile, kProjectDir.section, kProjectDir.key, dataDir);
  // A project that did not open (said) gets no subject, nor does the one open before.
  if (!OpenProject(projectFile)) return;
  StartWizardForNewSubject(*this, title);
}

void CIsDoc::OpenProjectCommand() {
  if (IsLoadingResults()) {
    platform::ShowMessage("Wait until loading is complete.", "Warning");
    return;
  }
  if (m_bProjectOpen && !AllowedWhileRunning()) return;
  platform::FileDialogRequest request;
  request.title = "Open";
  request.filter = "Trawl (*.TRW)|*.TRW||";
  request.initialPath = ProjectFolderToStartIn(*this);
  std::optional<std::string> chosen = platform::CurrentInteraction().OpenFileDialog(request);
  if (!chosen || chosen->empty()) return;
  RememberProjectFolder(*chosen);
  OpenProject(*chosen);
}

int16_t CIsDoc::ResetProject() {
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
  if (m_pShownSubject == subject) m_pShownSubject = nullptr;
  auto it = std::find_if(m_subjects.begin(), m_subjects.end(),
                         [subject](const std::unique_ptr<CSubject>& s) { return s.get() == subject; });
  if (it != m_subjects.end()) m_subjects.erase(it);
}

void CIsDoc::SubjectSelected() {
  if (CSubject* subject = SelectedSubject(*this)) ShowSearches(*this, *subject);
  SearchesPane().List().SetSel(true, -1);
  platform::DispatchPendingMessages();
  RefreshResults();
}

void CIsDoc::ActivatePane(PaneKind kind) {
  if (kind != PaneKind::kSubjects) {
    PaneOf(kind).FlipSelectAll();
    if (kind == PaneKind::kSearches) RefreshResults();
  }
  m_activePane = kind;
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

CIsDoc::BusyScope::BusyScope(CIsDoc& doc, std::string refusal) : m_doc(doc), m_previous(doc.m_szBusyRefusal) {
  m_doc.m_szBusyRefusal = std::move(refusal);
}

CIsDoc::BusyScope::~BusyScope() { m_doc.m_szBusyRefusal = m_previous; }

std::string CIsDoc::CloseRefusal() const {
  if (IsLoadingResults())
    return "Still loading Results.  Try closing again when results have finished loading";
  if (m_nRunState != kRunIdle) return "Still searching.  Please stop search before closing.";
  if (IsBusy()) return m_szBusyRefusal;
  return "";
}
