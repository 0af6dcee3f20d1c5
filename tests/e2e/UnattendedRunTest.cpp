// The whole unattended sequence as a scheduler starts it: the real trawl with --batch /U /E
// (and once in a window) on a project whose searches ask our loopback server and the demo
// search service. The report and the address list it writes, the pre-run and post-run
// programs it starts (recorders, so the test sees their exact arguments), the exit status,
// and what a real browser (headless Chromium) makes of the report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "platform/Profile.h"
#include "results/Recording.h"
#include "results/ResultsTable.h"
#include "support/DemoService.h"
#include "support/HttpServers.h"
#include "support/ProjectFixture.h"
#include "support/StandIns.h"
#include "support/TestSupport.h"
#include "support/WantedResult.h"

namespace {

using Args = std::vector<std::string>;
using testsupport::LoopbackServer;
using testsupport::ProcessResult;

const char kPage[] =
    "<HTML><BODY><A HREF=\"http://fish.example/trout.html\">Trout</A>\n"
    "<A HREF=\"http://fish.example/carp.html\">Carp</A></BODY></HTML>";

class UnattendedRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Port() != 0);
    ASSERT_TRUE(service.Running()) << service.Error();
    MakeProject(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  // A project of its own in a fresh directory named name: the Boats subject asking the
  // loopback server, one subject of the demo project asking the demo service, recorders as
  // the pre-run and post-run programs, the report to REPORT.HTM.
  void MakeProject(const std::string& name) {
    dir = testsupport::MakeTempDir(name);
    home = dir + "/home";
    std::filesystem::create_directories(home);
    ASSERT_TRUE(platform::WriteProfileString(home + "/trawl.INI", "trawl", "Install", "1700000000"));
    project = testsupport::WriteProject(dir, "FISH", "Fishing Trip");
    data = dir + "/FISH.DIR";
    BoatsSearch("127.0.0.1:" + std::to_string(server.Port()));
    // One subject of the demo project, asking the demo service.
    const std::string demo = testsupport::ReadFile(testsupport::SourceDir() + "/demo/Demo.DIR/Audiopl1.TPK");
    testsupport::WriteFile(data + "/AUDIOPL1.TPK",
                           std::regex_replace(demo, std::regex("Server=127\\.0\\.0\\.1:[0-9]+"),
                                              "Server=" + service.HostPort()));
    pre = testsupport::MakeRecorder(dir, "pre run");
    post = testsupport::MakeRecorder(dir, "post run");
    Set("PreRunOn", "1");
    Set("PreRun", "\"" + pre + "\" \"My Dialup\" %g");
    Set("DelaySeconds", "0");
    Set("PostRunOn", "1");
    Set("PostRun", "\"" + post + "\" /I:%1 /U %f");
    Set("HTMLOut", "REPORT.HTM");
  }
  void BoatsSearch(const std::string& server) {
    testsupport::WriteFile(data + "/BOATS.TPK",
                           "[Header]\r\nTitle=Boats\r\n[1]\r\nTitle=Fish finder\r\nServer=" + server +
                               "\r\nScheme=http\r\nType=GET\r\nURL=/find?q=boats\r\n");
  }
  void Set(const char* key, const std::string& value) {
    ASSERT_TRUE(platform::WriteProfileString(project, "U", key, value));
  }
  ProcessResult Trawl(const Args& args, const std::string& qtPlatform = "", const Args& moreEnv = {}) {
    Args argv{testsupport::BinDir() + "/trawl"};
    argv.insert(argv.end(), args.begin(), args.end());
    Args env{"TRAWL_HOME=" + home, "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=" + qtPlatform};
    env.insert(env.end(), moreEnv.begin(), moreEnv.end());
    return testsupport::RunProcess(argv, env, 120);
  }

  LoopbackServer server{LoopbackServer::Respond(LoopbackServer::HttpResponse(kPage))};
  testsupport::DemoService service;
  std::string dir, home, project, data, pre, post;
};

