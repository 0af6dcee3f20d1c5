// The main window over a real project on disk: the three panes and what they list and
// select, the caption strips and the pane keys (Left/Right, F6/Shift+F6), the caption, the status bar,
// the File menu's recent files, the layout setting and the close refusals.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <memory>
#include <string>

#include "app/CIsDoc.h"
#include "app/ProjectCommands.h"
#include "platform/Profile.h"
#include "platform/SettingsFile.h"
#include "support/FrameActions.h"
#include "support/ProjectFixture.h"
#include "support/QtTestApp.h"
#include "support/ScriptedInteraction.h"
#include "ui/CIsView.h"
#include "ui/CMainFrame.h"
#include "ui/PaneListView.h"

namespace {

using testsupport::SearchSpec;

using testsupport::App;
using testsupport::ClickRow;
using testsupport::Lines;
using testsupport::Settle;

// Records what the logic asks, as the scripted seam does, and shows the status texts in
// the frame, as the program's own seam does.
class FrameInteraction : public testsupport::ScriptedInteraction {
 public:
  CMainFrame* frame = nullptr;
  void SetStatusText(platform::StatusPane pane, const std::string& text) override {
    ScriptedInteraction::SetStatusText(pane, text);
    if (frame) frame->SetPaneText(pane, text);
  }
};

QList<int> SelectedRows(PaneListView* list) {
  QList<int> rows;
  for (const QModelIndex& index : list->selectionModel()->selectedIndexes()) rows << index.row();
  std::sort(rows.begin(), rows.end());
  return rows;
}

QList<int> AllRows(int count) {
  QList<int> rows;
  for (int row = 0; row < count; ++row) rows << row;
  return rows;
}

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    // The settings file lives for the whole test program: start each test without a
    // layout setting and with an empty recent-file list.
    platform::RemoveProfileKey(SettingsFilePath(), "View", "Vertical");
    platform::RemoveProfileSection(SettingsFilePath(), "Recent File List");
    dir_ = testsupport::MakeTempDir("frame");
    project_ = testsupport::WriteProject(dir_, "FISHING", "Fishing Trip");
    const std::string data = dir_ + "/FISHING.DIR";
    testsupport::WriteSubjectFile(data + "/CARS.TPK", "Cars",
                                  {{1, "Yahoo cars"}, {2, "Alta Vista cars"}, {3, "Excite cars"}});
    testsupport::WriteSubjectFile(data + "/BOATS.TPK", "Boats", {{1, "Lycos boats"}, {2, "Infoseek boats"}});
  }

  // The frame is made after the settings are written: it reads its layout once.
  void MakeFrame() {
    doc_ = std::make_unique<CIsDoc>();
    frame_ = std::make_unique<CMainFrame>(*doc_);
    seam_.frame = frame_.get();
    ASSERT_TRUE(testsupport::ShowActive(frame_.get()));
  }

  void TearDown() override {
    seam_.frame = nullptr;
    frame_.reset();
    doc_.reset();
  }

  PaneListView* List(PaneKind kind) { return frame_->View(kind)->List(); }

  void PressOnFocus(Qt::Key key) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame_.get();
    QTest::keyClick(target, key);
    Settle();
  }

  FrameInteraction seam_;
  std::string dir_;
  std::string project_;
  std::unique_ptr<CIsDoc> doc_;
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(MainFrameTest, OpeningAProjectFillsAndSelectsThePanes) {
  MakeFrame();
  EXPECT_EQ(frame_->windowTitle(), "Untitled - Trawl");
  EXPECT_FALSE(frame_->Command(32793)->isEnabled());
  EXPECT_FALSE(frame_->Command(32794)->isEnabled());

  ASSERT_EQ(OpenProject(*doc_, project_), 1);
  Settle();
  EXPECT_EQ(frame_->windowTitle(), "Fishing Trip - Trawl");
  EXPECT_TRUE(frame_->Command(32793)->isEnabled());
  EXPECT_TRUE(frame_->Command(32794)->isEnabled());

  EXPECT_EQ(Lines(List(PaneKind::kSubjects)), QStringList({"Boats", "Cars"}));
  EXPECT_EQ(SelectedRows(List(PaneKind::kSubjects)), QList<int>({0}));
  EXPECT_EQ(Lines(List(PaneKind::kSearches)), QStringList({"Infoseek boats", "Lycos boats"}));
  EXPECT_EQ(SelectedRows(List(PaneKind::kSearches)), AllRows(2));
  EXPECT_EQ(frame_->PaneText(platform::StatusPane::kCount), "0");

  // The user picks the other subject: its searches are listed, all of them selected.
  ClickRow(List(PaneKind::kSubjects), 1);
  EXPECT_EQ(SelectedRows(List(PaneKind::kSubjects)), QList<int>({1}));
  EXPECT_EQ(Lines(List(PaneKind::kSearches)), QStringList({"Alta Vista cars", "Excite cars", "Yahoo cars"}));
  EXPECT_EQ(SelectedRows(List(PaneKind::kSearches)), AllRows(3));

  // A click in the empty room below the lines leaves the selection as it was.
  PaneListView* subjects = List(PaneKind::kSubjects);
  QTest::mouseClick(subjects->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(10, subjects->viewport()->height() - 5));
  Settle();
  EXPECT_EQ(SelectedRows(subjects), QList<int>({1}));
  EXPECT_EQ(Lines(List(PaneKind::kSearches)).size(), 3);

  // Ctrl+click on the one selected subject keeps it selected, searches and all.
  QTest::mouseClick(subjects->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    subjects->visualRect(subjects->model()->index(1, 0)).center());
  Settle();
  EXPECT_EQ(SelectedRows(subjects), QList<int>({1}));
  EXPECT_EQ(doc_->SubjectsPane().List().GetCurSel(), 1);
  EXPECT_EQ(Lines(List(PaneKind::kSearches)).size(), 3);
  EXPECT_TRUE(seam_.messages.empty());
}

