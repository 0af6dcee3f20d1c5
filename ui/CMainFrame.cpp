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
#include "app/CommandIds.h"
#include "app/RecentFileList.h"
#include "platform/SettingsFile.h"
#include "resources/StringTable.h"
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

  const bool sideBySide = ReadSettingNumber(platform::settings::kVertical) != 0;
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

QAction* CMainFrame::CreateAction(const CommandInfo& command) {
  auto* action = new QAction(QString::fromUtf8(command.text), this);
  action->setObjectName(ui::CommandObjectName(command.id));
  if (command.prompt != 0) {
    if (std::optional<std::string> prompt = resources::LoadResourceString(command.prompt))
      action->setStatusTip(QString::fromStdString(*prompt));
  }
  if (*command.keys) {
    action->setShortcut(
        QKeySequence::fromString(QString::fromLatin1(command.keys), QKeySequence::PortableText));
    // The keys work anywhere in the window, a pane's list included.
    action->setShortcutContext(Qt::WindowShortcut);
  }
  action->setCheckable(command.checkable);
  action->setData(command.id);
  const int id = command.id;
  connect(action, &QAction::triggered, this, [this, id] { RunAction(id); });
  addAction(action);
  m_actions.push_back(action);
  return action;
}

void CMainFrame::CreateMenus() {
  for (const CommandInfo& command : CommandTable()) CreateAction(command);

  std::vector<QMenu*> open;
  for (const MenuEntry& entry : MenuLayout()) {
    switch (entry.kind) {
      case MenuEntry::kMenu:
      case MenuEntry::kSubmenu: {
        const QString title = QString::fromUtf8(entry.title);
        QMenu* menu = open.empty() ? menuBar()->addMenu(title) : open.back()->addMenu(title);
        menu->setObjectName(QString::fromLatin1(entry.objectName));
        // The rules are evaluated before a menu shows, so what it offers is what may run.
        connect(menu, &QMenu::aboutToShow, this, [this] {
          RefreshRecentFiles();
          SyncCheckMarks();
          UpdateCommandStates();
        });
        open.push_back(menu);
        break;
      }
      case MenuEntry::kEnd:
        open.pop_back();
        break;
      case MenuEntry::kSeparator:
        open.back()->addSeparator();
        break;
      case MenuEntry::kCommand:
        open.back()->addAction(Command(entry.command));
        break;
    }
  }
}

void CMainFrame::RunAction(int id) {
  switch (id) {
    case cmd::kAppExit:
      close();
      break;
    case cmd::kPreviousPane:
      MovePane(-1);
      break;
    case cmd::kNextPane:
      MovePane(1);
      break;
    default:
      (void)RunCommand(m_doc, id);
      break;
  }
  // A command may flip partner toggles, change what is selected or close the project.
  SyncCheckMarks();
  UpdateCommandStates();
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
  CommandState state = CommandStateOf(m_doc);
  state.recentFiles = m_recentFiles;
  for (QAction* action : m_actions) action->setEnabled(IsEnabled(state, action->data().toInt()));
}

void CMainFrame::SyncCheckMarks() {
  for (QAction* action : m_actions)
    if (action->isCheckable()) action->setChecked(m_doc.CheckMark(action->data().toInt()));
}

void CMainFrame::RefreshRecentFiles() {
  const std::vector<std::string> files = RecentFiles();
  m_recentFiles = static_cast<int>(files.size());
  for (int slot = 0; slot < cmd::kRecentFileSlots; ++slot) {
    QAction* action = Command(cmd::kFirstRecentFile + slot);
    if (slot < static_cast<int>(files.size())) {
      const QString path = QString::fromStdString(files[slot]);
      action->setText(QStringLiteral("&%1 %2").arg(slot + 1).arg(EscapeMnemonics(path)));
      action->setEnabled(true);
      action->setVisible(true);
    } else {
      // With no entries one grey "Recent File" line stands in the menu.
      action->setText(QStringLiteral("Recent File"));
      action->setEnabled(false);
      action->setVisible(slot == 0 && files.empty());
    }
  }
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
  // A wait of the unattended run that is still going on starts nothing more.
  TheApp().m_bClosing = true;
  QMainWindow::closeEvent(event);
}