TEST_F(UnattendedRunTest, SearchesWritesStartsTheProgramsAndEnds) {
  ProcessResult r = Trawl({"--batch", "/U", "/E", project});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(testsupport::RecordedArguments(pre).value_or(Args{"(not started)"}), (Args{"My Dialup", "FISH"}));
  const std::string report = data + "/REPORT.HTM";
  EXPECT_EQ(testsupport::RecordedArguments(post).value_or(Args{"(not started)"}),
            (Args{"/I:" + report, "/U", "FISH.TRW"}));

  const std::string page = testsupport::ReadFile(report);
  const std::string header =
      "<HTML>\n<HEAD>\n<TITLE>Fishing Trip</TITLE>\n<H1><CENTER>Fishing "
      "Trip</CENTER></H1>\n</HEAD>\n<BODY>\n";
  EXPECT_EQ(page.substr(0, header.size()), header);
  // The subjects in order: the demo service's hits first, then the loopback server's.
  const size_t boats = page.find("<H2>Boats</H2>");
  ASSERT_NE(boats, std::string::npos) << page;
  EXPECT_EQ(
      page.substr(boats),
      "<H2>Boats</H2><UL><H3>New</H3><UL><LI><A HREF=http://fish.example/carp.html>Carp</A></LI>\n"
      "<LI><A HREF=http://fish.example/trout.html>Trout</A></LI>\n</UL></UL><HR>This page generated by "
      "<BOLD>Trawl</BOLD> from <A HREF=http://www.ashgrove.example>Ashgrove, Inc.</A><BR></BODY>\n</HTML>\n");
  const std::string audio = page.substr(header.size(), boats - header.size());
  EXPECT_EQ(audio.rfind("<H2>Audio players</H2><UL><H3>New</H3><UL><LI><A HREF=http://", 0), 0u) << audio;
  const std::ptrdiff_t items = std::count(audio.begin(), audio.end(), '\n');
  EXPECT_GT(items, 5);
  EXPECT_EQ(audio.find("WebQuery"), std::string::npos);  // the service's own links are Rejected

  // The address list of the same results, each line ended by CR LF.
  Set("Output", "8");
  Set("PostRunOn", "0");
  r = Trawl({"--batch", "/U", "/E", project});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string list = testsupport::ReadFile(data + "/URLLIST.TXT");
  // A second run finds them again: they are Old now, and the list holds New and Modified only.
  EXPECT_EQ(list, "");
  Set("Old", "1");
  r = Trawl({"--batch", "/U", "/E", project});
  const std::string all = testsupport::ReadFile(data + "/URLLIST.TXT");
  EXPECT_NE(all.find("\r\nhttp://fish.example/carp.html\r\nhttp://fish.example/trout.html\r\n"),
            std::string::npos)
      << all;
  EXPECT_EQ(all.find('<'), std::string::npos);
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), std::count(all.begin(), all.end(), '\r'));
}

