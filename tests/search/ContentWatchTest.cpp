// The content watch: what the checksum of a page's visible text counts as a change, checks
// of pages without Last-Modified against our loopback server (first check, same, markup
// only, text changed, failed fetches, the switch off), and whole monitor scans of an https
// page served by nginx without Last-Modified, with the checksum kept in the CRC field.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/SettingsFile.h"
#include "search/ContentWatch.h"
#include "search/HttpClient.h"
#include "search/Monitor.h"
#include "search/MonitorScan.h"
#include "support/HttpServers.h"
#include "support/NetFixture.h"
#include "support/RunFixture.h"
#include "support/TlsPeers.h"

namespace {

using testsupport::LoopbackServer;

// The page goes in as a single Add, and the result is the reference value for the tests below.
// Expectations built from it check storing and comparing; what ties the algorithm itself to fixed
// numbers is the CRC literals in WhatCountsAsAChange. With markup false the bytes are counted as
// they stand, tags included.
uint32_t ChecksumOf(const std::string& page, bool markup = true) {
  ContentChecksum checksum(markup);
  checksum.Add(page.data(), page.size());
  return checksum.Value();
}

TEST(ContentChecksum, WhatCountsAsAChange) {
  struct Case {
    const char* name;
    std::string before, after;
    bool same;
  };
  // The rows marked false guard the other side: a filter that drops too much, such as one that
  // folds case or takes a lone < for a tag, would make those pairs agree and hide a real change.
  const Case cases[] = {
      {"markup only", "<p>Hello <b>world</b></p>", "<div class=x>\n  Hello <i>world</i>\n</div>", true},
      {"a token in an attribute", "<input type=hidden value=\"tok123\">Hi <a href='/s?t=1'>x</a>",
       "<input type=hidden value=\"tok999\">Hi <a href='/s?t=2'>x</a>", true},
      {"a > inside a quoted value", "<a title=\"a>b\">x</a>", "<a title=\"c>d\">x</a>", true},
      {"script and style bodies", "<script>var t=1;</script><style>p{}</style>Hi",
       "<SCRIPT type=x>var t=2; if (a</b) {}</SCRIPT ><style media=all>b{}</style>Hi", true},
      {"comments and declarations", "<!DOCTYPE html><!-- build 1 -->Hi<!---->",
       "<!-- build 2 -- x -->Hi<?x y?>", true},
      {"runs of white space", "Hello   \n\t world", " Hello world ", true},
      {"a block's tag counts as a blank", "<td>1</td><td>2</td><br>3", "<td>1</td>\n<td>2</td>\n3", true},
      {"other tags count as nothing", "Season opens in May.", "Season <span>opens</span> in <b>May</b>.",
       true},
      {"text changed", "<p>Hello world</p>", "<p>Hello World</p>", false},
      {"text added", "<p>Hello</p>", "<p>Hello</p><p>again</p>", false},
      {"a < that opens nothing is text", "a < b", "a b", false},
      {"an end tag inside a script is not its end", "<script>x='</scripts>'</script>Hi", "Hi", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing the equality with the flag catches both errors at once: a change that is missed,
    // and a change reported for markup alone.
    EXPECT_EQ(ChecksumOf(c.before) == ChecksumOf(c.after), c.same);
  }
  // The checksum is CRC-32 of the visible text, and never 0 (no checksum yet).
  EXPECT_EQ(ChecksumOf("<b>Hello</b>\n world"), 0x8BD69E52u);  // CRC-32 of "Hello world"
  // A page that is all script has no visible text, and the CRC-32 of no bytes is 0. Left at 0,
  // such a page would look like one not checked before, so another value has to stand for it.
  EXPECT_EQ(ChecksumOf("<html><script>only()</script></html>"), 0xFFFFFFFFu);
  // A page that is no markup counts with every byte.
  EXPECT_NE(ChecksumOf("<b>x</b>", false), ChecksumOf("<i>x</i>", false));
  // The same literal as for the marked-up page above: there the tags go and the newline and blank
  // shrink to one blank, which leaves exactly these eleven bytes.
  EXPECT_EQ(ChecksumOf("Hello world", false), 0x8BD69E52u);
}

// Data from a socket comes in pieces of unpredictable size, so the checksum has to carry its place
// inside a tag, comment, script or run of blanks from one Add to the next. The script's a<b is
// there because its < must not be taken for markup at any split.
TEST(ContentChecksum, BlocksOfAnySizeGiveTheSameValue) {
  std::string page;
  for (int i = 0; i < 50; ++i)
    page += "<div class=\"c" + std::to_string(i) + "\"><!-- c --><script>if(a<b)x()</script>Item " +
            std::to_string(i) + " <b>bold</b>&amp;</div>\n";
  for (bool markup : {true, false}) {
    const uint32_t whole = ChecksumOf(page, markup);
    // Blocks of 1 split every tag and comment opener. 1000 tries a short last piece: the page is
    // 4230 bytes, so the fifth block starts at 4000 and std::min cuts it to 230 bytes instead of
    // reading past the end.
    for (size_t block : {1u, 2u, 3u, 7u, 64u, 1000u}) {
      SCOPED_TRACE(std::to_string(block) + (markup ? " markup" : " bytes"));
      ContentChecksum checksum(markup);
      for (size_t at = 0; at < page.size(); at += block)
        checksum.Add(page.data() + at, std::min(block, page.size() - at));
      EXPECT_EQ(checksum.Value(), whole);
    }
  }
}

class ContentCheckTest : public testsupport::NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    run.log.detailLogging = true;
    WriteSettingText("Monitor", "ContentWatch", "1");
  }
  // Joins the two results of a check: the returned verdict, and the ContentCheck that went in with
  // the stored checksum and came back with the new one and whether to keep it.
  struct Outcome {
    bool changed;
    ContentCheck check;
  };
  // Plays the part of the scan for one address. stored is what an earlier check would have kept, 0
  // when there was none. Nothing is written back here, so a test that wants a second check has to
  // pass the kept value itself.
  Outcome Check(const LoopbackServer& server, uint32_t stored) {
    ContentCheck check;
    check.stored = stored;
    const bool changed =
        CheckMonitoredUrl(run, "http://127.0.0.1:" + std::to_string(server.Port()) + "/page.html", 0, &check);
    return {changed, check};
  }
  std::string Url(const LoopbackServer& server) {
    return "http://127.0.0.1:" + std::to_string(server.Port()) + "/page.html";
  }
  // The status text stays until something replaces it, so a loop over cases has to clear it first,
  // or a check that says nothing would pass on the text of the case before.
  std::string Message() { return ui.status[platform::StatusPane::kMessage]; }
};

