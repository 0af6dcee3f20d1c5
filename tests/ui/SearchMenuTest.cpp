// The Search menu through the window: which run commands are offered before, during and
// after a run, Stop Search in the middle of one, and File > Import.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/CIsDoc.h"
#include "app/Commands.h"
#include "app/ProjectCommands.h"
#include "results/Recording.h"
#include "results/ResultRecord.h"
#include "support/DemoService.h"
#include "support/FrameActions.h"
#include "support/HttpServers.h"
#include "support/ProjectFixture.h"
#include "support/QtTestApp.h"
#include "support/ScriptedInteraction.h"
#include "ui/CIsView.h"
#include "ui/CMainFrame.h"
#include "ui/PaneListView.h"

namespace {

using testsupport::LoopbackServer;

constexpr int kRunCommands[] = {4001, 4007, 4006, 4008, 32790, 5001};

class SearchMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::App();
    dir_ = testsupport::MakeTempDir("searchmenu");
    project_ = testsupport::WriteProject(dir_, "FISHING", "Fishing Trip");
  }
  void TearDown() override {
    frame_.reset();
    doc_.reset();
  }
  void Open(uint16_t port) {
    const std::string site = "127.0.0.1:" + std::to_string(port);
    testsupport::WriteFile(dir_ + "/FISHING.DIR/BOATS.TPK",
                           "[Header]\r\nTitle=Boats\r\n"
                           "[1]\r\nTitle=Lycos boats\r\nServer=" +
                               site +
                               "\r\nType=GET\r\nURL=/a\r\n"
                               "[2]\r\nTitle=Infoseek boats\r\nServer=" +
                               site + "\r\nType=GET\r\nURL=/b\r\n");
    OpenInFrame();
  }
  // A window over the project as the subject files now stand.
  void OpenInFrame() {
    doc_ = std::make_unique<CIsDoc>();
    frame_ = std::make_unique<CMainFrame>(*doc_);
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    ASSERT_EQ(OpenProject(*doc_, project_), 1);
    QApplication::processEvents();
  }
  std::vector<bool> Enabled() {
    std::vector<bool> states;
    for (int id : kRunCommands) states.push_back(frame_->Command(id)->isEnabled());
    return states;
  }

  testsupport::ScriptedInteraction seam_;
  std::string dir_;
  std::string project_;
  std::unique_ptr<CIsDoc> doc_;
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(SearchMenuTest, OnlyStopIsOfferedWhileARunIsGoing) {
  const std::string page = LoopbackServer::HttpResponse("<A HREF=\"http://boats.example/\">Boats</A>");
  LoopbackServer server(LoopbackServer::Script{LoopbackServer::Mode::kSendThenStall, page});
  Open(server.Port());
  const std::vector<bool> idle = {true, true, true, true, false, true};
  EXPECT_EQ(Enabled(), idle);

  std::vector<bool> during;
  seam_.onDispatch = [&] {
    if (doc_->m_nRunState != kRunRunning || !during.empty()) return;
    during = Enabled();
    // Ctrl+T, as the user would stop it.
    QTest::keyClick(frame_.get(), Qt::Key_T, Qt::ControlModifier);
  };
  QTest::keyClick(frame_.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  // Import works during a run too (it does not look at the run state).
  EXPECT_EQ(during, (std::vector<bool>{false, false, false, false, true, true}));
  EXPECT_EQ(doc_->m_nRunState, kRunIdle);
  // Stopped during the first search: the second never asked.
  EXPECT_TRUE(server.WaitForConnections(1));
  for (const std::string& request : server.Requests()) EXPECT_EQ(request.find("GET /b "), std::string::npos);
  EXPECT_EQ(Enabled(), idle);
  EXPECT_EQ(seam_.status[platform::StatusPane::kMessage], "Search Completed");
  // The notification says the run was stopped.
  EXPECT_EQ(seam_.MessageLines(),
            std::vector<std::string>{"[Notification] Search stopped.  Results written to\n" + dir_ +
                                     "/FISHING.DIR/CURRENT.HTM\nView the file?"});

  // No searches selected: Selected Searches is not offered; no subject: none that needs one.
  doc_->SearchesPane().List().SetSel(false, -1);
  frame_->TriggerCommand(0);  // no such command: only evaluates the rules
  EXPECT_FALSE(frame_->Command(4007)->isEnabled());
  doc_->SubjectsPane().List().SetCurSel(-1);
  frame_->TriggerCommand(0);
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, true, true, false, false}));
}

