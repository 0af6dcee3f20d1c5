// The monitor scan of one subject against a loopback server whose pages all carry the same
// Last-Modified date: which results are checked, what becomes Modified and reaches the
// table, the DETAIL lines, a Stop request and commands run while messages are dispatched.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/SettingsFile.h"
#include "search/HttpClient.h"
#include "search/MonitorScan.h"
#include "search/RunContext.h"
#include "support/HttpServers.h"
#include "support/RunFixture.h"

namespace {

using testsupport::LoopbackServer;
using testsupport::WantedResult;

constexpr long long kPageTime = 1136214245;  // Mon, 02 Jan 2006 15:04:05 GMT, every page's date

class MonitorScanTest : public testsupport::RunProject {
 protected:
  void SetUp() override {
    RunProject::SetUp();
    WriteDefaultSubjects();
    Open();
    run.log.detailLogging = true;
    run.log.errorLogging = true;
    ASSERT_NE(server.Port(), 0);
    ASSERT_EQ(StartSockets(), 0);
  }
  void TearDown() override {
    StopSockets();
    runState = kRunIdle;
  }

  // A result whose address is page `name` of the server, with its MODIFIED time.
  void AddResult(WantedResult wanted, long long modified, bool deleted = false) {
    wanted.url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/" + wanted.url;
    results::ResultRecord r = Record(wanted);
    r.SetModified(modified);
    r.SetFirstFound(firstFound);
    results::RecordResult(r, Table());
    if (deleted) {
      ASSERT_TRUE(Table().Data()->Delete().ok());
    }
  }
  // The default set, in record order: Java's Watched, Plain, Rejected, Javascript's Other,
  // then Java's Current and Deleted.
  void AddDefaultResults() {
    AddResult({"Java", "Web", "Watched", "watched.html", 'N', 'D'}, kPageTime - 1);
    AddResult({"Java", "Web", "Plain", "plain.html", 'N', 'N'}, kPageTime - 1);
    AddResult({"Java", "News", "Rejected", "rejected.html", 'R', 'D'}, kPageTime - 1);
    AddResult({"Javascript", "Web", "Other", "other.html", 'N', 'D'}, kPageTime - 1);
    AddResult({"Java", "Web", "Current", "current.html", 'O', 'D'}, kPageTime);
    AddResult({"Java", "News", "Deleted", "deleted.html", 'O', 'D'}, kPageTime - 1, true);
  }

  // STAT of every result by title, read from the table as it is on disk.
  std::map<std::string, char> Stats() {
    Close();
    Open();
    std::map<std::string, char> stats;
    results::ResultsTable& table = Table();
    for (uint32_t recno = 1; table.GoTo(recno); ++recno)
      stats[table.FieldOf(results::kTitle).Text()] = table.FieldOf(results::kStat).Char();
    return stats;
  }
  // MODIFIED and DATETIME of the result titled title, as stored.
  long long Modified(const std::string& title) { return TimeOf(title, results::kModified); }
  long long FirstFound(const std::string& title) { return TimeOf(title, results::kDatetime); }
  long long TimeOf(const std::string& title, results::ResultField field) {
    results::ResultsTable& table = Table();
    for (uint32_t recno = 1; table.GoTo(recno); ++recno)
      if (table.FieldOf(results::kTitle).Text() == title) return table.FieldOf(field).Int();
    ADD_FAILURE() << "no result " << title;
    return 0;
  }
  // The paths the server was asked for, in order.
  std::vector<std::string> RequestedPaths() {
    std::vector<std::string> paths;
    for (const std::string& request : server.Requests())
      // A connection closed before its request was sent (a Stop) asked for nothing.
      if (request.size() > 4) paths.push_back(request.substr(4, request.find(' ', 4) - 4));
    return paths;
  }
  // The messages of the log's lines (from column 26) with their kind; the log is then emptied.
  std::vector<std::string> TakeLog() {
    const std::string path = dataDir + "/RESULTS.LOG";
    std::vector<std::string> lines;
    std::istringstream in(testsupport::ReadFile(path));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line.size() > 18 ? line.substr(18) : line);
    }
    std::remove(path.c_str());
    return lines;
  }

  const long long firstFound = 1000000000;  // Sun, 09 Sep 2001 01:46:40 GMT
  LoopbackServer server{LoopbackServer::Respond(
      LoopbackServer::HttpResponse("<html></html>", "Last-Modified: Mon, 02 Jan 2006 15:04:05 GMT\r\n"))};
};