TEST_F(ContentCheckTest, PagesWithoutLastModified) {
  const std::string page = "<html><body><p>Trout season opens</p></body></html>";
  // Computed from the paragraph alone: the html and body tags around it add no visible text, so
  // the full page must give the same value.
  const uint32_t sum = ChecksumOf("<p>Trout season opens</p>");
  struct Case {
    const char* name;
    std::string response;
    uint32_t stored;
    bool changed, store;
    std::string message;  // the status text; the DETAIL line adds " for URL: ..."
  };
  // The rows differ in what is stored as well as in the page: 0 leads to a first check, sum to a
  // comparison. The binary body is built with its length of 6 because it begins with a zero byte,
  // where a plain C string would end.
  const Case cases[] = {
      {"first check", LoopbackServer::HttpResponse(page), 0, false, true, "Monitor: First content check"},
      {"same", LoopbackServer::HttpResponse(page), sum, false, false, "Monitor: Content same"},
      {"markup only",
       LoopbackServer::HttpResponse("<html>\n<body class=\"n1\">\n<p id=a>Trout season <em>opens</em></p>\n"
                                    "<script>track(123)</script></body></html>",
                                    "Content-Type: text/html; charset=utf-8\r\n"),
       sum, false, false, "Monitor: Content same"},
      // The changed checksum is kept in place of the old one.
      {"text changed", LoopbackServer::HttpResponse("<p>Trout season closes</p>"), sum, true, true,
       "Monitor: Content changed"},
      {"binary", LoopbackServer::HttpResponse(std::string("\0\x01<b>\xff", 6), "Content-Type: image/png\r\n"),
       0, false, true, "Monitor: First content check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server(LoopbackServer::Respond(c.response));
    ui.status.clear();
    const Outcome got = Check(server, c.stored);
    EXPECT_EQ(got.changed, c.changed);
    EXPECT_EQ(got.check.store, c.store);
    // The binary row is a first check too, but sum is not its checksum, so the comparison is
    // limited to the response that contains the page itself.
    if (c.stored == 0 && c.message == "Monitor: First content check" &&
        c.response.find(page) != std::string::npos) {
      EXPECT_EQ(got.check.checksum, sum);
    }
    // The new checksum has to come back along with the verdict. If the old one stayed in the
    // record, the next check would report the same change again.
    if (c.changed) {
      EXPECT_EQ(got.check.checksum, ChecksumOf("<p>Trout season closes</p>"));
    }
    EXPECT_EQ(Message(), c.message);
    // Comparing the whole log also proves that there is one line and no more. The address is put
    // together at run time because the server's port is known only once it runs.
    EXPECT_EQ(TakeLog(), std::vector<std::string>{c.message + " for URL: " + Url(server)});
  }
}

// Nothing is kept from a page that did not arrive whole, and a failed fetch never marks
// the result Modified; each says so in an ERROR line.
TEST_F(ContentCheckTest, FailuresKeepNothingAndChangeNothing) {
  using Mode = LoopbackServer::Mode;
  struct Case {
    const char* name;
    LoopbackServer::Script script;
    std::vector<std::string> log;  // "{U}": the address
  };
  const Case cases[] = {
      {"cut off mid-way",
       LoopbackServer::Respond("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n<p>only half"),
       {"Result not monitored. The page did not arrive whole for URL: {U}"}},
      {"stalled mid-way",
       {Mode::kSendThenStall, "HTTP/1.0 200 OK\r\n\r\n<p>only half"},
       {"110 Error occurred during recv().",
        "Result not monitored. The page did not arrive whole for URL: {U}"}},
      {"reset",
       {Mode::kReset, ""},
       {"104 Error occurred during recv().",
        "Result not monitored. The page did not arrive whole for URL: {U}"}},
      {"nothing at all", {Mode::kCloseAtOnce, ""}, {"Result not monitored. No HTTP response for URL: {U}"}},
      {"0 bytes",
       LoopbackServer::Respond(LoopbackServer::HttpResponse("")),
       {"Result not monitored. The page is empty for URL: {U}"}},
      {"an error page",
       LoopbackServer::Respond("HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"),
       {"Result not monitored. Server answered 404 Not Found for URL: {U}"}},
      {"a status other than 200",
       LoopbackServer::Respond("HTTP/1.0 203 Non-Authoritative Information\r\n\r\n<p>copy</p>"),
       {"Result not monitored. Server answered 203 Non-Authoritative Information for URL: {U}"}},
  };
  // The stalled server sends half a page and then nothing, so that check ends only when the
  // receive times out. The low setting keeps the wait short, which counts twice because each case
  // is checked with two stored values.
  WriteSettingText("Network", "Timeout", "1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server(c.script);
    // 0 would take the path of a first check and 12345 that of a comparison. Half a page must
    // neither become the first checksum nor count as a change against an old one.
    for (uint32_t stored : {0u, 12345u}) {
      const Outcome got = Check(server, stored);
      EXPECT_FALSE(got.changed);
      EXPECT_FALSE(got.check.store);
      std::vector<std::string> expected;
      // The line is a copy because replace changes it in place, and the case's text is needed
      // again for the second stored value. Lines without the mark, such as the recv() errors, are
      // expected as written.
      for (std::string line : c.log) {
        const size_t at = line.find("{U}");
        expected.push_back(at == std::string::npos ? line : line.replace(at, 3, Url(server)));
      }
      EXPECT_EQ(TakeLog(), expected);
    }
  }
}

// A page of 100 MB is read a block at a time; its checksum is kept like any other.
TEST_F(ContentCheckTest, AHundredMegabytePage) {
  std::string body(100 * 1000 * 1000, 'x');
  // Marks a byte in every 4093 so that the blocks are not all alike, and one taken in place of
  // another shows in the checksum. For example, offset 4093 gets 4093 % 251 = 77, and offset 8186
  // gets 154.
  for (size_t at = 0; at < body.size(); at += 4093) body[at] = static_cast<char>(at % 251);
  // Taken before the body is cleared below, and with markup false, since the response is sent as
  // application/octet-stream and counts byte by byte.
  const uint32_t sum = ChecksumOf(body, false);
  LoopbackServer server(LoopbackServer::Respond(
      LoopbackServer::HttpResponse(body, "Content-Type: application/octet-stream\r\n")));
  body.clear();
  const Outcome got = Check(server, 0);
  EXPECT_TRUE(got.check.store);
  EXPECT_EQ(got.check.checksum, sum);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"Monitor: First content check for URL: " + Url(server)});
}

