// Search runs over a real project against real servers on 127.0.0.1: what each run command
// fetches and records, the status reset before it, the log lines of every way a search can
// end, Stop in the middle of a page, and the pages kept with Keep Source.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/CommandIds.h"
#include "app/LogCommands.h"
#include "app/ProjectCommands.h"
#include "app/SearchCommands.h"
#include "platform/SettingsFile.h"
#include "results/ResultsTable.h"
#include "search/Log.h"
#include "search/RunContext.h"
#include "search/SearchRun.h"
#include "support/HttpServers.h"
#include "support/ResultsFixture.h"
#include "support/RunFixture.h"
#include "xbase/FileFaults.h"

namespace {

using testsupport::LoopbackServer;
using testsupport::WantedResult;

// One numbered search section with the keys a fetch reads.
struct SearchKeys {
  // The defaults give a plain GET of /find?q=x, so a test names only the keys it cares about. An
  // empty string for server, type, url or post makes Section omit that key.
  SearchKeys(int n, std::string t, std::string s, std::string ty = "GET", std::string u = "/find?q=x",
             std::string p = "")
      : number(n),
        title(std::move(t)),
        server(std::move(s)),
        type(std::move(ty)),
        url(std::move(u)),
        post(std::move(p)) {}
  int number;
  std::string title;
  std::string server;  // "" leaves the key out
  std::string type;
  std::string url;
  std::string post;
};

// Builds the section text with CRLF line ends. Title and Scheme are written even when the other
// keys are left out, so a section made to lack a key still loads as a titled search.
std::string Section(const SearchKeys& s) {
  std::string text = "[" + std::to_string(s.number) + "]\r\nTitle=" + s.title + "\r\n";
  if (!s.server.empty()) text += "Server=" + s.server + "\r\n";
  if (!s.type.empty()) text += "Type=" + s.type + "\r\n";
  if (!s.url.empty()) text += "URL=" + s.url + "\r\n";
  if (!s.post.empty()) text += "POST=" + s.post + "\r\n";
  return text + "Scheme=http\r\n";
}

// Three links in mixed tag case: two absolute ones, and a relative "Next page" link that the runs
// below record with status R instead of N.
const char kPage[] =
    "<HTML><BODY><A HREF=\"http://fish.example/trout.html\">Trout</A>\n"
    "<a href=\"/cgi-bin/next\">Next page</a> <A "
    "HREF=\"http://fish.example/carp.html\">Carp</A></BODY></HTML>";

// The defaulted comparison covers all five fields, which lets a test compare a whole table with a
// list of expected rows at once.
struct Stored {
  std::string subject, search, title, url;
  char stat;
  bool operator==(const Stored&) const = default;
};

// Lets gtest print a mismatching row as readable text, with the fields separated by bars.
std::ostream& operator<<(std::ostream& out, const Stored& r) {
  return out << r.subject << "|" << r.search << "|" << r.title << "|" << r.url << "|" << r.stat;
}

class SearchCommandsTest : public testsupport::ResultsProject {
 protected:
  void Write(const std::string& file, const std::string& title, const std::vector<SearchKeys>& searches) {
    std::string text = "[Header]\r\nTitle=" + title + "\r\n";
    for (const SearchKeys& s : searches) text += Section(s);
    testsupport::WriteFile(dataDir + "/" + file, text);
  }
  void OpenLogging() {
    Open();
    doc.SetCheckMark(cmd::kErrorLogging, true);
    doc.SetCheckMark(cmd::kDetailLogging, true);
  }
  std::vector<Stored> Rows() {
    std::vector<Stored> rows;
    results::ResultRecord r;
    for (uint32_t recno = 1; results::LoadResult(recno, r, *doc.m_pResults) == 0; ++recno)
      rows.push_back({r.m_szSubject, r.m_szSearch, r.LinkTitle(), r.Url(), r.Status()});
    return rows;
  }
  std::vector<std::string> LogMessages() { return testsupport::LogMessages(*LogFilePath(doc)); }
  std::vector<std::string> StatusTexts() const { return statusTexts; }
  void SetUp() override {
    ResultsProject::SetUp();
    ui.onDispatch = [this] {
      const std::string& text = ui.status[platform::StatusPane::kMessage];
      if (statusTexts.empty() || statusTexts.back() != text) statusTexts.push_back(text);
      if (onDispatch) onDispatch();
    };
  }
  std::function<void()> onDispatch;
  std::vector<std::string> statusTexts;
};

// Gives host and port in the form of the Server key. The same text is expected back in the Host
// header of a request.
std::string Local(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

TEST_F(SearchCommandsTest, SelectedSubjectFetchesEverySearchAndResetsOnlyItsSubject) {
  LoopbackServer server(LoopbackServer::Respond(LoopbackServer::HttpResponse(kPage)));
  ASSERT_NE(server.Port(), 0);
  Write("JAVA1.TPK", "Java",
        {{1, "Web", Local(server.Port()), "POST", "/cgi-bin/query", "q=java&n=10"},
         {2, "News", Local(server.Port()), "GET", "news?q=java"}});
  Write("JAVASC1.TPK", "Javascript", {{1, "Web", Local(server.Port())}});
  OpenLogging();
  Add({"Java", "Web", "Earlier", "http://old.example/", 'N'});
  Add({"Javascript", "Web", "Other", "http://other.example/", 'N'});
  SelectSubject("Java");

  RunSelectedSubject(doc);

  EXPECT_EQ(doc.m_nRunState, kRunIdle);
  ASSERT_EQ(server.Requests().size(), 2u);
  const std::string ua = "User-Agent: Mozilla 1.22 (compatible) Trawl Jr. 16 None\r\n";
  EXPECT_EQ(server.Requests()[0], "POST /cgi-bin/query HTTP/1.0\r\nHost: " + Local(server.Port()) +
                                      "\r\nAccept: */*\r\n" + ua +
                                      "Content-type: application/x-www-form-urlencoded\r\n"
                                      "Content-length: 11\r\n\r\nq=java&n=10");
  EXPECT_EQ(server.Requests()[1], "GET /news?q=java HTTP/1.0\r\nHost: " + Local(server.Port()) +
                                      "\r\nAccept: */*\r\n" + ua + "\r\n");
  const std::vector<Stored> expected = {
      {"Java", "Web", "Earlier", "http://old.example/", 'O'},
      {"Javascript", "Web", "Other", "http://other.example/", 'N'},
      {"Java", "Web", "Trout", "http://fish.example/trout.html", 'N'},
      {"Java", "Web", "Next page", "/cgi-bin/next", 'R'},
      {"Java", "Web", "Carp", "http://fish.example/carp.html", 'N'},
      {"Java", "News", "Trout", "http://fish.example/trout.html", 'N'},
      {"Java", "News", "Next page", "/cgi-bin/next", 'R'},
      {"Java", "News", "Carp", "http://fish.example/carp.html", 'N'},
  };
  EXPECT_EQ(Rows(), expected);
  EXPECT_EQ(LogMessages(), (std::vector<std::string>{
                               "Begin-> Subject: Java   Search: Web",
                               "End->   Subject: Java   Search: Web",
                               "Begin-> Subject: Java   Search: News",
                               "End->   Subject: Java   Search: News",
                           }));
  EXPECT_EQ(ui.status[platform::StatusPane::kMessage], "Search Completed");
  // The temporary page is gone; the panes show the run's results.
  EXPECT_FALSE(testsupport::Exists(TempPageFilePath()));
  EXPECT_NE(doc.ResultsPane().List().FindStringExact(-1, "Trout"), platform::kLbErr);
  // The progress: each search begun of the two searches and the monitored check, then gone.
  EXPECT_EQ(ui.progress, (std::vector<std::pair<long, long>>{{0, 3}, {0, 3}, {1, 3}, {2, 3}, {0, 0}}));

  // A second run finds the same links again: nothing is added, and New now marks nothing.
  RunSelectedSubject(doc);
  std::vector<Stored> again = Rows();
  ASSERT_EQ(again.size(), expected.size());
  EXPECT_EQ(again[2].stat, 'O');
  EXPECT_EQ(again[3].stat, 'R');
}

TEST_F(SearchCommandsTest, EveryWayASearchEndsIsLoggedAndTheRunGoesOn) {
  LoopbackServer good(LoopbackServer::Respond(LoopbackServer::HttpResponse(kPage)));
  LoopbackServer empty(LoopbackServer::Respond(LoopbackServer::HttpResponse("<HTML>No hits</HTML>")));
  const uint16_t refused = testsupport::FreeLoopbackPort();
  Write("JAVA1.TPK", "Java",
        {
            {1, "No server", ""},
            {2, "No type", Local(good.Port()), ""},
            {3, "No URL", Local(good.Port()), "GET", ""},
            {4, "No post", Local(good.Port()), "POST", "/q"},
            {5, "Refused", Local(refused)},
            {6, "Nothing found", Local(empty.Port())},
            {7, "Unresolved", "nowhere.invalid"},
            {8, "Good", Local(good.Port())},
        });
  OpenLogging();
  SelectSubject("Java");

  RunSelectedSubject(doc);

  std::vector<std::string> log = LogMessages();
  const std::vector<std::string> expected = {
      "Begin-> Subject: Java   Search: No type",
      "Subject:Java  Search:No type has (NULL) Type",
      "Begin-> Subject: Java   Search: No URL",
      "Subject:Java  Search:No URL has (NULL) URL",
      "Begin-> Subject: Java   Search: No post",
      "Subject:Java  Search:No post has (NULL) POST Info",
      "Begin-> Subject: Java   Search: Refused",
      "111 Error connecting socket.  Host 127.0.0.1",
      "Begin-> Subject: Java   Search: Nothing found",
      "No valid URLs found in Subject: Java  Search: Nothing found  The search may be too narrow, or the "
      "server "
      "may be busy.",
      "End->   Subject: Java   Search: Nothing found",
      "Begin-> Subject: Java   Search: Unresolved",
      "Could not get IP address.  Host nowhere.invalid",
      "Begin-> Subject: Java   Search: Good",
      "End->   Subject: Java   Search: Good",
  };
  EXPECT_EQ(log, expected);
  // The searches that stopped after connecting sent nothing.
  const std::vector<std::string> requests = good.Requests();
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const std::string& r) { return !r.empty(); }),
            1);
  EXPECT_EQ(Rows().size(), 3u);
  // The run ended with the offer to view the log (nobody answers: No).
  EXPECT_EQ(ui.MessageLines().back(), "[Warning] Error(s) written to\n" + *LogFilePath(doc) + "\nView?");
}

