// The main window.
#include "ui/CMainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <string>
#include <vector>

#include "app/CIsApp.h"
#include "app/CIsDoc.h"
#include "app/RecentFileList.h"
#include "app/SettingsFile.h"
#include "app/ViewSettings.h"
#include "project/CSearch.h"
#include "project/CSubject.h"
#include "resources/StringTable.h"
#include "results/Maintenance.h"
#include "results/Recording.h"
#include "search/Import.h"
#include "search/SearchRun.h"
#include "ui/AboutDialog.h"
#include "ui/CIsView.h"
#include "ui/Commands.h"
#include "ui/ProgramIcon.h"

namespace {

// The program's name in the caption: the first field of the document template string.
QString ProgramTitle() {
  std::string fields = resources::ResourceString(resources::kIdsDocTemplate);
  std::string first = fields.substr(0, fields.find('\n'));
  return QString::fromStdString(first.empty() ? std::string("Trawl") : first);
}

// A menu text may not show a path's '&' as a mnemonic.
QString EscapeMnemonics(QString text) { return text.replace(QLatin1Char('&'), QLatin1String("&&")); }

}  // namespace

CMainFrame::CMainFrame(CIsDoc& doc, QWidget* parent) : QMainWindow(parent), m_doc(doc) {
  setObjectName(QStringLiteral("CMainFrame"));
  setWindowIcon(ui::ProgramIcon());
  resize(780, 520);

  const bool sideBySide = ReadSettingInt("View", "Vertical", 1) != 0;
  m_splitter = new QSplitter(sideBySide ? Qt::Horizontal : Qt::Vertical, this);
  m_splitter->setObjectName(QStringLiteral("Splitter"));
  m_splitter->setChildrenCollapsible(false);
  for (PaneKind kind : {PaneKind::kSubjects, PaneKind::kSearches, PaneKind::kResults}) {
    auto* view = new CIsView(doc, kind, m_splitter);
    m_views[static_cast<int>(kind)] = view;
    m_splitter->addWidget(view);
    m_splitter->setStretchFactor(static_cast<int>(kind), 1);
    connect(view, &CIsView::CaptionClicked, this, &CMainFrame::ActivateView);
    connect(view, &CIsView::ListFocused, this, &CMainFrame::SetActiveView);
    connect(view, &CIsView::CommandRequested, this, &CMainFrame::TriggerCommand);
    connect(view, &CIsView::SelectionStateChanged, this, &CMainFrame::UpdateCommandStates);
  }
  // Each pane starts with a third of the client area.
  m_splitter->setSizes({1000, 1000, 1000});
  setCentralWidget(m_splitter);
  View(m_activeView)->SetActive(true);

  CreateMenus();
  CreateStatusBar();

  m_doc.m_onChanged = [this] { RefreshFromDocument(); };
  TheApp().m_postCommand = [this](int command) {
    QTimer::singleShot(0, this, [this, command] { TriggerCommand(command); });
  };
  RefreshFromDocument();
}

CMainFrame::~CMainFrame() {
  // The panes outlive this part of the frame while the window is taken down: they may
  // no longer reach it.
  for (CIsView* view : m_views) disconnect(view, nullptr, this, nullptr);
  m_doc.m_onChanged = nullptr;
  TheApp().m_postCommand = nullptr;
}

QAction* CMainFrame::AddCommand(int id, const QString& text) {
  auto* action = new QAction(text, this);
  action->setObjectName(ui::CommandObjectName(id));
  if (std::optional<std::string> prompt = resources::LoadResourceString(id))
    action->setStatusTip(QString::fromStdString(*prompt));
  return action;
}

QMenu* CMainFrame::AddSubmenu(QMenu* parent, const QString& title, const QString& objectName) {
  QMenu* menu = parent ? parent->addMenu(title) : menuBar()->addMenu(title);
  menu->setObjectName(objectName);
  // The rules are evaluated before a menu shows, so what it offers is what may run.
  connect(menu, &QMenu::aboutToShow, this, [this] {
    SyncCheckMarks();
    UpdateCommandStates();
  });
  return menu;
}