// What a run that went wrong tells whoever started it: its exit status, and on standard
// error exactly the message boxes and the ERROR lines (logged or not) of what went wrong;
// when all went well, nothing. A program that cannot be started changes no status.
TEST_F(UnattendedRunTest, TheExitStatusAndStandardErrorSayWhatFailed) {
  const std::string port = std::to_string(testsupport::FreeLoopbackPort());
  const std::string closed = "127.0.0.1:" + port;
  const std::string refused = "ERROR  111 Error connecting socket.  Host 127.0.0.1\n";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    Args env;
    int exitCode;
    std::string err;      // "%d" stands for the data directory, "%p" for the closed port
    bool postRun;         // the post-run program was started
    bool logged = false;  // Error Logging is on: the log holds the ERROR lines too
  };
  const Case cases[] = {
      {"all went well", [] {}, {}, 0, "", true},
      {"no usable TMPDIR",
       [] {},
       {"TMPDIR=/nonexistent/tmp"},
       1,
       "[Error] No temporary directory could be made in /nonexistent/tmp, so no page can be fetched.  "
       "Check TMPDIR and try again.\n",
       false},
      {"a results table that cannot be opened",
       [this] { testsupport::WriteFile(data + "/FISH.DBF", "This is no table."); },
       {},
       2,
       "[xBase Error -70] %d/FISH.DBF: not a table (file too short for a header)\n"
       "[Error] Not A Valid Database\n"
       "[Note] The results table %d/FISH.DBF could not be opened, so no search was run.\n",
       false},
      {"a report directory that cannot be written",
       [this] { Set("HTMLOut", "BOATS.TPK/REPORT.HTM"); },
       {},
       1,
       "ERROR  Couldn't open for WRITE %d/BOATS.TPK/REPORT.HTM: Not a directory\n",
       true},
      {"a failing search", [&] { BoatsSearch(closed); }, {}, 1, refused, true},
      {"a failing search, logged",
       [&] {
         BoatsSearch(closed);
         ASSERT_TRUE(platform::WriteProfileString(project, "View", "ErrLog", "1"));
       },
       {},
       1,
       refused,
       true,
       true},
      {"a failing monitored check",
       [&] {
         results::ResultsTable table(data, project);
         results::RecordResult(testsupport::Record({"Boats", "Fish finder", "Watched",
                                                    "http://" + closed + "/page.html", 'O', 'D'}),
                               table);
       },
       {},
       1,
       refused + "ERROR  Watching: Could not connect to host: 127.0.0.1  Port: %p\n",
       true},
      {"a post-run program that cannot be started",
       [this] { Set("PostRun", "/nonexistent/post /U %f"); },
       {},
       0,
       "ERROR  The post-run program could not be started: Path was not found - /nonexistent/post /U "
       "FISH.TRW\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeProject(std::string("status ") + c.name);
    Set("PreRunOn", "0");
    c.arrange();
    ProcessResult r = Trawl({"--batch", "/U", "/E", project}, "", c.env);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    std::string err = c.err;
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"%d", data}, {"%p", port}})
      for (size_t at = err.find(mark); at != std::string::npos; at = err.find(mark, at + value.size()))
        err.replace(at, mark.size(), value);
    EXPECT_EQ(r.err, err);
    // A program that was not to start gets a second to show it did not.
    EXPECT_EQ(testsupport::RecordedArguments(post, c.postRun ? 10 : 1).has_value(), c.postRun);
    const std::string log = data + "/FISH.LOG";
    EXPECT_EQ(testsupport::Exists(log), c.logged);
    if (c.logged) {
      EXPECT_NE(testsupport::ReadFile(log).find(" ERROR  111 Error connecting socket."), std::string::npos);
    }
  }
}

// In a window (on Qt's offscreen platform) the run goes the same way and closes the window.
TEST_F(UnattendedRunTest, InAWindowTheRunClosesTheProgram) {
  Set("PreRunOn", "0");
  ProcessResult r = Trawl({"/U", "/E", project}, "offscreen");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(testsupport::ReadFile(data + "/REPORT.HTM").find("<H2>Boats</H2>"), std::string::npos);
  EXPECT_TRUE(testsupport::RecordedArguments(post).has_value());
}

// What a browser sees of the report: the headings as headings, the results as links, and
// nothing of the page's own markup in the wrong place.
TEST_F(UnattendedRunTest, ABrowserShowsTheHeadingsAndLinks) {
  const char* chromium = "/usr/bin/chromium";
  if (access(chromium, X_OK) != 0) GTEST_SKIP() << "Debian's chromium is not installed";
  Set("PreRunOn", "0");
  Set("PostRunOn", "0");
  ASSERT_EQ(Trawl({"--batch", "/U", "/E", project}).exitCode, 0);
  Args argv{chromium,
            "--headless",
            "--disable-gpu",
            "--disable-quic",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--user-data-dir=" + testsupport::MakeTempDir("chromium-profile"),
            "--dump-dom",
            "file://" + data + "/REPORT.HTM"};
  if (geteuid() == 0) argv.insert(argv.begin() + 1, "--no-sandbox");
  ProcessResult r = testsupport::RunProcess(argv, {"HOME=" + dir}, 90);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string& dom = r.out;
  EXPECT_NE(dom.find("<title>Fishing Trip</title>"), std::string::npos) << dom;
  EXPECT_NE(
      dom.find(
          "<h2>Boats</h2><ul><h3>New</h3><ul><li><a href=\"http://fish.example/carp.html\">Carp</a></li>"),
      std::string::npos)
      << dom;
  EXPECT_NE(dom.find("<h2>Audio players</h2>"), std::string::npos);
  EXPECT_NE(dom.find("<a href=\"http://www.ashgrove.example\">Ashgrove, Inc.</a>"), std::string::npos);
}

}  // namespace
