// Opening, making and choosing projects.
#include "app/ProjectCommands.h"

#include <memory>
#include <optional>
#include <vector>

#include "app/CIsDoc.h"
#include "app/RecentFileList.h"
#include "app/SubjectCommands.h"
#include "app/SubjectPanes.h"
#include "app/ViewSettings.h"
#include "app/Wizard.h"
#include "platform/FileNames.h"
#include "platform/Interaction.h"
#include "platform/Profile.h"
#include "platform/SettingsFile.h"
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

// Whether the open project may give way to another: not while results load (a running load
// would go on filling the panes from the middle) nor while a walk runs over it; said.
bool MayReplaceProject(const CIsDoc& doc) {
  if (doc.IsLoadingResults()) {
    platform::ShowMessage("Wait until loading is complete.", "Warning");
    return false;
  }
  return !doc.m_bProjectOpen || doc.AllowedWhileRunning();
}

}  // namespace

int16_t OpenProject(CIsDoc& doc, const std::string& path) {
  if (!MayReplaceProject(doc)) return 0;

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

  if (doc.m_bProjectOpen) {
    doc.ResultsPane().Clear();
    doc.SubjectsPane().Clear();
    doc.SearchesPane().Clear();
    if (!doc.ResetProject()) return 0;
  }
  AddRecentFile(name);
  doc.m_szVersion = projectFile.Get(platform::settings::kProjectVersion);
  doc.m_szTitle = projectFile.Get(platform::settings::kProjectTitle);
  doc.m_szDataDir = dataDir;
  platform::CurrentInteraction().SetFileDialogDirectory(doc.m_szDataDir);

  doc.SetProjectFile(name, doc.m_szTitle);
  ApplyViewSettings(doc);

  for (const std::string& file : platform::ListFiles(doc.m_szDataDir, "*.TPK"))
    LoadSubject(doc, platform::JoinPath(doc.m_szDataDir, file));

  doc.m_bProjectOpen = 1;
  doc.m_pResults = std::make_unique<results::ResultsTable>(doc.m_szDataDir, doc.GetPathName());
  doc.m_run.results = doc.m_pResults.get();
  doc.m_run.log.path = LogFilePath(doc.m_szDataDir, doc.GetPathName()).value_or("");

  doc.SubjectsPane().List().SetCurSel(0);
  SubjectSelected(doc);
  doc.NotifyChanged();
  return 1;
}

void NewProject(CIsDoc& doc) {
  // Nothing is asked for or created while the open project cannot be closed.
  if (!MayReplaceProject(doc)) return;
  platform::FileDialogRequest request;
  request.title = doc.m_bWalkThrough ? "New - Step One" : "New";
  request.filter = "Trawl (*.TRW) |*.TRW||";
  request.defaultExtension = "TRW";
  request.confirmOverwrite = true;
  request.initialPath = ProjectFolderToStartIn(doc);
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
  if (!OpenProject(doc, projectFile)) return;
  StartWizardForNewSubject(doc, title);
}

void OpenProjectCommand(CIsDoc& doc) {
  if (!MayReplaceProject(doc)) return;
  platform::FileDialogRequest request;
  request.title = "Open";
  request.filter = "Trawl (*.TRW)|*.TRW||";
  request.initialPath = ProjectFolderToStartIn(doc);
  std::optional<std::string> chosen = platform::CurrentInteraction().OpenFileDialog(request);
  if (!chosen || chosen->empty()) return;
  RememberProjectFolder(*chosen);
  OpenProject(doc, *chosen);
}

void OpenRecentFile(CIsDoc& doc, int slot) {
  const std::vector<std::string> files = RecentFiles();
  if (slot < 0 || slot >= static_cast<int>(files.size())) return;
  OpenProject(doc, files[slot]);
}