QAction* CMainFrame::AddMenuCommand(QMenu* menu, int id, const QString& text, const char* keys,
                                    EnableRule rule, std::function<void()> handler) {
  QAction* action = AddCommand(id, text);
  if (keys) {
    action->setShortcut(QKeySequence::fromString(QString::fromLatin1(keys), QKeySequence::PortableText));
    // The keys work anywhere in the window, a pane's list included.
    action->setShortcutContext(Qt::WindowShortcut);
  }
  connect(action, &QAction::triggered, this, [this, handler = std::move(handler)] {
    handler();
    // A command may flip partner toggles, change what is selected or close the project.
    SyncCheckMarks();
    UpdateCommandStates();
  });
  menu->addAction(action);
  addAction(action);
  m_enableRules.emplace_back(action, rule);
  return action;
}

QAction* CMainFrame::AddToggle(QMenu* menu, int id, const QString& text) {
  QAction* action = AddMenuCommand(menu, id, text, nullptr, EnableRule::kOpen,
                                   [this, id] { ViewToggleCommand(m_doc, id); });
  action->setCheckable(true);
  m_toggles.emplace_back(action, id);
  return action;
}

void CMainFrame::CreateMenus() {
  m_fileMenu = AddSubmenu(nullptr, QStringLiteral("&File"), QStringLiteral("menuFile"));

  QAction* newProject = AddCommand(ui::kCmdFileNew, QStringLiteral("&New"));
  connect(newProject, &QAction::triggered, this, [this] { m_doc.NewProject(); });
  m_fileMenu->addAction(newProject);

  QAction* open = AddCommand(ui::kCmdFileOpen, QStringLiteral("&Open...\tCtrl+O"));
  open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  connect(open, &QAction::triggered, this, [this] { m_doc.OpenProjectCommand(); });
  m_fileMenu->addAction(open);
  addAction(open);

  CreateFileCommands();

  m_fileMenu->addSeparator();
  for (int slot = 0; slot < ui::kRecentFileSlots; ++slot) {
    QAction* recent = AddCommand(ui::kCmdFirstRecentFile + slot, QStringLiteral("Recent File"));
    connect(recent, &QAction::triggered, this, [this, slot] { OpenRecentFile(slot); });
    m_fileMenu->addAction(recent);
    m_recentActions[slot] = recent;
  }
  m_fileMenu->addSeparator();

  QAction* exit = AddCommand(ui::kCmdAppExit, QStringLiteral("E&xit"));
  connect(exit, &QAction::triggered, this, &QWidget::close);
  m_fileMenu->addAction(exit);
  // The list may have been changed by another running copy since the menu last showed.
  connect(m_fileMenu, &QMenu::aboutToShow, this, &CMainFrame::RefreshRecentFiles);

  CreateEditMenu();
  CreateSearchMenu();
  CreateActionMenu();
  CreateViewMenu();

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("menuHelp"));
  QAction* about = AddCommand(ui::kCmdAppAbout, QStringLiteral("&About Trawl..."));
  connect(about, &QAction::triggered, this, &CMainFrame::ShowAbout);
  help->addAction(about);

  // Left and Right move between the panes from anywhere in the window, even while a
  // list has the focus (a list would otherwise take the arrow keys itself).
  QAction* previous = AddCommand(ui::kCmdPreviousPane, QStringLiteral("Previous Pane"));
  previous->setShortcut(QKeySequence(Qt::Key_Left));
  previous->setShortcutContext(Qt::WindowShortcut);
  connect(previous, &QAction::triggered, this, [this] { MovePane(-1); });
  addAction(previous);
  m_enableRules.emplace_back(previous, EnableRule::kOpen);
  QAction* next = AddCommand(ui::kCmdNextPane, QStringLiteral("Next Pane"));
  next->setShortcut(QKeySequence(Qt::Key_Right));
  next->setShortcutContext(Qt::WindowShortcut);
  connect(next, &QAction::triggered, this, [this] { MovePane(1); });
  addAction(next);
  m_enableRules.emplace_back(next, EnableRule::kOpen);
}

void CMainFrame::CreateFileCommands() {
  QAction* import = AddMenuCommand(m_fileMenu, cmd::kImport, QStringLiteral("&Import...\tCtrl+I"), "Ctrl+I",
                                   EnableRule::kOpenSubjectSelected, [this] { ImportLinks(m_doc); });
  // The string of Import's number is a limit message, not a prompt.
  import->setStatusTip(QString());
  m_fileMenu->addSeparator();
  AddToggle(m_fileMenu, cmd::kErrorLogging, QStringLiteral("Error Logging"));
  AddToggle(m_fileMenu, cmd::kDetailLogging, QStringLiteral("Detail Logging"));
  AddToggle(m_fileMenu, cmd::kKeepSource, QStringLiteral("&Keep Source"));
  m_fileMenu->addSeparator();
  QMenu* utils = AddSubmenu(m_fileMenu, QStringLiteral("&Utils"), QStringLiteral("menuUtils"));
  AddMenuCommand(utils, cmd::kShowStatus, QStringLiteral("&Show Status"), nullptr, EnableRule::kOpen,
                 [this] { results::ShowDatabaseStatus(m_doc); });
  AddMenuCommand(utils, cmd::kPackResults, QStringLiteral("&Pack and Reindex Results"), nullptr,
                 EnableRule::kOpen, [this] { results::PackResults(m_doc); });
}

