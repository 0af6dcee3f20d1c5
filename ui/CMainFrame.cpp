// The main window.
#include "ui/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <string>
#include <vector>

#include "app/CIsApp.h"
#include "app/CIsDoc.h"
#include "app/CommandIds.h"
#include "app/Commands.h"
#include "app/Help.h"
#include "app/RecentFileList.h"
#include "platform/SettingsFile.h"
#include "resources/StringTable.h"
#include "ui/CIsView.h"
#include "ui/Commands.h"
#include "ui/PanePrinter.h"
#include "ui/ProgramIcon.h"
#include "ui/ToolbarIcons.h"

namespace {

// The program's name in the caption: the first field of the document template string.
QString ProgramTitle() {
  // The template string's fields are parted by line breaks. Without one, find gives npos and
  // substr takes the whole string; an empty first field falls back to "Trawl".
  std::string fields = resources::ResourceString(resources::kIdsDocTemplate);
  std::string first = fields.substr(0, fields.find('\n'));
  return QString::fromStdString(first.empty() ? std::string("Trawl") : first);
}

// A menu text may not show a path's '&' as a mnemonic.
QString EscapeMnemonics(QString text) { return text.replace(QLatin1Char('&'), QLatin1String("&&")); }

// A tool tip: the item's text without its mnemonic and the key it shows ("Open (Ctrl+O)").
QString ToolTipOf(const QAction* action) {
  QString text = action->text();
  QString key;
  // A key written into the text after a tab wins over the action's own shortcut. It is cut off
  // first, so that the test for trailing dots below sees the end of the item's name.
  const qsizetype tab = text.indexOf(QLatin1Char('\t'));
  if (tab >= 0) {
    key = text.mid(tab + 1);
    text = text.left(tab);
  } else if (!action->shortcut().isEmpty()) {
    key = action->shortcut().toString(QKeySequence::NativeText);
  }
  // Removes each '&' that no other '&' follows, which is the mnemonic mark and also the last of a
  // doubled pair: "&Save && Close" becomes "Save & Close". Longer runs still hold pairs, which the
  // next line halves.
  text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  text.replace(QStringLiteral("&&"), QStringLiteral("&"));
  if (text.endsWith(QStringLiteral("..."))) text.chop(3);
  return key.isEmpty() ? text : text + QStringLiteral(" (") + key + QLatin1Char(')');
}

// Writes the direction letter and then each pane's size, as in "H 200 200 400". RestoreWindowState
// reads this form back and uses the sizes only when the letter matches the splitter's direction.
std::string SplitterSizesText(const QSplitter* splitter) {
  std::string text = splitter->orientation() == Qt::Horizontal ? "H" : "V";
  for (int size : splitter->sizes()) text += " " + std::to_string(size);
  return text;
}

}  // namespace