// The run's summary counts as the run goes: the searches run (one without a Server is not)
// and failed, the monitored checks made and failed, the results found New and set
// Modified; the status bar ends with the failures.
TEST_F(SearchCommandsTest, TheSummaryCountsWhatTheRunDid) {
  LoopbackServer good(LoopbackServer::Respond(
      LoopbackServer::HttpResponse(kPage, "Last-Modified: Mon, 02 Jan 2006 15:04:05 GMT\r\n")));
  const std::string refused = Local(testsupport::FreeLoopbackPort());
  Write("JAVA1.TPK", "Java",
        {{1, "No server", ""}, {2, "Refused", refused}, {3, "Good", Local(good.Port())}});
  Open();
  results::ResultRecord changed =
      Record({"Java", "Manual", "Changed", "http://" + Local(good.Port()) + "/page.html", 'O', 'D'});
  changed.SetModified(1000);
  results::RecordResult(changed, *doc.m_pResults);
  Add({"Java", "Manual", "Gone", "http://" + refused + "/page.html", 'O', 'D'});
  SelectSubject("Java");

  RunSelectedSubject(doc);

  const RunSummary& summary = doc.m_run.summary;
  EXPECT_EQ(summary.searchesRun, 2);
  EXPECT_EQ(summary.searchesFailed, 1);
  EXPECT_EQ(summary.checksRun, 2);
  EXPECT_EQ(summary.checksFailed, 1);
  EXPECT_EQ(summary.newResults, 2);  // Trout and Carp; the rejected link is no New result
  EXPECT_EQ(summary.modifiedResults, 1);
  EXPECT_EQ(summary.engineErrors, 0);
  EXPECT_FALSE(summary.outputFailed);
  EXPECT_FALSE(summary.stopped);
  EXPECT_TRUE(summary.ended);
  EXPECT_TRUE(summary.Failed());
  EXPECT_EQ(ui.status[platform::StatusPane::kMessage],
            "Search Completed - 1 of 2 searches failed, 1 of 2 monitored checks failed");
  // Each ERROR line was shown as it came, though Error Logging is off.
  const std::string notConnected = "ERROR  111 Error connecting socket.  Host 127.0.0.1";
  EXPECT_EQ(ui.errorLines,
            (std::vector<std::string>{notConnected, notConnected,
                                      "ERROR  Watching: Could not connect to host: 127.0.0.1  Port: " +
                                          refused.substr(refused.find(':') + 1)}));
}

