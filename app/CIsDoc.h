// The document: the one open project (its title, data directory, subjects and run state)
// and the three panes that show it. Exactly one exists for the life of the program;
// opening or creating a project re-initialises it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Pane.h"
#include "project/CSubject.h"
#include "results/FilterSettings.h"
#include "results/ResultsTable.h"
#include "search/RunContext.h"

class CIsDoc {
 public:
  CIsDoc();
  ~CIsDoc();  // closes the project (ResetProject)
  CIsDoc(const CIsDoc&) = delete;
  CIsDoc& operator=(const CIsDoc&) = delete;

  // The framework's part: the path name of the project file and the display title.
  const std::string& GetPathName() const { return m_strPathName; }
  const std::string& GetDisplayTitle() const { return m_strDisplayTitle; }

  int16_t m_nRunState = kRunIdle;
  std::string m_szVersion;  // TRAWL/Version, at most 19 bytes
  std::string m_szTitle;    // TRAWL/Title, at most 79 bytes
  std::string m_szDataDir;  // TRAWL/Dir as stored, at most 511 bytes
  int16_t m_bProjectOpen = 0;
  std::vector<std::unique_ptr<CSubject>> m_subjects;  // in directory listing order

  // The subject whose searches the Searches pane shows (not owned; null when none).
  CSubject* m_pShownSubject = nullptr;

  // The project's results table; null when no project is open.
  std::unique_ptr<results::ResultsTable> m_pResults;

  // What the View and File toggles stand for. The filter of the Results pane (the
  // project's View section), Show URLs, and the Vertical Layout mark (the settings file's
  // View/Vertical, read when a project opens); the logging switches and Keep Source are
  // the run context's own.
  results::FilterSettings m_filter;
  bool m_bShowUrls = false;
  bool m_bVerticalLayout = true;

  // What a search run started from this document works with: the results table, the run
  // state as its stop request, Keep Source and the log. Kept up to date by the document.
  RunContext m_run;

  // The check mark of a View or File toggle (app/CommandIds.h), derived from the state
  // above; a command that is no toggle has none. SetCheckMark sets that state.
  bool CheckMark(int command) const;
  void SetCheckMark(int command, bool on);

  // The panes, in creation order: Subjects, Searches, Results.
  Pane& PaneOf(PaneKind kind) { return m_panes[static_cast<int>(kind)]; }
  Pane& SubjectsPane() { return PaneOf(PaneKind::kSubjects); }
  Pane& SearchesPane() { return PaneOf(PaneKind::kSearches); }
  Pane& ResultsPane() { return PaneOf(PaneKind::kResults); }
  const Pane& PaneOf(PaneKind kind) const { return m_panes[static_cast<int>(kind)]; }
  const Pane& SubjectsPane() const { return PaneOf(PaneKind::kSubjects); }
  const Pane& SearchesPane() const { return PaneOf(PaneKind::kSearches); }
  const Pane& ResultsPane() const { return PaneOf(PaneKind::kResults); }
  PaneKind ActivePane() const { return m_activePane; }

  // Prepares an empty document; 0 refuses (results still loading).
  int16_t ResetProject();
  // Frees the subjects and the results table.
  void CloseProject();
  // Writes a changed record of the results table (with its tags) to disk now. Every
  // command that changes the table ends with it.
  void WriteChanges();
  // Makes SIGTERM, SIGINT and SIGHUP write the table's changes and end the program with
  // 128 + the signal's number (platform/Termination.h); the document must outlive it.
  void CloseOnTermination();

  // The user moved the focus into a pane's list (a click into it, Tab): it becomes the
  // active pane, with no change of selection.
  void SetActivePane(PaneKind kind) { m_activePane = kind; }

  // True while results are being loaded into the Results pane.
  bool IsLoadingResults() const;

  // Removes a subject from m_subjects and destroys it.
  void RemoveSubject(CSubject* subject);

  // A running search, and any other walk that lets window messages run (the Results load,
  // an import, the database status count), goes over the subjects, their searches and the results table
  // between messages, so they may not be closed, replaced or deleted under it: false,
  // after telling the user, while one runs; true when idle.
  bool AllowedWhileRunning() const;

  // Holds the document busy for the life of the scope: a walk outside a search run that
  // lets window messages run. refusal is what AllowedWhileRunning tells the user meanwhile.
  class BusyScope {
   public:
    BusyScope(CIsDoc& doc, std::string refusal);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

   private:
    CIsDoc& m_doc;
    std::string m_previous;
  };
  // True while a BusyScope holds the document.
  bool IsBusy() const { return !m_szBusyRefusal.empty(); }

  // Why the main window may not close now ("" when it may).
  std::string CloseRefusal() const;

  // Told after the project, the title or the recent-file list changed (the frame updates
  // its caption and menus).
  std::function<void()> m_onChanged;
  void NotifyChanged();
  // The exit flag (/E): while set, the Results pane stays empty.
  bool m_bExitWhenDone = false;
  // Set when the user chose the walk-through at the first run; never cleared. The wizard
  // then names its steps.
  bool m_bWalkThrough = false;
  // Results pane loads asked for and not yet served (app/ResultsPane.h). A request that
  // arrives while a load runs raises it, and the running load starts again.
  int m_nPendingLoads = 0;

  // The project file that is open now and the title shown for it: set when a project
  // opens (app/ProjectCommands.h), cleared when it is reset.
  void SetProjectFile(const std::string& path, const std::string& displayTitle);

 private:
  std::string m_szBusyRefusal;  // the refusal of the innermost BusyScope; empty when idle
  std::string m_strPathName;
  std::string m_strDisplayTitle;
  Pane m_panes[3];
  PaneKind m_activePane = PaneKind::kSubjects;
};