CMainFrame::CMainFrame(CIsDoc& doc, QWidget* parent) : QMainWindow(parent), m_doc(doc) {
  setObjectName(QStringLiteral("CMainFrame"));
  setWindowIcon(ui::ProgramIcon());

  const bool sideBySide = ReadSettingNumber(platform::settings::kVertical) != 0;
  m_splitter = new QSplitter(sideBySide ? Qt::Horizontal : Qt::Vertical, this);
  m_splitter->setObjectName(QStringLiteral("Splitter"));
  m_splitter->setChildrenCollapsible(false);
  // The order matters: a kind's number is its index in m_views and also its place in the splitter,
  // which setStretchFactor relies on.
  for (PaneKind kind : {PaneKind::kSubjects, PaneKind::kSearches, PaneKind::kResults}) {
    auto* view = new CIsView(doc, kind, m_splitter);
    m_views[static_cast<int>(kind)] = view;
    m_splitter->addWidget(view);
    m_splitter->setStretchFactor(static_cast<int>(kind), 1);
    // A caption click runs ActivateView, which also calls ActivatePane on the document and moves
    // the focus. A list that already got the focus only needs SetActiveView.
    connect(view, &CIsView::CaptionClicked, this, &CMainFrame::ActivateView);
    connect(view, &CIsView::ListFocused, this, &CMainFrame::SetActiveView);
    connect(view, &CIsView::CommandRequested, this, &CMainFrame::TriggerCommand);
    connect(view, &CIsView::SelectionStateChanged, this, &CMainFrame::UpdateCommandStates);
  }
  setCentralWidget(m_splitter);
  View(m_activeView)->SetActive(true);

  // The menus come first because CreateMenus makes the actions that CreateToolBar looks up. The
  // tool bar and status bar must both exist before RefreshFromDocument, since SyncCheckMarks asks
  // whether they are hidden.
  CreateMenus();
  CreateToolBar();
  CreateStatusBar();
  RestoreWindowState();

  m_doc.m_onChanged = [this] { RefreshFromDocument(); };
  // The zero timer lets the caller return to the event loop before the command runs. Because the
  // frame is the timer's context, a command still waiting when the frame is destroyed is dropped.
  TheApp().m_postCommand = [this](int command) {
    QTimer::singleShot(0, this, [this, command] { TriggerCommand(command); });
  };
  RefreshFromDocument();
}

CMainFrame::~CMainFrame() {
  // The panes outlive this part of the frame while the window is taken down: they may
  // no longer reach it.
  for (CIsView* view : m_views) disconnect(view, nullptr, this, nullptr);
  // Both callbacks hold this frame's pointer, so they are cleared before the document or the
  // application could call into a destroyed window.
  m_doc.m_onChanged = nullptr;
  TheApp().m_postCommand = nullptr;
  // The help mode's event filter and cursor belong to the whole application and would outlast the
  // window. The status label this call writes to is a child widget and still exists here.
  LeaveHelpMode();
}

QAction* CMainFrame::CreateAction(const CommandInfo& command) {
  // The frame must be the direct parent: Command finds an action by its object name among the
  // frame's direct children only.
  auto* action = new QAction(QString::fromUtf8(command.text), this);
  action->setObjectName(ui::CommandObjectName(command.id));
  if (command.prompt != 0) {
    if (std::optional<std::string> prompt = resources::LoadResourceString(command.prompt))
      action->setStatusTip(QString::fromStdString(*prompt));
  }
  // An empty key string means no shortcut. With several keys all of them work, but the tool tip
  // shows only the first, which is what shortcut() returns.
  if (*command.keys) {
    QList<QKeySequence> keys;
    for (const std::string& key : CommandKeys(command))
      keys << QKeySequence::fromString(QString::fromStdString(key), QKeySequence::PortableText);
    action->setShortcuts(keys);
    // The keys work anywhere in the window, a pane's list included.
    action->setShortcutContext(Qt::WindowShortcut);
  }
  // Must follow setShortcuts, because ToolTipOf reads the key from the action.
  action->setToolTip(ToolTipOf(action));
  action->setCheckable(command.checkable);
  // UpdateCommandStates and SyncCheckMarks get the command id back from this data.
  action->setData(command.id);
  const int id = command.id;
  connect(action, &QAction::triggered, this, [this, id] { RunAction(id); });
  // Adding the action to the window itself keeps its keys working even when no menu or tool bar
  // holds it.
  addAction(action);
  m_actions.push_back(action);
  return action;
}