TEST_F(ContentCheckTest, OffOrWithLastModifiedTheContentIsNotLookedAt) {
  LoopbackServer plain(LoopbackServer::Respond(LoopbackServer::HttpResponse("<p>text</p>")));
  // Overrides the 1 written in SetUp. The page is one that would otherwise be a first check, so a
  // store of true here would mean that the switch is ignored.
  WriteSettingText("Monitor", "ContentWatch", "0");
  Outcome got = Check(plain, 0);
  EXPECT_FALSE(got.changed);
  EXPECT_FALSE(got.check.store);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"Result not monitored. Server does not support Last-Modified "
                                                "for URL: " +
                                                Url(plain)});

  // With the switch on again, the Last-Modified header is the one thing that keeps the content out
  // of the decision.
  WriteSettingText("Monitor", "ContentWatch", "1");
  LoopbackServer dated(LoopbackServer::Respond(
      LoopbackServer::HttpResponse("<p>text</p>", "Last-Modified: Mon, 02 Jan 2006 15:04:05 GMT\r\n")));
  got = Check(dated, 1);  // a stored checksum that differs: still judged by the date alone
  EXPECT_TRUE(got.changed);
  EXPECT_FALSE(got.check.store);
  EXPECT_EQ(Message(), "Monitor: Newer");
  // A newer date shows in the status text alone: no line is logged, although detail logging is on.
  EXPECT_EQ(TakeLog(), std::vector<std::string>{});
}

