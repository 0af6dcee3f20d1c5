// The main window.
#include "ui/CMainFrame.h"

#include <string>
#include <vector>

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

#include "app/CIsApp.h"
#include "app/CIsDoc.h"
#include "app/RecentFileList.h"
#include "app/SettingsFile.h"
#include "resources/StringTable.h"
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

void CMainFrame::CreateMenus() {
  m_fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
  m_fileMenu->setObjectName(QStringLiteral("menuFile"));

  QAction* newProject = AddCommand(ui::kCmdFileNew, QStringLiteral("&New"));
  connect(newProject, &QAction::triggered, this, [this] { m_doc.NewProject(); });
  m_fileMenu->addAction(newProject);

  QAction* open = AddCommand(ui::kCmdFileOpen, QStringLiteral("&Open...\tCtrl+O"));
  open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  connect(open, &QAction::triggered, this, [this] { m_doc.OpenProjectCommand(); });
  m_fileMenu->addAction(open);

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
  QAction* next = AddCommand(ui::kCmdNextPane, QStringLiteral("Next Pane"));
  next->setShortcut(QKeySequence(Qt::Key_Right));
  next->setShortcutContext(Qt::WindowShortcut);
  connect(next, &QAction::triggered, this, [this] { MovePane(1); });
  addAction(next);
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("statusBar"));
  const char* names[4] = {"statusMessage", "statusInclude", "statusExclude", "statusCount"};
  const int widthIds[4] = {0, resources::kIdsIncludeWidth, resources::kIdsExcludeWidth, resources::kIdsCountWidth};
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

  const bool open = m_doc.m_bProjectOpen != 0;
  Command(ui::kCmdPreviousPane)->setEnabled(open);
  Command(ui::kCmdNextPane)->setEnabled(open);
  RefreshRecentFiles();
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