void CMainFrame::CreateMenus() {
  // All actions are made before the layout is walked, since a command entry only looks its action
  // up. Each id in the layout must therefore be in the command table.
  for (const CommandInfo& command : CommandTable()) CreateAction(command);

  // The stack of menus being filled. Its last element takes the next entry and kEnd returns to the
  // menu around it, so the layout must pair each menu with a kEnd and put separators and commands
  // inside one.
  std::vector<QMenu*> open;
  for (const MenuEntry& entry : MenuLayout()) {
    switch (entry.kind) {
      case MenuEntry::kMenu:
      case MenuEntry::kSubmenu: {
        const QString title = QString::fromUtf8(entry.title);
        // The depth of the stack, not the entry's kind, decides where a menu goes: on the menu bar
        // when nothing is open, else inside the innermost open menu.
        QMenu* menu = open.empty() ? menuBar()->addMenu(title) : open.back()->addMenu(title);
        menu->setObjectName(QString::fromLatin1(entry.objectName));
        // The rules are evaluated before a menu shows, so what it offers is what may run.
        connect(menu, &QMenu::aboutToShow, this, [this] {
          // Goes first because it sets m_recentFiles, which UpdateCommandStates passes on to the
          // enable rules.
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

void CMainFrame::CreateToolBar() {
  m_toolBar = addToolBar(QStringLiteral("Toolbar"));
  m_toolBar->setObjectName(QStringLiteral("toolBar"));
  m_toolBar->setMovable(false);
  m_toolBar->setFloatable(false);
  m_toolBar->toggleViewAction()->setVisible(false);  // View > Toolbar shows and hides it
  // A slot that no command claims becomes a separator: with commands in slots 0, 1 and 3, a
  // separator stands between the second and third buttons. If two commands name one slot, the
  // later in the table gets it.
  for (int slot = 0; slot < kToolbarSlots; ++slot) {
    const CommandInfo* button = nullptr;
    for (const CommandInfo& command : CommandTable())
      if (command.toolbarSlot == slot) button = &command;
    if (!button) {
      m_toolBar->addSeparator();
      continue;
    }
    QAction* action = Command(button->id);
    action->setIcon(ui::ToolbarIcon(button->id));
    // The menus keep to their texts, as they always showed.
    action->setIconVisibleInMenu(false);
    // This is the same action the menu holds, so enabling, checking and triggering stay in step
    // between the two.
    m_toolBar->addAction(action);
    if (QWidget* widget = m_toolBar->widgetForAction(action))
      widget->setObjectName(QStringLiteral("toolButton%1").arg(button->id));
  }
  m_toolBar->setVisible(ReadSettingNumber(platform::settings::kWindowToolbar) != 0);
}

void CMainFrame::RunAction(int id) {
  // The context help command is let through, so that choosing it again reaches its case below and
  // ends the mode.
  if (m_helpMode && id != cmd::kContextHelp) {
    // Help mode: the item chosen opens its page and runs nothing.
    LeaveHelpMode();
    (void)help::OpenHelp(help::ContextOfCommand(id));
    return;
  }
  switch (id) {
    case cmd::kAppExit:
      // Goes through closeEvent, which may refuse, so the window can still be open afterwards.
      close();
      break;
    case cmd::kPreviousPane:
      MovePane(-1, true);
      break;
    case cmd::kNextPane:
      MovePane(1, true);
      break;
    case cmd::kPreviousSplitterPane:
      MovePane(-1, false);
      break;
    case cmd::kNextSplitterPane:
      MovePane(1, false);
      break;
    case cmd::kViewToolbar:
      // isHidden tells whether the bar itself was hidden, whereas isVisible would also be false
      // while the window is not shown. The next line reads it again to store the new state.
      m_toolBar->setVisible(m_toolBar->isHidden());
      WriteSetting(platform::settings::kWindowToolbar, m_toolBar->isHidden() ? "0" : "1");
      break;
    case cmd::kViewStatusBar:
      statusBar()->setVisible(statusBar()->isHidden());
      WriteSetting(platform::settings::kWindowStatusBar, statusBar()->isHidden() ? "0" : "1");
      break;
    case cmd::kFilePrint:
      PrintActivePane();
      break;
    case cmd::kHelp:
      ShowHelpForFocus();
      break;
    case cmd::kContextHelp:
      if (m_helpMode)
        LeaveHelpMode();
      else
        EnterHelpMode();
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
  // The index must match the numbers of platform::StatusPane, by which SetPaneText and PaneText
  // pick the label.
  for (int i = 0; i < 4; ++i) {
    auto* label = new QLabel(bar);
    label->setObjectName(QString::fromLatin1(names[i]));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_statusPanes[i] = label;
    if (i == 0) {
      // The message pane takes the rest of the bar; a menu prompt covers it while shown.
      bar->addWidget(label, 1);
      // A run's progress stands beside the messages, shown only while a run goes on.
      m_progress = new QProgressBar(bar);
      m_progress->setObjectName(QStringLiteral("statusProgress"));
      m_progress->setFormat(QStringLiteral("%v of %m"));
      m_progress->setMaximumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("0000 of 0000")) * 2);
      m_progress->setMaximumHeight(label->fontMetrics().height() + 4);
      m_progress->hide();
      // Permanent widgets stand at the right in the order they are added, so the progress bar
      // comes before the three narrow panes, and a temporary message does not cover it.
      bar->addPermanentWidget(m_progress);
    } else {
      const QString sample = QString::fromStdString(resources::ResourceString(widthIds[i]));
      // The sample text, both sides of the frame and 4 pixels to spare.
      label->setMinimumWidth(label->fontMetrics().horizontalAdvance(sample) + 2 * label->frameWidth() + 4);
      label->setAlignment(Qt::AlignCenter);
      bar->addPermanentWidget(label);
    }
  }
  bar->setVisible(ReadSettingNumber(platform::settings::kWindowStatusBar) != 0);
}

void CMainFrame::ShowProgress(long done, long total) {
  // A total of zero or less ends the display; the reset keeps the old value from showing when the
  // next run starts.
  if (total <= 0) {
    m_progress->hide();
    m_progress->reset();
    return;
  }
  // The bar counts in int: a larger run is shown in proportion.
  const double scale = total > 1000000 ? 1000000.0 / static_cast<double>(total) : 1.0;
  // For example, 1,000,000 of 4,000,000 has a scale of 0.25 and is set as 250,000 in a range up to
  // 1,000,000.
  m_progress->setRange(0, static_cast<int>(static_cast<double>(total) * scale));
  // The value is held to the total because QProgressBar ignores one outside its range.
  m_progress->setValue(static_cast<int>(static_cast<double>(std::min(done, total)) * scale));
  m_progress->show();
}

void CMainFrame::RestoreWindowState() {
  const std::string geometry = ReadSetting(platform::settings::kWindowGeometry);
  const bool restored =
      !geometry.empty() && restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(geometry)));
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!restored && screen) {
    // A first start: most of the screen, in its middle.
    const QRect room = screen->availableGeometry();
    // Multiplying before dividing keeps the integer result exact to the pixel: a room of 1920 by
    // 1080 gives 1536 by 864.
    const QSize size(room.width() * 4 / 5, room.height() * 4 / 5);
    setGeometry(QRect(room.center() - QPoint(size.width() / 2, size.height() / 2), size));
  } else if (!restored) {
    resize(780, 520);
  }

  // The panes' sizes when they were kept in this direction; else the Results pane takes
  // half and the other two a quarter each.
  const QString panes = QString::fromStdString(ReadSetting(platform::settings::kWindowPanes));
  const QStringList parts = panes.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  const QString direction =
      m_splitter->orientation() == Qt::Horizontal ? QStringLiteral("H") : QStringLiteral("V");
  QList<int> sizes;
  // Sizes kept for the other direction are widths where heights are needed, or the reverse, so
  // they are not used.
  if (parts.size() == 4 && parts[0] == direction) {
    for (int i = 1; i < 4; ++i) {
      bool ok = false;
      const int size = parts[i].toInt(&ok);
      // One bad or non-positive number leaves fewer than three sizes, and then the whole set is
      // replaced by the defaults.
      if (ok && size > 0) sizes << size;
    }
  }
  if (sizes.size() != 3) sizes = {1000, 1000, 2000};
  // Only the proportions count: QSplitter fits the sizes to the room it has.
  m_splitter->setSizes(sizes);
}

void CMainFrame::SaveWindowState() const {
  // The geometry is binary, so it is kept as base64 text, which RestoreWindowState decodes.
  WriteSetting(platform::settings::kWindowGeometry, saveGeometry().toBase64().toStdString());
  WriteSetting(platform::settings::kWindowPanes, SplitterSizesText(m_splitter));
}

void CMainFrame::ShowHelpForFocus() {
  // The focus is usually on a widget inside a pane, so the parents are searched for the view. With
  // the focus elsewhere, the active pane's page opens.
  for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
    if (auto* view = qobject_cast<CIsView*>(widget)) {
      (void)help::OpenHelp(help::ContextOfPane(view->Kind()));
      return;
    }
  }
  (void)help::OpenHelp(help::ContextOfPane(m_activeView));
}

void CMainFrame::EnterHelpMode() {
  m_helpMode = true;
  // Override cursors are stacked, so this call needs exactly one restore. RunAction enters the
  // mode only when it is off, and LeaveHelpMode undoes flag, filter and cursor together.
  QApplication::setOverrideCursor(Qt::WhatsThisCursor);
  qApp->installEventFilter(this);
  SetPaneText(platform::StatusPane::kMessage,
              "Click a menu item, a button or a pane for its help; Escape to cancel.");
}

void CMainFrame::LeaveHelpMode() {
  // Lets the destructor and closeEvent call this at any time; an unmatched restore could take away
  // a cursor set by someone else.
  if (!m_helpMode) return;
  m_helpMode = false;
  qApp->removeEventFilter(this);
  QApplication::restoreOverrideCursor();
  SetPaneText(platform::StatusPane::kMessage, "");
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  // The filter sits on the application and so sees the events of objects that are not widgets too;
  // the cast to QWidget below depends on this test.
  if (!m_helpMode || !watched->isWidgetType()) return QMainWindow::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    LeaveHelpMode();
    return true;
  }
  if (event->type() != QEvent::MouseButtonPress) return QMainWindow::eventFilter(watched, event);
  auto* widget = static_cast<QWidget*>(watched);
  // Menus and buttons go on to their command, which opens its page (RunAction).
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (qobject_cast<QMenu*>(w) || qobject_cast<QMenuBar*>(w) || qobject_cast<QToolButton*>(w))
      return QMainWindow::eventFilter(watched, event);
  }
  // A click outside the panes, menus and buttons opens the contents page.
  int context = help::kContents;
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* view = qobject_cast<CIsView*>(w)) {
      context = help::ContextOfPane(view->Kind());
      break;
    }
  }
  LeaveHelpMode();
  (void)help::OpenHelp(context);
  // The press is swallowed, so the click that asks for help does not also select a line or
  // activate a pane.
  return true;
}