// A subject's monitored results are checked in record order.
TEST_F(MonitorScanTest, MarksChangedMonitoredResultsOfTheSubject) {
  AddDefaultResults();
  EXPECT_EQ(MonitorScan(run, "Java"), 2);
  EXPECT_EQ(RequestedPaths(), (std::vector<std::string>{"/watched.html", "/current.html", "/deleted.html"}));
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"DETAIL Monitoring Watched", "DETAIL Monitoring Current",
                                                 "DETAIL Monitoring Deleted"}));
  const std::map<std::string, char> after = {{"Watched", 'M'}, {"Plain", 'N'},   {"Rejected", 'R'},
                                             {"Other", 'N'},   {"Current", 'O'}, {"Deleted", 'M'}};
  EXPECT_EQ(Stats(), after);

  // MODIFIED took the page's date (DATETIME keeps the first-found time), so the same
  // unchanged pages are not reported again.
  EXPECT_EQ(Modified("Watched"), kPageTime);
  EXPECT_EQ(Modified("Deleted"), kPageTime);
  EXPECT_EQ(Modified("Plain"), kPageTime - 1);
  EXPECT_EQ(FirstFound("Watched"), firstFound);
  EXPECT_EQ(MonitorScan(run, "Java"), 0);
  EXPECT_EQ(Stats(), after);
  EXPECT_EQ(server.Requests().size(), 6u);
  EXPECT_EQ(Modified("Watched"), kPageTime);
}

TEST_F(MonitorScanTest, OtherSubjects) {
  AddDefaultResults();
  EXPECT_EQ(MonitorScan(run, "Javascript"), 1);
  EXPECT_EQ(RequestedPaths(), std::vector<std::string>{"/other.html"});

  // A subject without records (a prefix of others included) ends at once, without a message.
  ui.status.clear();
  const int dispatches = ui.dispatches;
  for (const char* subject : {"Jav", "Cars", "Javascripts"}) {
    SCOPED_TRACE(subject);
    EXPECT_EQ(MonitorScan(run, subject), 0);
  }
  EXPECT_EQ(ui.dispatches, dispatches);
  EXPECT_TRUE(ui.status.empty());
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(MonitorScanTest, StopEndsTheScanAfterTheCurrentResult) {
  AddDefaultResults();
  // Stop Search chosen while "Current" is shown: its page is not fetched and Deleted is not reached.
  ui.onDispatch = [&] {
    if (ui.status[platform::StatusPane::kMessage] == "Monitoring Current") runState = kRunStopping;
  };
  EXPECT_EQ(MonitorScan(run, "Java"), 1);
  EXPECT_EQ(RequestedPaths(), std::vector<std::string>{"/watched.html"});
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"DETAIL Monitoring Watched", "DETAIL Monitoring Current"}));
  ui.onDispatch = nullptr;
  runState = kRunIdle;
  EXPECT_EQ(Stats()["Watched"], 'M');
  EXPECT_EQ(Stats()["Deleted"], 'O');
}

TEST_F(MonitorScanTest, CommandsMovingTheRecordPointerMeanwhile) {
  AddDefaultResults();
  // Each dispatch runs something that walks the table in record-number order.
  ui.onDispatch = [&] {
    xbase::Table* data = Table().Data();
    ASSERT_TRUE(data->SelectTag(nullptr).ok());
    ASSERT_TRUE(data->Top().ok());
  };
  EXPECT_EQ(MonitorScan(run, "Java"), 2);
  ui.onDispatch = nullptr;
  EXPECT_EQ(RequestedPaths(), (std::vector<std::string>{"/watched.html", "/current.html", "/deleted.html"}));
  EXPECT_EQ(Stats(), (std::map<std::string, char>{{"Watched", 'M'},
                                                  {"Plain", 'N'},
                                                  {"Rejected", 'R'},
                                                  {"Other", 'N'},
                                                  {"Current", 'O'},
                                                  {"Deleted", 'M'}}));
}

// The scan with a server whose second connection sends its page and then stalls, so the
// scan waits there and lets window messages run while the page is on its way.
class StalledMonitorScanTest : public MonitorScanTest {
 protected:
  void SetUp() override {
    MonitorScanTest::SetUp();
    WriteSettingText("Network", "Timeout", "1");  // the stalled page gives up after a second
  }
  void TearDown() override {
    WriteSettingText("Network", "Timeout", "60");
    MonitorScanTest::TearDown();
  }
  // Java's monitored results in record order: Watched (1), Current (5), Deleted (6); the
  // plain ones among them are not monitored.
  void AddResults() {
    AddResult({"Java", "Web", "Watched", "watched.html", 'N', 'D'}, kPageTime - 1);
    AddResult({"Java", "Web", "Plain", "plain.html", 'N', 'N'}, kPageTime - 1);
    AddResult({"Java", "News", "Rejected", "rejected.html", 'R', 'D'}, kPageTime - 1);
    AddResult({"Javascript", "Web", "Other", "other.html", 'N', 'D'}, kPageTime - 1);
    AddResult({"Java", "Web", "Current", "current.html", 'O', 'D'}, kPageTime - 1);
    AddResult({"Java", "News", "Deleted", "deleted.html", 'O', 'D'}, kPageTime - 1, true);
    AddResult({"Java", "Web", "Zed", "zed.html", 'N', 'N'}, kPageTime - 1);
  }
  testsupport::LoopbackServer stalling{std::vector<LoopbackServer::Script>{
      LoopbackServer::Respond(
          LoopbackServer::HttpResponse("<html></html>", "Last-Modified: " + Newer() + "\r\n")),
      {LoopbackServer::Mode::kSendThenStall,
       LoopbackServer::HttpResponse("<html></html>", "Last-Modified: " + Newer() + "\r\n")}}};
  static std::string Newer() { return "Mon, 02 Jan 2006 15:04:05 GMT"; }
  void AddResult(WantedResult wanted, long long modified, bool deleted = false) {
    wanted.url = "http://127.0.0.1:" + std::to_string(stalling.Port()) + "/" + wanted.url;
    results::ResultRecord r = Record(wanted);
    r.SetModified(modified);
    results::RecordResult(r, Table());
    if (deleted) {
      ASSERT_TRUE(Table().Data()->Delete().ok());
    }
  }
};

