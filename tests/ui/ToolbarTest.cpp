// The toolbar and the window as a user meets it: the 23 places with their commands, icons,
// tool tips and enable rules (at once when a run starts and ends), the bar toggles, the
// pane keys F6 and Shift+F6, the keys that run nothing, the window's place kept between
// starts, the widest line's scroll range and the run's progress bar.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QProgressBar>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <string>

#include "app/CIsDoc.h"
#include "app/CommandIds.h"
#include "app/ProjectCommands.h"
#include "app/SearchCommands.h"
#include "platform/Profile.h"
#include "platform/SettingsFile.h"
#include "support/ProjectFixture.h"
#include "support/QtTestApp.h"
#include "support/ScriptedInteraction.h"
#include "ui/CIsView.h"
#include "ui/CMainFrame.h"
#include "ui/PaneLineWidth.h"
#include "ui/PaneListView.h"

namespace {

// Builds a real main window over a temporary project and checks what its widgets show after
// commands, key presses and direct calls. SetUp only prepares the settings and the project files;
// a test calls MakeFrame itself and opens the project when it needs one. That lets one test look
// at the window with no project, and another close its window and start a second, with the
// settings file as the link between the two. The window is built on the document, so the document
// is made first and destroyed last.
class ToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::App();
    // Settings outlive a window, so a section left by an earlier test would otherwise decide how
    // this one starts.
    platform::RemoveProfileSection(SettingsFilePath(), "Window");
    dir = testsupport::MakeTempDir("toolbar");
    project = testsupport::WriteProject(dir, "BAR", "Bar");
    testsupport::WriteSubjectFile(dir + "/BAR.DIR/CARS.TPK", "Cars", {{1, "Web cars"}, {2, "News cars"}});
  }
  void MakeFrame() {
    doc = std::make_unique<CIsDoc>();
    frame = std::make_unique<CMainFrame>(*doc);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    // The key tests send to QApplication::focusWidget(), which is null while no window of the
    // program is active.
    QApplication::setActiveWindow(frame.get());
  }
  void TearDown() override {
    frame.reset();
    doc.reset();
  }
  testsupport::ScriptedInteraction ui;
  std::string dir, project;
  std::unique_ptr<CIsDoc> doc;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(ToolbarTest, TwentyThreePlacesEachItsCommandIconTipAndRule) {
  MakeFrame();
  const struct {
    int id;  // 0: a gap
    const char* tip;
  } places[] = {
      {57600, "New"},
      {57601, "Open (Ctrl+O)"},
      {0, ""},
      {57634, "Copy (Ctrl+C)"},
      {0, ""},
      {4512, "Insert (Insert)"},
      {4508, "Delete (Delete)"},
      {4514, "Edit (Ctrl+E)"},
      {0, ""},
      {4006, "All Subjects (Go) (Ctrl+Shift+S)"},
      {32790, "Stop Search (Ctrl+T)"},
      {0, ""},
      {4516, "Monitored (Ctrl+W)"},
      {4515, "Rejected (Ctrl+R)"},
      {4524, "Viewed (Ctrl+G)"},
      {0, ""},
      {4510, "All"},
      {0, ""},
      {32770, "Launch (Ctrl+L)"},
      {32771, "Ashgrove Home"},
      {0, ""},
      {57664, "About Trawl"},
      {57668, "What's This? (Shift+F1)"},
  };
  const QList<QAction*> actions = frame->ToolBar()->actions();
  ASSERT_EQ(actions.size(), 23);
  for (int i = 0; i < 23; ++i) {
    SCOPED_TRACE(i);
    QAction* action = actions[i];
    if (places[i].id == 0) {
      EXPECT_TRUE(action->isSeparator());
      continue;
    }
    EXPECT_EQ(action, frame->Command(places[i].id));
    EXPECT_FALSE(action->icon().pixmap(24, 24).isNull());
    EXPECT_EQ(action->toolTip(), places[i].tip);
    auto* button = qobject_cast<QToolButton*>(frame->ToolBar()->widgetForAction(action));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->isEnabled(), action->isEnabled());
  }

  // The buttons follow the rules: no project, a project, a run and its end.
  EXPECT_FALSE(frame->Command(4006)->isEnabled());
  ASSERT_EQ(OpenProject(*doc, project), 1);
  QApplication::processEvents();
  EXPECT_TRUE(frame->Command(4006)->isEnabled());
  EXPECT_FALSE(frame->Command(32790)->isEnabled());
  EXPECT_FALSE(frame->Command(57634)->isEnabled());  // no result selected
  BeginRun(*doc);
  EXPECT_FALSE(frame->Command(4006)->isEnabled());
  EXPECT_TRUE(frame->ToolBar()->widgetForAction(frame->Command(32790))->isEnabled());
  FinishRun(*doc);
  EXPECT_FALSE(frame->ToolBar()->widgetForAction(frame->Command(32790))->isEnabled());
  EXPECT_TRUE(frame->Command(4006)->isEnabled());
}