QString CMainFrame::PrintHeading() const {
  const QString pane = QString::fromStdString(m_doc.PaneOf(m_activeView).Name());
  const QString title = QString::fromStdString(m_doc.m_szTitle);
  return title.isEmpty() ? pane : pane + QStringLiteral(" - ") + title;
}

QStringList CMainFrame::PrintLinesOfActivePane() const {
  const platform::ListBoxModel& list = m_doc.PaneOf(m_activeView).List();
  QStringList lines;
  const int count = list.GetCount();
  lines.reserve(count);
  for (int i = 0; i < count; ++i) lines << QString::fromStdString(list.GetText(i));
  return lines;
}

void CMainFrame::PrintActivePane() {
  // Without a printer the pages go to a PDF file in the project's data directory.
  const QString heading = PrintHeading();
  QString file = heading;
  // The heading doubles as the file name, where a slash would be read as a directory: "Results -
  // A/B" becomes "Results - A-B.pdf".
  file.replace(QLatin1Char('/'), QLatin1Char('-'));
  const QString dir = QString::fromStdString(m_doc.m_szDataDir);
  (void)ui::PrintWithDialog(
      this, heading, PrintLinesOfActivePane(),
      dir.isEmpty() ? QString() : dir + QLatin1Char('/') + file + QStringLiteral(".pdf"));
}