TEST_F(MainFrameTest, CaptionsAndPaneKeysFollowTheActivePane) {
  MakeFrame();
  ASSERT_EQ(OpenProject(*doc_, project_), 1);
  Settle();
  auto colours = [&] {
    QList<QColor> result;
    for (PaneKind kind : {PaneKind::kSubjects, PaneKind::kSearches, PaneKind::kResults})
      result << frame_->View(kind)->CaptionColour();
    return result;
  };
  const QColor blue(0, 0, 255), black(0, 0, 0);
  EXPECT_EQ(colours(), QList<QColor>({blue, black, black}));

  // Right from the Subjects list: the Searches pane becomes active and its selection
  // flips (all lines were selected, now none are).
  List(PaneKind::kSubjects)->setFocus();
  QApplication::processEvents();
  PressOnFocus(Qt::Key_Right);
  EXPECT_EQ(frame_->ActiveView(), PaneKind::kSearches);
  EXPECT_EQ(colours(), QList<QColor>({black, blue, black}));
  EXPECT_TRUE(SelectedRows(List(PaneKind::kSearches)).isEmpty());
  EXPECT_FALSE(doc_->SearchesPane().SelectAllToggle());
  EXPECT_EQ(QApplication::focusWidget(), List(PaneKind::kSearches));

  PressOnFocus(Qt::Key_Right);
  EXPECT_EQ(frame_->ActiveView(), PaneKind::kResults);
  PressOnFocus(Qt::Key_Right);  // round to the first pane
  EXPECT_EQ(frame_->ActiveView(), PaneKind::kSubjects);
  PressOnFocus(Qt::Key_Left);  // and back round to the last
  EXPECT_EQ(frame_->ActiveView(), PaneKind::kResults);
  EXPECT_EQ(colours(), QList<QColor>({black, black, blue}));

  // A click on the Searches caption flips its selection back: every line selected.
  QTest::mouseClick(frame_->View(PaneKind::kSearches), Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
  Settle();
  EXPECT_EQ(frame_->ActiveView(), PaneKind::kSearches);
  EXPECT_EQ(SelectedRows(List(PaneKind::kSearches)), AllRows(2));
  EXPECT_TRUE(doc_->SearchesPane().SelectAllToggle());
  EXPECT_EQ(colours(), QList<QColor>({black, blue, black}));

  // Focus moved into a list by a click makes that pane the blue one, and the active one
  // for the commands, without flipping any selection.
  ClickRow(List(PaneKind::kSubjects), 0);
  EXPECT_EQ(frame_->ActiveView(), PaneKind::kSubjects);
  EXPECT_EQ(doc_->ActivePane(), PaneKind::kSubjects);
  EXPECT_EQ(colours(), QList<QColor>({blue, black, black}));
  EXPECT_TRUE(doc_->SearchesPane().SelectAllToggle());

  // F6 and Shift+F6 move between the panes too, but leave their selections alone.
  const QList<int> searchesSelected = SelectedRows(List(PaneKind::kSearches));
  ASSERT_EQ(searchesSelected, AllRows(2));
  PressOnFocus(Qt::Key_F6);
  EXPECT_EQ(frame_->ActiveView(), PaneKind::kSearches);
  EXPECT_EQ(doc_->ActivePane(), PaneKind::kSearches);
  EXPECT_EQ(QApplication::focusWidget(), List(PaneKind::kSearches));
  EXPECT_EQ(SelectedRows(List(PaneKind::kSearches)), searchesSelected);
  EXPECT_TRUE(doc_->SearchesPane().SelectAllToggle());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
  Settle();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);  // round to the last
  Settle();
  EXPECT_EQ(frame_->ActiveView(), PaneKind::kResults);
  EXPECT_EQ(colours(), QList<QColor>({black, black, blue}));
  EXPECT_EQ(SelectedRows(List(PaneKind::kSearches)), searchesSelected);
  EXPECT_TRUE(doc_->ResultsPane().SelectAllToggle());
}