void CMainFrame::CreateEditMenu() {
  struct SetItem {
    int id;
    const char* text;
    const char* keys;
    results::ResultField field;
    char code;
  };
  static constexpr SetItem kSetItems[] = {
      {cmd::kSetMonitored, "&Monitored\tCtrl+W", "Ctrl+W", results::kType, 'D'},
      {cmd::kSetNonMonitored, "Non-Moni&tored\tShift+Ctrl+W", "Ctrl+Shift+W", results::kType, 'N'},
      {cmd::kSetNew, "&New\tCtrl+N", "Ctrl+N", results::kStat, 'N'},
      {cmd::kSetOld, "&Old\tShift+Ctrl+N", "Ctrl+Shift+N", results::kStat, 'O'},
      {cmd::kSetModified, "Mo&dified\tCtrl+M", "Ctrl+M", results::kStat, 'M'},
      {cmd::kSetRejected, "&Rejected\tCtrl+R", "Ctrl+R", results::kStat, 'R'},
      {cmd::kSetViewed, "&Viewed\tCtrl+G", "Ctrl+G", results::kViewed, 'Y'},
      {cmd::kSetNonViewed, "Non-Vie&wed\tShift+Ctrl+G", "Ctrl+Shift+G", results::kViewed, 'N'},
  };
  QMenu* edit = AddSubmenu(nullptr, QStringLiteral("&Edit"), QStringLiteral("menuEdit"));
  edit->addSeparator();
  QMenu* setTo =
      AddSubmenu(edit, QStringLiteral("Set Selected &Result(s) To"), QStringLiteral("menuSetResults"));
  for (const SetItem& item : kSetItems) {
    AddMenuCommand(
        setTo, item.id, QString::fromLatin1(item.text), item.keys, EnableRule::kOpenResultsSelected,
        [this, field = item.field, code = item.code] { results::SetSelectedResults(m_doc, field, code); });
  }
  edit->addSeparator();
}

void CMainFrame::CreateSearchMenu() {
  QMenu* search = AddSubmenu(nullptr, QStringLiteral("&Search"), QStringLiteral("menuSearch"));
  AddMenuCommand(search, cmd::kRunSelectedSubject, QStringLiteral("&Selected Subject\tCtrl+S"), "Ctrl+S",
                 EnableRule::kOpenIdleSubject, [this] { RunSelectedSubject(m_doc); });
  AddMenuCommand(search, cmd::kRunSelectedSearches, QStringLiteral("Se&lected Searches"), nullptr,
                 EnableRule::kOpenIdleSearches, [this] { RunSelectedSearches(m_doc); });
  AddMenuCommand(search, cmd::kRunAllSubjects, QStringLiteral("&All Subjects (Go)\tCtrl+Shift+S"),
                 "Ctrl+Shift+S", EnableRule::kOpenIdleAnySubject, [this] { RunAllSubjects(m_doc); });
  AddMenuCommand(search, cmd::kRunAllMonitored, QStringLiteral("All &Monitored"), nullptr,
                 EnableRule::kOpenIdle, [this] { RunAllMonitored(m_doc); });
  AddMenuCommand(search, cmd::kStopSearch, QStringLiteral("S&top Search"), "Ctrl+T", EnableRule::kSearching,
                 [this] { StopSearch(m_doc); });
}

void CMainFrame::CreateActionMenu() {
  QMenu* action = AddSubmenu(nullptr, QStringLiteral("&Action"), QStringLiteral("menuAction"));
  AddMenuCommand(action, cmd::kAddResult, QStringLiteral("Add &Result (URL)\tCtrl+U"), "Ctrl+U",
                 EnableRule::kOpenSubjectSelected, [this] { results::AddResultByHand(m_doc); });
  AddMenuCommand(action, cmd::kDelete, QStringLiteral("&Delete\tDelete"), "Del", EnableRule::kOpen,
                 [this] { DeleteInActivePane(); });
  AddMenuCommand(action, cmd::kEdit, QStringLiteral("&Edit\tCtrl+E"), "Ctrl+E",
                 EnableRule::kOpenNotSubjectsPane, [this] { EditInActivePane(); });
}