QAction* CMainFrame::Command(int id) const {
  return findChild<QAction*>(ui::CommandObjectName(id), Qt::FindDirectChildrenOnly);
}

bool CMainFrame::TriggerCommand(int id) {
  // The enabled flags may be out of date, so the rules are evaluated again before the test below.
  // A true result says that the command was triggered, not that it succeeded.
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
  // The count comes from the last RefreshRecentFiles; the list is not read again here.
  state.recentFiles = m_recentFiles;
  for (QAction* action : m_actions) action->setEnabled(IsEnabled(state, action->data().toInt()));
}

void CMainFrame::SyncCheckMarks() {
  // setChecked does not emit triggered, so setting the marks cannot run a command. It also
  // corrects the flip Qt makes by itself when a checkable item is chosen.
  for (QAction* action : m_actions) {
    if (!action->isCheckable()) continue;
    const int id = action->data().toInt();
    if (id == cmd::kViewToolbar)
      action->setChecked(!m_toolBar->isHidden());
    else if (id == cmd::kViewStatusBar)
      action->setChecked(!statusBar()->isHidden());
    else
      action->setChecked(m_doc.CheckMark(id));
  }
}

void CMainFrame::RefreshRecentFiles() {
  const std::vector<std::string> files = RecentFiles();
  m_recentFiles = static_cast<int>(files.size());
  for (int slot = 0; slot < cmd::kRecentFileSlots; ++slot) {
    QAction* action = Command(cmd::kFirstRecentFile + slot);
    if (slot < static_cast<int>(files.size())) {
      const QString path = QString::fromStdString(files[slot]);
      // The path is filled in last, so a "%1" inside it is not taken for a placeholder. Slot 0
      // with "/a/R&D" reads "&1 /a/R&&D".
      action->setText(QStringLiteral("&%1 %2").arg(slot + 1).arg(EscapeMnemonics(path)));
      action->setEnabled(true);
      action->setVisible(true);
    } else {
      // With no entries one grey "Recent File" line stands in the menu.
      action->setText(QStringLiteral("Recent File"));
      action->setEnabled(false);
      // Only the first slot stays visible, and only when the list is empty.
      action->setVisible(slot == 0 && files.empty());
    }
  }
}