TEST_F(MainFrameTest, SelectingAResultShowsItsOtherTextInTheMessagePane) {
  MakeFrame();
  ASSERT_EQ(OpenProject(*doc_, project_), 1);
  Settle();
  Pane& results = doc_->ResultsPane();
  results.AddLine("Used boats", "7", "http://boats.example/used");
  results.AddLine("New boats", "9", "http://boats.example/new");

  ClickRow(List(PaneKind::kResults), 1);  // "Used boats", after sorting
  EXPECT_EQ(frame_->PaneText(platform::StatusPane::kMessage), "http://boats.example/used");
  ClickRow(List(PaneKind::kResults), 0, Qt::RightButton);  // a right click selects as well
  EXPECT_EQ(SelectedRows(List(PaneKind::kResults)), QList<int>({0}));
  EXPECT_EQ(frame_->PaneText(platform::StatusPane::kMessage), "http://boats.example/new");
}

TEST_F(MainFrameTest, MenuPromptsAndTheAboutBox) {
  MakeFrame();
  // Hovering a menu item shows its prompt in the message pane.
  frame_->Command(57601)->showStatusText(frame_.get());
  EXPECT_EQ(frame_->statusBar()->currentMessage(), "Open an existing document");
  frame_->Command(57664)->showStatusText(frame_.get());
  EXPECT_EQ(frame_->statusBar()->currentMessage(),
            "Display program information, version number and copyright");

  ASSERT_TRUE(frame_->TriggerCommand(57664));
  ASSERT_EQ(seam_.dialogs.size(), 1u);
  EXPECT_EQ(seam_.dialogs[0].name, "ABOUTBOX");
  EXPECT_EQ(seam_.dialogs[0].values["100"], "Trawl Jr. 16");
  EXPECT_EQ(seam_.dialogs[0].values["101"], "Version 1.1");
}

