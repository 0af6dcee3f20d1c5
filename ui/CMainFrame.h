// The main window: the three panes of the open project side by side or stacked, the
// menus, toolbar and keys with their enable rules, the window-wide pane keys, the four
// status-bar panes with a run's progress, help on what has the focus and help mode,
// printing the active pane, the window's place kept between starts, and the checks that
// refuse to close while results load or a search runs.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "app/CommandTable.h"
#include "app/Pane.h"
#include "platform/Interaction.h"

class CIsDoc;
class CIsView;
class QAction;
class QLabel;
class QProgressBar;
class QSplitter;
class QToolBar;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the frame and its panes for doc (which must outlive the frame) and tells doc
  // to report its changes here. The layout is read once, from View/Vertical of the
  // settings file: 1 (default) side by side, 0 stacked.
  explicit CMainFrame(CIsDoc& doc, QWidget* parent = nullptr);
  ~CMainFrame() override;

  CIsView* View(PaneKind kind) const { return m_views[static_cast<int>(kind)]; }
  QSplitter* PaneSplitter() const { return m_splitter; }
  QToolBar* ToolBar() const { return m_toolBar; }
  QProgressBar* ProgressBar() const { return m_progress; }

  // The pane drawn as active (blue caption): the one last activated or focused.
  PaneKind ActiveView() const { return m_activeView; }

  // The action of a command number (objectName "cmd<number>"); nullptr when the frame
  // has none.
  QAction* Command(int id) const;
  // Runs a command as its menu item or key would, after evaluating the enable rules;
  // false when the frame has no such command or it is disabled.
  bool TriggerCommand(int id);

  // The status sink: writes text into one of the four panes, replacing what it showed.
  void SetPaneText(platform::StatusPane pane, const std::string& text);
  QString PaneText(platform::StatusPane pane) const;
  // The progress sink: done of total steps of a run beside the status texts; total 0
  // hides the bar.
  void ShowProgress(long done, long total);

  // Help mode (Shift+F1, the toolbar's help button): the next menu item, button or pane
  // the user clicks opens its help page instead of acting. Escape leaves it.
  bool InHelpMode() const { return m_helpMode; }
  // F1: the page of the pane that has the focus.
  void ShowHelpForFocus();

  // The lines and heading that Print puts on paper for the active pane.
  QString PrintHeading() const;
  QStringList PrintLinesOfActivePane() const;

  // Activates a pane as a click on its caption strip does: ActivatePane (app/Commands.h),
  // then the focus to the pane's list.
  void ActivateView(PaneKind kind);

  // Re-reads what the frame shows of the document: caption, recent files, check marks,
  // enable rules.
  void RefreshFromDocument();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Makes the menus and the window's keys from the command table.
  void CreateMenus();
  QAction* CreateAction(const CommandInfo& command);
  void CreateStatusBar();
  void CreateToolBar();
  // The window's place, state and pane sizes from the settings file, or a first start's:
  // most of the screen, the Results pane the largest.
  void RestoreWindowState();
  void SaveWindowState() const;
  void EnterHelpMode();
  void LeaveHelpMode();
  void PrintActivePane();
  // Runs a command's handler (or the frame's own part of it), then brings the check marks
  // and enable rules up to date.
  void RunAction(int id);
  // Evaluates every enable rule from the document and the panes now.
  void UpdateCommandStates();
  // Sets every toggle's check from the document's mark.
  void SyncCheckMarks();
  void RefreshRecentFiles();
  // Activates the pane step places on, cyclically. Left and Right flip its selection as a
  // click on its caption does; F6 and Shift+F6 (flipSelection false) only move the focus.
  void MovePane(int step, bool flipSelection);
  void SetActiveView(PaneKind kind);

  CIsDoc& m_doc;
  QSplitter* m_splitter = nullptr;
  std::array<CIsView*, 3> m_views{};
  std::array<QLabel*, 4> m_statusPanes{};
  QToolBar* m_toolBar = nullptr;
  QProgressBar* m_progress = nullptr;
  bool m_helpMode = false;
  std::vector<QAction*> m_actions;  // one per command of the table
  int m_recentFiles = 0;            // entries of the recent-file list when last read
  PaneKind m_activeView = PaneKind::kSubjects;
};