// A run with a failed search ends with the failures in the status bar, and asks its
// completion question over the Results pane filled with what it found.
TEST_F(SearchMenuTest, TheRunEndsWithItsFailuresAndAsksOverItsResults) {
  LoopbackServer server(
      LoopbackServer::Respond(LoopbackServer::HttpResponse("<A HREF=\"http://boats.example/\">Boats</A>")));
  testsupport::WriteFile(dir_ + "/FISHING.DIR/BOATS.TPK",
                         "[Header]\r\nTitle=Boats\r\n"
                         "[1]\r\nTitle=Lycos boats\r\nServer=127.0.0.1:" +
                             std::to_string(server.Port()) +
                             "\r\nType=GET\r\nURL=/a\r\n"
                             "[2]\r\nTitle=Infoseek boats\r\nServer=127.0.0.1:" +
                             std::to_string(testsupport::FreeLoopbackPort()) + "\r\nType=GET\r\nURL=/b\r\n");
  OpenInFrame();
  if (HasFatalFailure()) return;
  PaneListView* results = frame_->View(PaneKind::kResults)->List();
  ASSERT_EQ(results->model()->rowCount(), 0);
  QStringList shownAtQuestion;
  seam_.onMessage = [&](const platform::MessageRequest& request) {
    if (request.caption != "Notification") return;
    // A box lets the window's events run while it waits.
    QApplication::processEvents();
    shownAtQuestion += testsupport::Lines(results);
  };

  ASSERT_TRUE(frame_->TriggerCommand(4001));
  EXPECT_EQ(shownAtQuestion, QStringList{"Boats"});
  EXPECT_EQ(seam_.status[platform::StatusPane::kMessage], "Search Completed - 1 of 2 searches failed");
  ASSERT_EQ(seam_.messages.size(), 1u);
  EXPECT_EQ(seam_.messages[0].text.rfind("Search complete.  Results written to\n", 0), 0u);
}

// A running search walks the subjects and searches between window messages: they are not
// deleted, nor the project closed, under it.
TEST_F(SearchMenuTest, NothingTheRunWalksIsTakenAwayWhileItRuns) {
  Open(testsupport::FreeLoopbackPort());
  doc_->m_nRunState = kRunRunning;
  const std::string refusal = "[Warning] Still searching.  Please stop search first.";
  ActivatePane(*doc_, PaneKind::kSubjects);
  ASSERT_TRUE(frame_->TriggerCommand(4508));
  ActivatePane(*doc_, PaneKind::kSearches);
  ASSERT_TRUE(frame_->TriggerCommand(4508));
  EXPECT_EQ(OpenProject(*doc_, project_), 0);
  // File New and Open refuse before they ask for a file.
  ASSERT_TRUE(frame_->TriggerCommand(57600));
  ASSERT_TRUE(frame_->TriggerCommand(57601));
  EXPECT_TRUE(seam_.fileDialogs.empty());
  EXPECT_EQ(seam_.MessageLines(), std::vector<std::string>(5, refusal));
  ASSERT_EQ(doc_->m_subjects.size(), 1u);
  EXPECT_EQ(doc_->m_subjects[0]->m_searches.size(), 2u);
  EXPECT_EQ(doc_->SubjectsPane().List().GetCount(), 1);
  EXPECT_EQ(doc_->SearchesPane().List().GetCount(), 2);
  doc_->m_nRunState = kRunIdle;
}