TEST_F(MainFrameTest, RecentFilesOpenTheirProject) {
  MakeFrame();
  QAction* first = frame_->Command(57616);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->isEnabled());
  EXPECT_EQ(first->text(), "Recent File");

  ASSERT_EQ(OpenProject(*doc_, project_), 1);
  Settle();
  const std::string other = testsupport::WriteProject(dir_, "EMPTY", "Nothing Yet");
  ASSERT_EQ(OpenProject(*doc_, other), 1);
  EXPECT_EQ(frame_->windowTitle(), "Nothing Yet - Trawl");
  EXPECT_TRUE(List(PaneKind::kSubjects)->model()->rowCount() == 0);
  EXPECT_EQ(frame_->Command(57616)->text(), QString::fromStdString("&1 " + other));
  EXPECT_EQ(frame_->Command(57617)->text(), QString::fromStdString("&2 " + project_));

  ASSERT_TRUE(frame_->TriggerCommand(57617));
  EXPECT_EQ(doc_->GetPathName(), project_);
  EXPECT_EQ(frame_->windowTitle(), "Fishing Trip - Trawl");
  EXPECT_EQ(Lines(List(PaneKind::kSubjects)), QStringList({"Boats", "Cars"}));
  EXPECT_EQ(frame_->Command(57616)->text(), QString::fromStdString("&1 " + project_));
}

TEST_F(MainFrameTest, CloseIsRefusedWhileSearching) {
  MakeFrame();
  ASSERT_EQ(OpenProject(*doc_, project_), 1);
  Settle();
  doc_->m_nRunState = kRunRunning;
  ASSERT_TRUE(frame_->TriggerCommand(57665));  // File Exit
  EXPECT_TRUE(frame_->isVisible());
  ASSERT_EQ(seam_.MessageLines().size(), 1u);
  EXPECT_EQ(seam_.MessageLines()[0], "[Warning] Still searching.  Please stop search before closing.");

  doc_->m_nRunState = kRunIdle;
  ASSERT_TRUE(frame_->TriggerCommand(57665));
  EXPECT_FALSE(frame_->isVisible());
  EXPECT_EQ(seam_.messages.size(), 1u);
}

struct LayoutCase {
  const char* vertical;  // View/Vertical in the settings file; nullptr: not written
  Qt::Orientation orientation;
};

class MainFrameLayoutTest : public MainFrameTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(MainFrameLayoutTest, PanesStandAsTheSettingSays) {
  if (GetParam().vertical) WriteSettingText("View", "Vertical", GetParam().vertical);
  MakeFrame();
  QSplitter* splitter = frame_->PaneSplitter();
  EXPECT_EQ(splitter->orientation(), GetParam().orientation);
  ASSERT_EQ(splitter->count(), 3);
  EXPECT_EQ(splitter->widget(0)->objectName(), "Subjects");
  EXPECT_EQ(splitter->widget(1)->objectName(), "Searches");
  EXPECT_EQ(splitter->widget(2)->objectName(), "Results");
  // At a first start the Results pane has the largest share, the other two alike.
  const QList<int> sizes = splitter->sizes();
  EXPECT_NEAR(sizes[0], sizes[1], 3);
  EXPECT_GT(sizes[2], sizes[0] + sizes[0] / 2);
  // The list sits below the 20-pixel caption strip.
  EXPECT_EQ(List(PaneKind::kSubjects)->geometry().top(), CIsView::kCaptionHeight);
}

INSTANTIATE_TEST_SUITE_P(Settings, MainFrameLayoutTest,
                         ::testing::Values(LayoutCase{nullptr, Qt::Horizontal},
                                           LayoutCase{"1", Qt::Horizontal}, LayoutCase{"0", Qt::Vertical}),
                         [](const auto& info) {
                           const char* v = info.param.vertical;
                           return std::string(!v ? "NotSet" : *v == '0' ? "Stacked" : "SideBySide");
                         });

}  // namespace
