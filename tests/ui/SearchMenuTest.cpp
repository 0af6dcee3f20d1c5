// The Search menu through the window: which run commands are offered before, during and
// after a run, Stop Search in the middle of one, and File > Import.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>

#include "app/CIsDoc.h"
#include "support/HttpServers.h"
#include "support/ProjectFixture.h"
#include "support/QtTestApp.h"
#include "support/ScriptedInteraction.h"
#include "ui/CMainFrame.h"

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
                           "[1]\r\nTitle=Lycos boats\r\nServer=" + site + "\r\nType=GET\r\nURL=/a\r\n"
                           "[2]\r\nTitle=Infoseek boats\r\nServer=" + site + "\r\nType=GET\r\nURL=/b\r\n");
    doc_ = std::make_unique<CIsDoc>();
    frame_ = std::make_unique<CMainFrame>(*doc_);
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    ASSERT_EQ(doc_->OpenProject(project_), 1);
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
  EXPECT_EQ(server.Requests().size(), 1u);  // stopped during the first search
  EXPECT_EQ(Enabled(), idle);
  EXPECT_EQ(seam_.status[platform::StatusPane::kMessage], "Search Completed");

  // No searches selected: Selected Searches is not offered; no subject: none that needs one.
  doc_->SearchesPane().List().SetSel(false, -1);
  frame_->TriggerCommand(0);  // no such command: only evaluates the rules
  EXPECT_FALSE(frame_->Command(4007)->isEnabled());
  doc_->SubjectsPane().List().SetCurSel(-1);
  frame_->TriggerCommand(0);
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, true, true, false, false}));
}

}  // namespace