// A double click on a search shows its kept page; without one, how to get it.
TEST_F(SearchMenuTest, ADoubleClickOnASearchShowsItsKeptPage) {
  Open(testsupport::FreeLoopbackPort());
  PaneListView* searches = frame_->View(PaneKind::kSearches)->List();
  const QRect rect = searches->visualRect(searches->model()->index(0, 0));
  QTest::mouseDClick(searches->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
  ASSERT_EQ(seam_.messages.size(), 1u);
  EXPECT_EQ(seam_.messages[0].caption, "Note");
  EXPECT_EQ(seam_.messages[0].text.rfind("The search result file was not found.", 0), 0u);
  // The Subjects pane opens nothing.
  PaneListView* subjects = frame_->View(PaneKind::kSubjects)->List();
  QTest::mouseDClick(subjects->viewport(), Qt::LeftButton, Qt::NoModifier,
                     subjects->visualRect(subjects->model()->index(0, 0)).center());
  EXPECT_EQ(seam_.messages.size(), 1u);
}

// The bundled demo project against the demo search service, as a newcomer would try it:
// All Subjects (Go) fills the Results pane with the service's hits.
TEST_F(SearchMenuTest, TheDemoProjectFindsResultsOnTheDemoService) {
  testsupport::DemoService service;
  ASSERT_TRUE(service.Running()) << service.Error();
  const std::string data = dir_ + "/FISHING.DIR";
  const std::regex server("Server=127\\.0\\.0\\.1:[0-9]+");
  for (const auto& entry : std::filesystem::directory_iterator(testsupport::SourceDir() + "/demo/Demo.DIR")) {
    const std::string text = testsupport::ReadFile(entry.path().string());
    testsupport::WriteFile(
        data + "/" + entry.path().filename().string(),
        std::regex_replace(text, server, "Server=127.0.0.1:" + std::to_string(service.Port())));
  }
  OpenInFrame();
  if (HasFatalFailure()) return;
  ASSERT_GT(doc_->m_subjects.size(), 1u);

  ASSERT_TRUE(frame_->TriggerCommand(4006));
  QApplication::processEvents();
  EXPECT_EQ(seam_.status[platform::StatusPane::kMessage], "Search Completed");
  // The first subject is selected with all its searches: its hits are listed, the
  // service's own query links are not (they are Rejected).
  QAbstractItemModel* results = frame_->View(PaneKind::kResults)->List()->model();
  ASSERT_GT(results->rowCount(), 5);
  for (int row = 0; row < results->rowCount(); ++row)
    EXPECT_EQ(results->index(row, 0).data().toString().contains("WebQuery"), false);
  // Every subject's searches found new results, and the query links were kept as Rejected.
  std::map<std::string, int> found;
  int rejected = 0;
  results::ResultRecord r;
  for (uint32_t recno = 1; results::LoadResult(recno, r, *doc_->m_pResults) == 0; ++recno) {
    if (r.Status() == 'N') ++found[r.m_szSubject];
    if (r.Status() == 'R') ++rejected;
  }
  for (const auto& subject : doc_->m_subjects) EXPECT_GT(found[subject->m_szTitle], 0) << subject->m_szTitle;
  EXPECT_GT(rejected, 0);
  // The run ends with the attended preferences' defaults: the report written to
  // CURRENT.HTM, and the offer to view it.
  const std::string report = data + "/CURRENT.HTM";
  EXPECT_EQ(seam_.MessageLines(),
            std::vector<std::string>{"[Notification] Search complete.  Results written to\n" + report +
                                     "\nView the file?"});
  EXPECT_NE(testsupport::ReadFile(report).find("<H2>" + doc_->m_subjects.front()->m_szTitle + "</H2>"),
            std::string::npos);
}

}  // namespace
