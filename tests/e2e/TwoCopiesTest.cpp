// Two copies of the real trawl running one project's unattended search at the same moment,
// as two schedulers may start them: both record the same page of many links from a
// loopback server into the one results table, on a new project (the table made by
// whichever copy comes first) and on one whose table exists. Neither fails, no result is
// recorded twice, and the table agrees with its index.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/BoatsSubject.h"
#include "platform/Profile.h"
#include "results/ResultsTable.h"
#include "support/HttpServers.h"
#include "support/ProjectFixture.h"
#include "support/TestSupport.h"

namespace {

using testsupport::LoopbackServer;
using testsupport::ProcessResult;

constexpr int kLinks = 400;

std::string ManyLinks() {
  std::string page = "<HTML><BODY>\n";
  for (int i = 0; i < kLinks; ++i)
    page +=
        "<A HREF=\"http://fish.example/" + std::to_string(i) + ".html\">Fish " + std::to_string(i) + "</A>\n";
  return page + "</BODY></HTML>";
}

// The lines of text, split at LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The tab-separated columns of one line of trawl-db dump.
std::vector<std::string> Columns(const std::string& line) {
  std::vector<std::string> columns;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    columns.push_back(line.substr(start, tab - start));
  columns.push_back(line.substr(start));
  return columns;
}

TEST(TwoCopies, UnattendedRunsOfOneProjectAtOnceNeitherFailNorRecordTwice) {
  LoopbackServer server(LoopbackServer::Respond(LoopbackServer::HttpResponse(ManyLinks())));
  ASSERT_NE(server.Port(), 0);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string dir = testsupport::MakeTempDir("twocopies" + std::to_string(round));
    const std::string home = dir + "/home";
    std::filesystem::create_directories(home);
    ASSERT_TRUE(platform::WriteProfileString(home + "/trawl.INI", "trawl", "Install", "1700000000"));
    const std::string project = testsupport::WriteProject(dir, "FISH", "Fishing Trip");
    const std::string data = dir + "/FISH.DIR";
    WriteBoatsSubject(data, "127.0.0.1:" + std::to_string(server.Port()));
    // No output file (the two copies would only replace each other's), no delay.
    ASSERT_TRUE(platform::WriteProfileString(project, "U", "Output", "0"));
    ASSERT_TRUE(platform::WriteProfileString(project, "U", "DelayOn", "0"));
    // Every other round the table exists before the copies start.
    const bool tableExists = round % 2 == 1;
    if (tableExists) results::ResultsTable made(data, project);

    auto run = [&] {
      return testsupport::RunProcess(
          {testsupport::BinDir() + "/trawl", "--batch", "/U", "/E", project},
          {"TRAWL_HOME=" + home, "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}, 120);
    };
    std::future<ProcessResult> first = std::async(std::launch::async, run);
    std::future<ProcessResult> second = std::async(std::launch::async, run);
    for (const ProcessResult& r : {first.get(), second.get()}) {
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.err, "");
    }

    const std::string table = data + "/FISH.DBF";
    ProcessResult check = testsupport::RunProcess({testsupport::BinDir() + "/trawl-db", "check", table});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    ProcessResult dump = testsupport::RunProcess({testsupport::BinDir() + "/trawl-db", "dump", table});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const std::vector<std::string> lines = Lines(dump.out);
    ASSERT_FALSE(lines.empty());
    // Record number, deleted mark, DATETIME, MODIFIED, TAGGED, SUBJECT, SEARCH, TITLE, URL ...
    std::set<std::tuple<std::string, std::string, std::string, std::string>> seen;
    for (size_t i = 1; i < lines.size(); ++i) {
      const std::vector<std::string> c = Columns(lines[i]);
      ASSERT_GT(c.size(), 8u) << lines[i];
      EXPECT_TRUE(seen.insert({c[5], c[6], c[7], c[8]}).second) << "recorded twice: " << lines[i];
    }
    EXPECT_EQ(lines.size() - 1, static_cast<size_t>(kLinks));
  }
}

}  // namespace