// A disk that fails under the results table (a full one) fails the search whose links it
// could not keep, and so the run.
TEST_F(SearchCommandsTest, AFailingDiskFailsTheSearchAndTheRun) {
  LoopbackServer server(LoopbackServer::Respond(LoopbackServer::HttpResponse(kPage)));
  Write("JAVA1.TPK", "Java", {{1, "Web", Local(server.Port())}});
  Open();
  SelectSubject("Java");
  xbase::InjectFileFault(xbase::FileCall::kWrite, 1, true);
  RunSelectedSubject(doc);
  xbase::ClearFileFaults();
  const RunSummary& summary = doc.m_run.summary;
  EXPECT_EQ(summary.searchesFailed, 1);
  EXPECT_GT(summary.engineErrors, 0);
  EXPECT_TRUE(summary.Failed());
  // The report could not take the results either (its index is written by the engine).
  EXPECT_TRUE(summary.outputFailed);
  EXPECT_EQ(ui.status[platform::StatusPane::kMessage], "Search Completed - 1 of 1 searches failed");
}

// A disk that fills in the middle of a run: the search whose links could not be kept ends
// the run with one engine box and one ERROR line; no further search is fetched, and what
// the searches before it recorded stays in the table.
TEST_F(SearchCommandsTest, AFailingTableStopsTheRunWithOneMessageAndKeepsWhatWasRecorded) {
  // The disk fails from the second request on, once the first page's links are committed.
  LoopbackServer server({LoopbackServer::Respond(LoopbackServer::HttpResponse(kPage))}, [](size_t index) {
    if (index >= 1) xbase::InjectFileFault(xbase::FileCall::kWrite, 1, true);
  });
  Write("JAVA1.TPK", "Java", {{1, "Web", Local(server.Port())}, {2, "News", Local(server.Port())}});
  Write("JAVASC1.TPK", "Javascript", {{1, "Web", Local(server.Port())}});
  OpenLogging();
  const size_t boxesBefore = ui.messages.size();

  RunAllSubjects(doc);
  const std::vector<platform::MessageRequest> boxes(ui.messages.begin() + boxesBefore, ui.messages.end());
  xbase::ClearFileFaults();

  EXPECT_EQ(server.Requests().size(), 2u);  // Javascript's search never started
  ASSERT_EQ(ui.errorLines.size(), 1u);
  EXPECT_EQ(ui.errorLines[0].rfind(
                "ERROR  The results table failed, so the run stops at Subject: Java  Search: News: ", 0),
            0u)
      << ui.errorLines[0];
  // The engine's box for the table; the report, written to the same disk, fails on its own.
  const std::string table = doc.m_pResults->m_szPath;
  EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(),
                          [&](const platform::MessageRequest& m) {
                            return m.caption.rfind("xBase Error", 0) == 0 &&
                                   m.text.find(table) != std::string::npos;
                          }),
            1);
  const RunSummary& summary = doc.m_run.summary;
  EXPECT_TRUE(summary.tableFailed);
  EXPECT_EQ(summary.searchesRun, 2);
  EXPECT_EQ(summary.searchesFailed, 1);
  EXPECT_EQ(summary.checksRun, 0);
  EXPECT_TRUE(summary.Failed());

  // Opened afresh, the table holds the first search's links and agrees with its index.
  doc.m_pResults->Close();
  results::ResultsTable reopened(dataDir, doc.GetPathName());
  ASSERT_NE(reopened.Data(), nullptr);
  EXPECT_TRUE(reopened.Data()->Check().ok());
  EXPECT_EQ(reopened.Data()->RecCount(), 3u);
  std::vector<std::string> searches;
  results::ResultRecord r;
  for (uint32_t recno = 1; results::LoadResult(recno, r, reopened) == 0; ++recno)
    searches.push_back(r.m_szSearch);
  EXPECT_EQ(searches, (std::vector<std::string>(3, "Web")));
  // The log holds that line once, too.
  const std::string log = testsupport::ReadFile(*LogFilePath(doc));
  EXPECT_EQ(log.find(" ERROR  "), log.rfind(" ERROR  "));
  EXPECT_NE(log.find(" ERROR  The results table failed"), std::string::npos) << log;
}