void CMainFrame::CreateViewMenu() {
  QMenu* view = AddSubmenu(nullptr, QStringLiteral("&View"), QStringLiteral("menuView"));
  AddToggle(view, cmd::kVerticalLayout, QStringLiteral("&Vertical Layout"));
  AddToggle(view, cmd::kSortByDate, QStringLiteral("Sort by &Date"));
  AddToggle(view, cmd::kAlphabetical, QStringLiteral("&Alphabetical"));
  AddToggle(view, cmd::kShowUrls, QStringLiteral("Show &URLs"));
  view->addSeparator();
  QMenu* include = AddSubmenu(view, QStringLiteral("&Include"), QStringLiteral("menuInclude"));
  AddToggle(include, cmd::kIncludeNew, QStringLiteral("&New"));
  AddToggle(include, cmd::kIncludeModified, QStringLiteral("&Modified"));
  AddToggle(include, cmd::kIncludeOld, QStringLiteral("&Old"));
  AddToggle(include, cmd::kIncludeRejects, QStringLiteral("&Rejects"));
  QMenu* exclude = AddSubmenu(view, QStringLiteral("&Exclude"), QStringLiteral("menuExclude"));
  AddToggle(exclude, cmd::kExDupTitles, QStringLiteral("Duplicate &Titles"));
  AddToggle(exclude, cmd::kExDupUrls, QStringLiteral("Duplicate &URLs"));
  AddToggle(exclude, cmd::kExMonitored, QStringLiteral("&Monitored"));
  AddToggle(exclude, cmd::kExNonMonitored, QStringLiteral("&Non-Monitored"));
  AddToggle(exclude, cmd::kExViewed, QStringLiteral("&Viewed"));
  AddToggle(exclude, cmd::kExNonViewed, QStringLiteral("N&on-Viewed"));
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("statusBar"));
  const char* names[4] = {"statusMessage", "statusInclude", "statusExclude", "statusCount"};
  const int widthIds[4] = {0, resources::kIdsIncludeWidth, resources::kIdsExcludeWidth,
                           resources::kIdsCountWidth};
  for (int i = 0; i < 4; ++i) {
    auto* label = new QLabel(bar);
    label->setObjectName(QString::fromLatin1(names[i]));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_statusPanes[i] = label;
    if (i == 0) {
      // The message pane takes the rest of the bar; a menu prompt covers it while shown.
      bar->addWidget(label, 1);
    } else {
      const QString sample = QString::fromStdString(resources::ResourceString(widthIds[i]));
      label->setMinimumWidth(label->fontMetrics().horizontalAdvance(sample) + 2 * label->frameWidth() + 4);
      label->setAlignment(Qt::AlignCenter);
      bar->addPermanentWidget(label);
    }
  }
}

QAction* CMainFrame::Command(int id) const {
  return findChild<QAction*>(ui::CommandObjectName(id), Qt::FindDirectChildrenOnly);
}

bool CMainFrame::TriggerCommand(int id) {
  UpdateCommandStates();
  QAction* action = Command(id);
  if (!action || !action->isEnabled()) return false;
  action->trigger();
  return true;
}

void CMainFrame::SetPaneText(platform::StatusPane pane, const std::string& text) {
  m_statusPanes[static_cast<int>(pane)]->setText(QString::fromStdString(text));
}

QString CMainFrame::PaneText(platform::StatusPane pane) const {
  return m_statusPanes[static_cast<int>(pane)]->text();
}

void CMainFrame::RefreshFromDocument() {
  QString title = QString::fromStdString(m_doc.GetDisplayTitle());
  if (title.isEmpty()) title = QStringLiteral("Untitled");
  setWindowTitle(title + QStringLiteral(" - ") + ProgramTitle());

  RefreshRecentFiles();
  SyncCheckMarks();
  UpdateCommandStates();
}