// A pack while Current's page is on its way renumbers the records (Plain and Deleted go):
// Current's old number now names Zed, which is not monitored and must not become Modified,
// and Deleted is not reached.
TEST_F(StalledMonitorScanTest, APackDuringAFetchEndsTheScan) {
  AddResults();
  ui.onDispatch = [&] {
    if (ui.status[platform::StatusPane::kMessage].rfind("Monitor - Bytes: ", 0) != 0) return;
    if (stalling.Requests().size() < 2) return;
    ui.onDispatch = nullptr;
    ASSERT_TRUE(Table().GoTo(2));  // Plain
    ASSERT_TRUE(Table().Data()->Delete().ok());
    ASSERT_TRUE(Table().Pack().ok());
  };
  EXPECT_EQ(MonitorScan(run, "Java"), 1);  // Watched, marked before the pack
  const std::map<std::string, char> stats = Stats();
  EXPECT_EQ(stats.at("Zed"), 'N');
  EXPECT_EQ(stats.at("Watched"), 'M');
  EXPECT_EQ(stats.at("Current"), 'O');
  EXPECT_EQ(stats.count("Deleted"), 0u);
}

// Stop Search while a monitored page is on its way: the scan ends without a word about
// the server, which did nothing wrong.
TEST_F(StalledMonitorScanTest, StopDuringAFetchIsNoServerFault) {
  AddResults();
  ui.onDispatch = [&] {
    if (stalling.Requests().size() >= 2) runState = kRunStopping;
  };
  (void)TakeLog();
  (void)MonitorScan(run, "Java");
  ui.onDispatch = nullptr;
  for (const std::string& line : TakeLog()) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
  EXPECT_EQ(Stats().at("Current"), 'O');
}

}  // namespace

namespace {

// Many monitored results of another subject before the subject's one: the scan lets
// window messages run as it passes them, so Stop Search is seen within the walk.
TEST_F(MonitorScanTest, RecordsThatAreNotWatchedStillLetMessagesRun) {
  for (int i = 0; i < 500; ++i)
    AddResult({"Javascript", "Web", "Other " + std::to_string(i), "other.html", 'N', 'D'}, kPageTime - 1);
  AddResult({"Java", "Web", "Zz watched last", "watched.html", 'N', 'D'}, kPageTime - 1);
  int dispatches = 0;
  ui.onDispatch = [&] {
    if (++dispatches == 10) runState = kRunStopping;
  };
  EXPECT_EQ(MonitorScan(run, "Java"), 0);
  ui.onDispatch = nullptr;
  EXPECT_EQ(dispatches, 10);               // it ended at the Stop, among the others
  EXPECT_TRUE(server.Requests().empty());  // the watched one was never reached
}

// Java's monitored results lie among its unmonitored ones and Javascript's monitored ones,
// in record order and in ALL_TAG order; a command walking the table in another order runs
// at every dispatch. Each monitored result of Java is checked exactly once, and nothing else.
TEST_F(MonitorScanTest, ChecksEachMonitoredResultOfTheSubjectOnce) {
  std::vector<std::string> wanted;
  for (int i = 0; i < 30; ++i) {
    const std::string page = "page" + std::to_string(i) + ".html";
    const std::string title = "Title " + std::to_string(29 - i);  // ALL_TAG order against record order
    if (i % 3 == 0) {
      AddResult({"Java", "Web", title, page, 'N', 'D'}, kPageTime - 1);
      wanted.push_back("/" + page);
    } else {
      AddResult({i % 3 == 1 ? "Java" : "Javascript", "Web", title, page, 'N', i % 3 == 1 ? 'N' : 'D'},
                kPageTime - 1);
    }
  }
  ui.onDispatch = [&] {
    xbase::Table* data = Table().Data();
    ASSERT_TRUE(data->SelectTag(Table().TagOf(results::kTitlTag)).ok());
    ASSERT_TRUE(data->Top().ok());
  };
  EXPECT_EQ(MonitorScan(run, "Java"), 10);
  ui.onDispatch = nullptr;
  EXPECT_EQ(RequestedPaths(), wanted);
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