TEST_F(SearchCommandsTest, StopDuringAPageRecordsNoneOfItsLinksAndStartsNoFurtherSearch) {
  LoopbackServer stalling(LoopbackServer::Script{LoopbackServer::Mode::kSendThenStall,
                                                 "HTTP/1.0 200 OK\r\n\r\n" + std::string(kPage)});
  LoopbackServer later(LoopbackServer::Respond(LoopbackServer::HttpResponse(kPage)));
  Write("JAVA1.TPK", "Java", {{1, "Web", Local(stalling.Port())}, {2, "News", Local(later.Port())}});
  OpenLogging();
  Add({"Java", "Web", "Earlier", "http://old.example/", 'N'});
  SelectSubject("Java");
  std::string stopping;
  onDispatch = [this, &stopping] {
    const std::string& text = ui.status[platform::StatusPane::kMessage];
    if (doc.m_nRunState == kRunRunning && text != "Web - Bytes: 0" && text.rfind("Web - Bytes: ", 0) == 0) {
      StopSearch(doc);
      stopping = ui.status[platform::StatusPane::kMessage];
    }
  };

  RunSelectedSubject(doc);

  EXPECT_EQ(doc.m_nRunState, kRunIdle);
  EXPECT_TRUE(later.Requests().empty());
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0].stat, 'O');
  std::vector<std::string> log = LogMessages();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 2].rfind("No valid URLs found in Subject: Java  Search: Web", 0), 0u);
  EXPECT_EQ(log.back(), "End->   Subject: Java   Search: Web");
  EXPECT_EQ(stopping, "Stopping Search - Please wait...");
  std::vector<std::string> texts = StatusTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Web - Searching"), texts.end());
  EXPECT_EQ(ui.status[platform::StatusPane::kMessage], "Search Completed");
}