void CMainFrame::UpdateCommandStates() {
  const bool open = m_doc.m_bProjectOpen != 0;
  const bool resultsSelected = m_doc.ResultsPane().List().GetSelCount() > 0;
  const bool subjectSelected = m_doc.SubjectsPane().List().GetCurSel() >= 0;
  const bool notSubjectsPane = m_doc.ActivePane() != PaneKind::kSubjects;
  const bool idle = open && m_doc.m_nRunState == kRunIdle;
  const bool searchesSelected = m_doc.SearchesPane().List().GetSelCount() > 0;
  for (const auto& [action, rule] : m_enableRules) {
    bool enabled = open;
    switch (rule) {
      case EnableRule::kOpen:
        break;
      case EnableRule::kOpenResultsSelected:
        enabled = open && resultsSelected;
        break;
      case EnableRule::kOpenSubjectSelected:
        enabled = open && subjectSelected;
        break;
      case EnableRule::kOpenNotSubjectsPane:
        enabled = open && notSubjectsPane;
        break;
      case EnableRule::kOpenIdle:
        enabled = idle;
        break;
      case EnableRule::kOpenIdleSubject:
        enabled = idle && subjectSelected;
        break;
      case EnableRule::kOpenIdleSearches:
        enabled = idle && searchesSelected;
        break;
      case EnableRule::kOpenIdleAnySubject:
        enabled = idle && !m_doc.m_subjects.empty();
        break;
      case EnableRule::kSearching:
        enabled = m_doc.m_nRunState == kRunRunning;
        break;
    }
    action->setEnabled(enabled);
  }
}

void CMainFrame::SyncCheckMarks() {
  for (const auto& [action, id] : m_toggles) action->setChecked(m_doc.CheckMark(id));
}

void CMainFrame::DeleteInActivePane() {
  CSubject* subject = SelectedSubject(m_doc);
  switch (m_doc.ActivePane()) {
    case PaneKind::kSubjects:
      if (subject && m_doc.AllowedWhileRunning()) (void)DeleteSubject(m_doc, subject, true);
      break;
    case PaneKind::kSearches:
      if (subject && m_doc.AllowedWhileRunning()) {
        DeleteSelectedSearches(m_doc, *subject);
        m_doc.SubjectSelected();
      }
      break;
    case PaneKind::kResults:
      (void)results::DeleteSelectedResults(m_doc);
      m_doc.RefreshResults();
      break;
  }
}

void CMainFrame::EditInActivePane() {
  switch (m_doc.ActivePane()) {
    case PaneKind::kSubjects:
      break;
    case PaneKind::kSearches:
      if (CSubject* subject = SelectedSubject(m_doc)) {
        if (CSearch* search = SelectedSearch(m_doc, *subject)) EditSearch(m_doc, *search);
      }
      break;
    case PaneKind::kResults:
      results::EditSelectedResult(m_doc);
      break;
  }
}

void CMainFrame::RefreshRecentFiles() {
  const std::vector<std::string> files = RecentFiles();
  for (int slot = 0; slot < ui::kRecentFileSlots; ++slot) {
    QAction* action = m_recentActions[slot];
    if (slot < static_cast<int>(files.size())) {
      const QString path = QString::fromStdString(files[slot]);
      action->setText(QStringLiteral("&%1 %2").arg(slot + 1).arg(EscapeMnemonics(path)));
      action->setData(path);
      action->setEnabled(true);
      action->setVisible(true);
    } else {
      // With no entries one grey "Recent File" line stands in the menu.
      action->setText(QStringLiteral("Recent File"));
      action->setData(QVariant());
      action->setEnabled(false);
      action->setVisible(slot == 0 && files.empty());
    }
  }
}

void CMainFrame::OpenRecentFile(int slot) {
  const QString path = m_recentActions[slot]->data().toString();
  if (path.isEmpty()) return;
  m_doc.OpenProject(path.toStdString());
}

void CMainFrame::ShowAbout() {
  platform::DialogRequest request = ui::AboutRequest();
  platform::CurrentInteraction().RunDialog(request);
}

void CMainFrame::MovePane(int step) {
  if (!m_doc.m_bProjectOpen) return;
  const int current = static_cast<int>(m_activeView);
  ActivateView(static_cast<PaneKind>((current + step + 3) % 3));
}

void CMainFrame::ActivateView(PaneKind kind) {
  m_doc.ActivatePane(kind);
  SetActiveView(kind);
  View(kind)->FocusList();
}

void CMainFrame::SetActiveView(PaneKind kind) {
  m_activeView = kind;
  m_doc.SetActivePane(kind);
  // Every caption is redrawn, so the blue one follows the focus.
  for (CIsView* view : m_views) view->SetActive(view->Kind() == kind);
  UpdateCommandStates();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  const std::string refusal = m_doc.CloseRefusal();
  if (!refusal.empty()) {
    platform::ShowMessage(refusal, "Warning");
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}