// Whole scans of a monitored https page that nginx serves without Last-Modified.
class ContentScanTest : public testsupport::RunProject {
 protected:
  void SetUp() override {
    RunProject::SetUp();
    const testsupport::TestCertificates& certs = testsupport::TestCertificates::Get();
    if (!certs.error.empty()) GTEST_SKIP() << certs.error;
    if (!testsupport::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
    WriteDefaultSubjects();
    Open();
    run.log.errorLogging = true;
    // Clears the settings of earlier tests. It has to come before the two writes below, which
    // would otherwise be deleted with the file.
    std::remove(SettingsFilePath().c_str());
    // The server's certificate comes from the test authority, so the client has to be told to
    // trust that authority before an https fetch can succeed.
    WriteSettingText("Network", "TrustedCA", certs.caFile);
    WriteSettingText("Monitor", "ContentWatch", "1");
    // Takes the last part of the project directory's path to keep the roots of different tests
    // apart: /tmp/abc gives the name root-abc.
    root = testsupport::MakeTempDir("root-" + dir.substr(dir.rfind('/') + 1));
    // SSI leaves Last-Modified out of every page it serves.
    nginx = std::make_unique<testsupport::NginxServer>(
        root, testsupport::NginxOptions{certs.good.certificate, certs.good.key, "    ssi on;\n"});
    ASSERT_NE(nginx->Port(), 0) << nginx->Error();
    ASSERT_EQ(StartSockets(), 0);
  }
  void TearDown() override { StopSockets(); }
  void Page(const std::string& html) { testsupport::WriteFile(root + "/page.html", html); }
  // STAT and the raw CRC field of the one result.
  std::pair<char, std::string> Stored() {
    // Closing and opening the table again makes the values come from the file and not from memory.
    // Afterwards the record pointer is on record 1, and the field checks that follow a call to
    // Stored rely on that.
    Close();
    Open();
    EXPECT_TRUE(Table().GoTo(1));
    return {Table().FieldOf(results::kStat).Char(), std::string(Table().FieldOf(results::kCrc).Raw())};
  }
  // Right-aligns the number in the ten columns of the field: 12345 becomes five blanks and the
  // digits. The largest 32-bit value, 4294967295, has ten digits, so the count of blanks cannot go
  // below zero.
  static std::string Field(uint32_t checksum) {
    std::string digits = std::to_string(checksum);
    return std::string(10 - digits.size(), ' ') + digits;
  }

  std::string root;
  std::unique_ptr<testsupport::NginxServer> nginx;
};

TEST_F(ContentScanTest, TheChecksumIsKeptAndAChangeMarksModifiedOnce) {
  Page("<html><body><h1>Trout</h1><p>Season opens in May.</p></body></html>");
  Add({"Java", "Web", "Watched", "https://localhost:" + std::to_string(nginx->Port()) + "/page.html", 'O',
       'D'});
  ASSERT_TRUE(Table().GoTo(1));
  // Read before the first scan, to show at the end that a change moves MODIFIED and leaves this
  // time alone.
  const long long firstFound = Table().FieldOf(results::kDatetime).Int();
  const std::string field = Field(ChecksumOf("<h1>Trout</h1><p>Season opens in May.</p>"));

  EXPECT_EQ(MonitorScan(run, "Java"), 0);
  EXPECT_EQ(Stored(), std::make_pair('O', field));
  EXPECT_EQ(TakeLog(), std::vector<std::string>{});

  // The same words in other markup: line breaks beside block tags, attributes, a bold word and a
  // script. None of it reaches the visible text, so both the field and the status must stay.
  Page(
      "<html>\n<body class=\"v2\"><h1 id=t>Trout</h1>\n<p>Season opens in <b>May</b>.</p>"
      "<script>var build = 77;</script></body></html>");
  EXPECT_EQ(MonitorScan(run, "Java"), 0);
  EXPECT_EQ(Stored(), std::make_pair('O', field));

  // A change: the new checksum is kept, and MODIFIED becomes the time of the check.
  Page("<html><body><h1>Trout</h1><p>Season opens in June.</p></body></html>");
  const std::string changed = Field(ChecksumOf("<h1>Trout</h1><p>Season opens in June.</p>"));
  // Taken before the scan so that MODIFIED can be checked as a range, from here to the time after
  // the scan. An exact comparison would fail whenever the clock moved on in between.
  const long long before = platform::Now();
  EXPECT_EQ(MonitorScan(run, "Java"), 1);
  EXPECT_EQ(Stored(), std::make_pair('M', changed));
  EXPECT_GE(Table().FieldOf(results::kModified).Int(), before);
  EXPECT_LE(Table().FieldOf(results::kModified).Int(), platform::Now());
  EXPECT_EQ(Table().FieldOf(results::kDatetime).Int(), firstFound);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{});

  // The same page again is no change.
  EXPECT_EQ(MonitorScan(run, "Java"), 0);
  // The count of 0 above depends on this value: the page is compared with the checksum kept by the
  // scan before, not with the very first one.
  EXPECT_EQ(Stored().second, changed);
}

}  // namespace