TEST_F(SearchCommandsTest, SelectedSearchesRunsTheSelectedOnesAndResetsTheWholeSubject) {
  LoopbackServer server(LoopbackServer::Respond(LoopbackServer::HttpResponse(kPage)));
  Write("JAVA1.TPK", "Java",
        {{1, "Java", Local(server.Port()), "GET", "/one"},
         {2, "Java Tools", Local(server.Port()), "GET", "/two"}});
  Open();
  Add({"Java", "Java", "Earlier", "http://old.example/", 'N'});
  SelectSubject("Java");
  platform::ListBoxModel& searches = doc.SearchesPane().List();
  searches.SetSel(false, -1);
  searches.SetSel(true, searches.FindStringExact(-1, "Java Tools"));

  RunSelectedSearches(doc);

  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].rfind("GET /two ", 0), 0u);
  EXPECT_EQ(Rows()[0].stat, 'O');

  // A Stop already pending skips the whole run but still ends it.
  doc.m_nRunState = kRunStopping;
  RunSelectedSearches(doc);
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(doc.m_nRunState, kRunIdle);
  EXPECT_EQ(ui.status[platform::StatusPane::kMessage], "Search Completed");
}

TEST_F(SearchCommandsTest, KeepSourceKeepsEachPageUnderItsSearchNumber) {
  LoopbackServer server(std::vector<LoopbackServer::Script>{
      LoopbackServer::Respond(LoopbackServer::HttpResponse(kPage)),
      LoopbackServer::Respond(LoopbackServer::HttpResponse("<A HREF=\"http://x.example/\">X</A>"))});
  Write("JAVA1.TPK", "Java", {{12, "Web", Local(server.Port())}});
  Open();
  doc.SetCheckMark(cmd::kKeepSource, true);
  SelectSubject("Java");
  CSearch& search = *doc.m_subjects[0]->m_searches[0];
  EXPECT_EQ(KeptPagePath(search), dataDir + "/JAVA1.012");

  // Without a kept page, Launch explains how to get one.
  ViewKeptSource(doc, search);
  ASSERT_EQ(ui.MessageLines().size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Note");

  RunSelectedSubject(doc);
  EXPECT_EQ(testsupport::ReadFile(dataDir + "/JAVA1.012"), LoopbackServer::HttpResponse(kPage));
  RunSelectedSubject(doc);
  const std::string second = LoopbackServer::HttpResponse("<A HREF=\"http://x.example/\">X</A>");
  EXPECT_EQ(testsupport::ReadFile(dataDir + "/JAVA1.012"), second);
  EXPECT_FALSE(testsupport::Exists(TempPageFilePath()));

  // Launch copies it, with its time, to SRCHRSLT.HTM and opens that with the desktop's opener.
  const std::string bin = testsupport::MakeTempDir("opener");
  const std::string opened = bin + "/opened";
  testsupport::WriteFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened + ".tmp'; mv '" +
                                                opened + ".tmp' '" + opened + "'\n");
  ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
  const std::string path = std::getenv("PATH");
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dataDir + "/JAVA1.012").c_str(), old, 0), 0);
  ViewKeptSource(doc, search);
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(testsupport::ReadFile(dataDir + "/SRCHRSLT.HTM"), second);
  struct stat copy {};
  ASSERT_EQ(stat((dataDir + "/SRCHRSLT.HTM").c_str(), &copy), 0);
  EXPECT_EQ(copy.st_mtim.tv_sec, 1000000000);
  for (int i = 0; i < 500 && !testsupport::Exists(opened); ++i) usleep(10000);
  EXPECT_EQ(testsupport::ReadFile(opened), dataDir + "/SRCHRSLT.HTM");
}