void CMainFrame::MovePane(int step, bool flipSelection) {
  if (!m_doc.m_bProjectOpen) return;
  // Adding 3 keeps the left side of % from going negative: a step of -1 from pane 0 gives 2 % 3 =
  // 2, and a step of 1 from pane 2 gives 6 % 3 = 0.
  const auto next = static_cast<PaneKind>((static_cast<int>(m_activeView) + step + 3) % 3);
  if (flipSelection) ActivatePane(m_doc, next);
  SetActiveView(next);
  View(next)->FocusList();
}

void CMainFrame::ActivateView(PaneKind kind) {
  ActivatePane(m_doc, kind);
  SetActiveView(kind);
  View(kind)->FocusList();
}

// FocusList can lead back here through ListFocused with the same kind. That ends at once, because
// this method never moves the focus.
void CMainFrame::SetActiveView(PaneKind kind) {
  m_activeView = kind;
  // The document must know the active pane before UpdateCommandStates derives the command state
  // from it.
  m_doc.SetActivePane(kind);
  // Every caption is redrawn, so the blue one follows the focus.
  for (CIsView* view : m_views) view->SetActive(view->Kind() == kind);
  UpdateCommandStates();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  const std::string refusal = m_doc.CloseRefusal();
  // A non-empty text is the reason the document may not close now. The event is ignored before
  // anything is saved or m_bClosing is set, so the program goes on as it was.
  if (!refusal.empty()) {
    platform::ShowMessage(refusal, "Warning");
    event->ignore();
    return;
  }
  LeaveHelpMode();
  SaveWindowState();
  // A wait of the unattended run that is still going on starts nothing more.
  TheApp().m_bClosing = true;
  QMainWindow::closeEvent(event);
}