TEST_F(ToolbarTest, BarsTogglePaneKeysAndKeysThatRunNothing) {
  MakeFrame();
  ASSERT_EQ(OpenProject(*doc, project), 1);
  QApplication::processEvents();
  for (int id : {cmd::kViewToolbar, cmd::kViewStatusBar}) {
    SCOPED_TRACE(id);
    QWidget* bar = id == cmd::kViewToolbar ? static_cast<QWidget*>(frame->ToolBar()) : frame->statusBar();
    EXPECT_TRUE(frame->Command(id)->isChecked());
    ASSERT_TRUE(frame->TriggerCommand(id));
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(frame->Command(id)->isChecked());
    ASSERT_TRUE(frame->TriggerCommand(id));
    EXPECT_FALSE(bar->isHidden());
    EXPECT_TRUE(frame->Command(id)->isChecked());
  }

  // F6 and Shift+F6 move between the panes as Right and Left do.
  frame->ActivateView(PaneKind::kSubjects);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
  EXPECT_EQ(frame->ActiveView(), PaneKind::kSearches);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
  EXPECT_EQ(frame->ActiveView(), PaneKind::kResults);

  // Paste, cut and undo are the window's keys: they run nothing and leave the list alone.
  frame->ActivateView(PaneKind::kSearches);
  PaneListView* list = frame->View(PaneKind::kSearches)->List();
  const int selected = doc->SearchesPane().List().GetSelCount();
  for (auto [key, modifiers] : {std::pair{Qt::Key_V, Qt::ControlModifier},
                                {Qt::Key_Insert, Qt::ShiftModifier},
                                {Qt::Key_X, Qt::ControlModifier},
                                {Qt::Key_Delete, Qt::ShiftModifier},
                                {Qt::Key_Z, Qt::ControlModifier},
                                {Qt::Key_Backspace, Qt::AltModifier}}) {
    QTest::keyClick(list, key, modifiers);
    QApplication::processEvents();
  }
  EXPECT_EQ(doc->SearchesPane().List().GetSelCount(), selected);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(ToolbarTest, TheWindowComesBackAsItWasLeft) {
  MakeFrame();
  // A first start: most of the screen, the Results pane the largest.
  const QList<int> first = frame->PaneSplitter()->sizes();
  EXPECT_GT(first[2], first[0]);
  frame->setGeometry(40, 50, 700, 450);
  frame->PaneSplitter()->setSizes({150, 250, 300});
  QApplication::processEvents();
  // Read back rather than compared with 150, 250 and 300: these add up to the full 700, and the
  // splitter fits them to the room left beside its handles.
  const QList<int> sizes = frame->PaneSplitter()->sizes();
  frame->TriggerCommand(cmd::kViewToolbar);  // hidden
  frame->close();
  // Destroys window and document, so the next MakeFrame has just the stored settings to go by. The
  // framework calls TearDown again at the end, where resetting an empty pointer does nothing.
  TearDown();

  MakeFrame();
  EXPECT_EQ(frame->size(), QSize(700, 450));
  EXPECT_EQ(frame->PaneSplitter()->sizes(), sizes);
  EXPECT_TRUE(frame->ToolBar()->isHidden());
  // Shows the toolbar again before closing, so the hidden state is not what this window leaves
  // behind.
  frame->TriggerCommand(cmd::kViewToolbar);
  // Panes kept side by side are not forced on a stacked layout.
  frame->close();
  TearDown();
  // Written while no window exists, so the next one is built with the stacked layout.
  WriteSettingText("View", "Vertical", "0");
  MakeFrame();
  const QList<int> stacked = frame->PaneSplitter()->sizes();
  EXPECT_GT(stacked[2], stacked[0]);
  // SetUp clears the Window section but not View, so the value is put back by hand for the tests
  // that follow.
  WriteSettingText("View", "Vertical", "1");
}

TEST_F(ToolbarTest, AWideLineGetsAScrollBarAndARunShowsItsProgress) {
  MakeFrame();
  ASSERT_EQ(OpenProject(*doc, project), 1);
  frame->resize(700, 450);
  QApplication::processEvents();
  PaneListView* list = frame->View(PaneKind::kSearches)->List();
  auto* width = dynamic_cast<ui::PaneLineWidth*>(list->itemDelegate());
  ASSERT_NE(width, nullptr);
  width->Measure();
  QApplication::processEvents();
  EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
  doc->SearchesPane().List().AddString(std::string(400, 'W'));
  width->Measure();
  list->doItemsLayout();
  QApplication::processEvents();
  EXPECT_GT(width->Widest(), list->viewport()->width());
  EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);

  QProgressBar* progress = frame->ProgressBar();
  EXPECT_TRUE(progress->isHidden());
  frame->ShowProgress(3, 7);
  EXPECT_FALSE(progress->isHidden());
  EXPECT_EQ(progress->value(), 3);
  EXPECT_EQ(progress->maximum(), 7);
  EXPECT_EQ(progress->text(), "3 of 7");
  frame->ShowProgress(0, 0);
  EXPECT_TRUE(progress->isHidden());
}

}  // namespace