TEST_F(SearchCommandsTest, AllSubjectsAndAllMonitoredCheckTheMonitoredPages) {
  if (!testsupport::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
  const std::string root = testsupport::MakeTempDir("www");
  testsupport::WriteFile(root + "/watched.html", "<HTML>watched</HTML>");
  testsupport::WriteFile(root + "/results.html", kPage);
  testsupport::NginxServer nginx(root);
  ASSERT_NE(nginx.Port(), 0) << nginx.Error();
  const std::string site = Local(nginx.Port());
  Write("JAVA1.TPK", "Java", {{1, "Web", site, "GET", "/results.html"}});
  // A subject without searches: the run only resets it and checks its monitored results.
  Write("JAVASC1.TPK", "Javascript", {});
  Open();
  Add({"Javascript", "Manual", "Watched", "http://" + site + "/watched.html", 'N', 'D'});
  Add({"Javascript", "Manual", "Rejected", "http://" + site + "/watched.html?r", 'R', 'D'});
  // The page changed after the result was first found.
  struct timespec later[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root + "/watched.html").c_str(), later, 0), 0);
  results::ResultRecord watched;
  ASSERT_EQ(results::LoadResult(1, watched, *doc.m_pResults), 0);
  watched.SetModified(watched.Modified() - 3600);
  ASSERT_EQ(results::SaveResult(1, watched, *doc.m_pResults), 0);

  RunAllSubjects(doc);
  std::vector<Stored> rows = Rows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].stat, 'M');  // New became Old, then the changed page made it Modified
  EXPECT_EQ(rows[1].stat, 'R');
  EXPECT_EQ(rows[2], (Stored{"Java", "Web", "Trout", "http://fish.example/trout.html", 'N'}));
  // MODIFIED is now the page's date; the first-found time stays.
  struct stat page {};
  ASSERT_EQ(stat((root + "/watched.html").c_str(), &page), 0);
  results::ResultRecord checked;
  ASSERT_EQ(results::LoadResult(1, checked, *doc.m_pResults), 0);
  EXPECT_EQ(checked.Modified(), page.st_mtime);
  EXPECT_EQ(checked.FirstFound(), watched.FirstFound());

  // The next run of the subject turns Modified into Old with New, and the unchanged page
  // is not reported again.
  SelectSubject("Javascript");
  RunSelectedSubject(doc);
  EXPECT_EQ(Rows()[0].stat, 'O');
  RunAllSubjects(doc);
  EXPECT_EQ(Rows()[0].stat, 'O');

  // A further change is told from the first one, once.
  struct timespec changed[2] = {{page.st_mtime + 60, 0}, {page.st_mtime + 60, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root + "/watched.html").c_str(), changed, 0), 0);
  RunAllMonitored(doc);  // it turns Modified into Old first and fetches no search
  rows = Rows();
  EXPECT_EQ(rows[0].stat, 'M');
  EXPECT_EQ(rows[2].stat, 'O');
  RunAllMonitored(doc);
  EXPECT_EQ(Rows()[0].stat, 'O');
  EXPECT_EQ(ui.status[platform::StatusPane::kMessage], "Search Completed");
}

}  // namespace

namespace {

// Without a private temporary directory (an unusable TMPDIR) no run starts, and the user
// is told why; no page file of a fixed name is used anywhere else.
TEST(SearchCommandsWithoutTemp, NoRunWithoutATemporaryDirectory) {
  const std::string dir = testsupport::MakeTempDir("notemp");
  const std::string project = testsupport::WriteProject(dir, "NOTEMP", "No temp");
  testsupport::WriteSubjectFile(dir + "/NOTEMP.DIR/CARS1.TPK", "Cars", {{1, "Web"}});
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A process of its own: the private directory is made once per process.
    setenv("TMPDIR", "/nonexistent/tmp", 1);
    testsupport::ScriptedInteraction ui;
    CIsDoc doc;
    if (OpenProject(doc, project) != 1) _exit(2);
    RunAllSubjects(doc);
    RunAllMonitored(doc);
    const std::string told =
        "[Error] No temporary directory could be made in /nonexistent/tmp, so no page can be fetched.  Check "
        "TMPDIR and try again.";
    const bool ok = ui.MessageLines() == std::vector<std::string>{told, told} &&
                    doc.m_nRunState == kRunIdle && ui.status[platform::StatusPane::kMessage].empty();
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
