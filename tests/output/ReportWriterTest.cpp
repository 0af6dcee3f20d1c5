// The written report over a real results table: the index expressions, the page byte for
// byte for each layout, the address list, duplicates, selected results, titles and
// addresses that hold markup, the files a write leaves behind (none but its own), and
// the file replaced whole or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "output/HomePage.h"
#include "output/ReportLayout.h"
#include "output/ReportWriter.h"
#include "platform/FileReplacementFaults.h"
#include "platform/Profile.h"
#include "platform/ProgramPaths.h"
#include "support/TableFixture.h"

namespace {

using testsupport::WantedResult;

// Section keys and the two index expressions they should give. Keys left out of the map take their
// defaults, so each case names only what differs.
struct ExpressionCase {
  const char* name;
  std::map<std::string, std::string> keys;  // of section W
  const char* sort;
  const char* filter;
};

// The # means not equal: each status or kind that is left out adds one such term, and the test for
// deleted records comes last in every filter. TAGGED is padded to ten places by STR so that
// numbers sort correctly as text. In the last case -1 switches PType on, so STAT stays in the sort
// although SType is 0.
const ExpressionCase kExpressionCases[] = {
    {"defaults", {}, "SUBJECT+STAT+TITLE", "STAT#'O'.AND.STAT#'R'.AND. .NOT. DELETED()"},
    {"status first, by date",
     {{"PSubj", "0"}, {"PType", "1"}, {"SSubj", "1"}, {"SType", "0"}, {"ByDate", "1"}},
     "STAT+SUBJECT+STR(TAGGED,10,0)",
     "STAT#'O'.AND.STAT#'R'.AND. .NOT. DELETED()"},
    {"no grouping, every status",
     {{"PSubj", "0"}, {"SType", "0"}, {"Old", "1"}, {"Rejects", "1"}},
     "TITLE",
     ".NOT. DELETED()"},
    {"every exclusion",
     {{"New", "0"},
      {"Modified", "0"},
      {"ExMonitored", "1"},
      {"ExNonMonitored", "1"},
      {"ExViewed", "1"},
      {"ExNonViewed", "1"}},
     "SUBJECT+STAT+TITLE",
     "STAT#'N'.AND.STAT#'M'.AND.STAT#'O'.AND.STAT#'R'.AND.TYPE#'N'.AND.TYPE#'D'.AND.VIEWED#'Y'.AND."
     "VIEWED#'N'.AND. .NOT. DELETED()"},
    // Any number that is not 0 is on.
    {"flags as numbers",
     {{"PSubj", "7"}, {"SType", "0"}, {"PType", "-1"}, {"Old", "2"}},
     "SUBJECT+STAT+TITLE",
     "STAT#'R'.AND. .NOT. DELETED()"},
};

class ReportWriterTest : public testsupport::TableProject {
 protected:
  void SetUp() override {
    TableProject::SetUp();
    Open();
    output = dataDir + "/CURRENT.HTM";
  }
  void Keys(const std::map<std::string, std::string>& keys) {
    for (const auto& [key, value] : keys)
      ASSERT_TRUE(platform::WriteProfileString(projectPath, "W", key, value));
  }
  ReportRequest Request(int kind = kOutputHtmlFile) {
    ReportRequest request;
    request.projectPath = projectPath;
    request.section = "W";
    request.title = title;
    request.outputKind = kind;
    request.outputPath = output;
    request.table = &Table();
    return request;
  }
  std::string Write(int kind = kOutputHtmlFile, const std::unordered_set<std::string>* selected = nullptr) {
    ReportRequest request = Request(kind);
    request.selected = selected;
    written = WriteReport(request, &error);
    return testsupport::Exists(output) ? testsupport::ReadFile(output) : "(no file)";
  }
  static std::string Page(const std::string& body) {
    return "<HTML>\n<HEAD>\n<TITLE>Results</TITLE>\n<H1><CENTER>Results</CENTER></H1>\n</HEAD>\n<BODY>\n" +
           body + "<HR>" + kReportCreditLine + "</BODY>\n</HTML>\n";
  }
  static std::string Item(const std::string& url, const std::string& title) {
    return "<LI><A HREF=" + url + ">" + title + "</A></LI>\n";
  }
  static std::string Line(const std::string& url, const std::string& title) {
    return "<A HREF=" + url + ">" + title + "</A><BR>\n";
  }
  std::string output;
  std::string title = "Results";
  bool written = false;  // what the last Write returned, with its message
  std::string error;
};

TEST_F(ReportWriterTest, IndexExpressionsFollowTheSection) {
  for (const ExpressionCase& c : kExpressionCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(platform::RemoveProfileSection(projectPath, "W"));
    Keys(c.keys);
    results::FilterSettings filter;
    results::LoadFilterSettings(projectPath, "W", filter);
    ReportGrouping grouping;
    LoadReportGrouping(projectPath, "W", grouping);
    EXPECT_EQ(ReportSortExpression(grouping, filter), c.sort);
    EXPECT_EQ(ReportFilterExpression(filter), c.filter);
  }
}

// With every default: one subject, its Modified result, then its New ones by title.
TEST_F(ReportWriterTest, DefaultLayoutByteForByte) {
  Add({"Java", "Web", "Beta", "http://b.example/", 'N'});
  Add({"Java", "Web", "Changed", "http://c.example/", 'M'});
  Add({"Java", "News", "Alpha", "http://a.example/", 'N'});
  Add({"Java", "Web", "Gone", "http://gone.example/", 'O'});
  EXPECT_EQ(Write(), Page("<H2>Java</H2><UL><H3>Modified</H3><UL>" + Item("http://c.example/", "Changed") +
                          "</UL><H3>New</H3><UL>" + Item("http://a.example/", "Alpha") +
                          Item("http://b.example/", "Beta") + "</UL></UL>"));
}

struct LayoutCase {
  const char* name;
  std::map<std::string, std::string> keys;
  std::string body;
};

TEST_F(ReportWriterTest, LayoutsGroupOrderAndLeaveOut) {
  Add({"Cars", "Web", "Zebra", "http://z.example/", 'N', 'N', 'N', 300});
  Add({"Cars", "Web", "Apple", "http://a.example/", 'M', 'D', 'Y', 200});
  Add({"Boats", "Web", "Mango", "http://m.example/", 'N', 'N', 'Y', 100});
  Add({"Boats", "News", "Mango", "http://same.example/", 'N', 'D', 'N', 400});
  Add({"Boats", "News", "Kiwi", "http://same.example/", 'O', 'N', 'N', 500});
  Add({"Cars", "News", "Pear", "http://p.example/", 'R', 'N', 'N', 600});
  // A deleted result never appears, whatever the filter includes.
  Add({"Cars", "Web", "Deleted", "http://d.example/", 'N'});
  ASSERT_TRUE(Table().GoTo(7));
  ASSERT_TRUE(Table().Data()->Delete().ok());

  const LayoutCase cases[] = {
      // A secondary key orders without its primary, but heads nothing.
      {"no primary grouping: line breaks, no headings",
       {{"PSubj", "0"}, {"SType", "0"}, {"SSubj", "1"}},
       Line("http://m.example/", "Mango") + Line("http://same.example/", "Mango") +
           Line("http://a.example/", "Apple") + Line("http://z.example/", "Zebra")},
      {"status, then subject",
       {{"PSubj", "0"}, {"PType", "1"}, {"SSubj", "1"}, {"SType", "0"}},
       "<H2>Modified</H2><UL><H3>Cars</H3><UL>" + Item("http://a.example/", "Apple") +
           "</UL></UL><H2>New</H2><UL><H3>Boats</H3><UL>" + Item("http://m.example/", "Mango") +
           Item("http://same.example/", "Mango") + "</UL><H3>Cars</H3><UL>" +
           Item("http://z.example/", "Zebra") + "</UL></UL>"},
      {"subject only, by date, every status",
       {{"SType", "0"}, {"ByDate", "1"}, {"Old", "1"}, {"Rejects", "1"}, {"ExDupURLs", "0"}},
       "<H2>Boats</H2><UL>" + Item("http://m.example/", "Mango") + Item("http://same.example/", "Mango") +
           Item("http://same.example/", "Kiwi") + "</UL><H2>Cars</H2><UL>" +
           Item("http://a.example/", "Apple") + Item("http://z.example/", "Zebra") +
           Item("http://p.example/", "Pear") + "</UL>"},
      {"duplicate addresses: the first in report order",
       {{"SType", "0"}, {"Old", "1"}},
       "<H2>Boats</H2><UL>" + Item("http://same.example/", "Kiwi") + Item("http://m.example/", "Mango") +
           "</UL><H2>Cars</H2><UL>" + Item("http://a.example/", "Apple") +
           Item("http://z.example/", "Zebra") + "</UL>"},
      {"duplicate titles, not addresses",
       {{"SType", "0"}, {"ExDupTitles", "1"}, {"ExDupURLs", "0"}},
       "<H2>Boats</H2><UL>" + Item("http://m.example/", "Mango") + "</UL><H2>Cars</H2><UL>" +
           Item("http://a.example/", "Apple") + Item("http://z.example/", "Zebra") + "</UL>"},
      {"monitored and viewed left out",
       {{"PSubj", "0"}, {"SType", "0"}, {"ExMonitored", "1"}, {"ExViewed", "1"}},
       Line("http://z.example/", "Zebra")},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(platform::RemoveProfileSection(projectPath, "W"));
    Keys(c.keys);
    EXPECT_EQ(Write(), Page(c.body));
  }
}

// Whichever statuses are left out, and whether the index is built over every record (Old
// shown) or over those of the statuses shown only, the page holds every record of a shown
// status, a status of no known name among them, in the same order and with the same
// duplicates left out.
TEST_F(ReportWriterTest, StatusesLeftOutAndUnknownOnes) {
  Add({"Java", "Web", "Alpha", "http://a.example/", 'N'});
  Add({"Java", "Web", "Beta", "http://b.example/", 'O'});
  Add({"Java", "Web", "Gamma", "http://c.example/", 'M'});
  Add({"Java", "Web", "Delta", "http://d.example/", 'R'});
  Add({"Java", "Web", "Omega", "http://o.example/", 'N'});
  Add({"Boats", "Web", "Zeta", "http://z.example/", 'O'});
  Add({"Boats", "Web", "Eta", "http://a.example/", 'M'});
  ASSERT_TRUE(Table().GoTo(5));
  ASSERT_TRUE(Table().FieldOf(results::kStat).Assign("X").ok());
  ASSERT_TRUE(Table().Data()->Flush().ok());
  const std::string eta =
      "<H2>Boats</H2><UL><H3>Modified</H3><UL>" + Item("http://a.example/", "Eta") + "</UL>";
  const std::string omega = "<H3>Unknown</H3><UL>" + Item("http://o.example/", "Omega") + "</UL></UL>";
  const LayoutCase cases[] = {
      {"New and Modified",
       {},
       eta + "</UL><H2>Java</H2><UL><H3>Modified</H3><UL>" + Item("http://c.example/", "Gamma") + "</UL>" +
           omega},
      {"Rejects only",
       {{"New", "0"}, {"Modified", "0"}, {"Rejects", "1"}},
       "<H2>Java</H2><UL><H3>Rejects</H3><UL>" + Item("http://d.example/", "Delta") + "</UL>" + omega},
      {"New and Old",
       {{"Modified", "0"}, {"Old", "1"}},
       "<H2>Boats</H2><UL><H3>Old</H3><UL>" + Item("http://z.example/", "Zeta") +
           "</UL></UL><H2>Java</H2><UL><H3>New</H3><UL>" + Item("http://a.example/", "Alpha") +
           "</UL><H3>Old</H3><UL>" + Item("http://b.example/", "Beta") + "</UL>" + omega},
      {"no known status", {{"New", "0"}, {"Modified", "0"}}, "<H2>Java</H2><UL>" + omega},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(platform::RemoveProfileSection(projectPath, "W"));
    Keys(c.keys);
    EXPECT_EQ(Write(), Page(c.body));
  }
}

TEST_F(ReportWriterTest, AddressListHasOnlyAddressesWithCrLf) {
  Add({"Java", "Web", "Beta", "http://b.example/", 'N'});
  Add({"Java", "Web", "Alpha", "http://a.example/", 'N'});
  Add({"Java", "News", "Alpha again", "http://a.example/", 'N'});
  output = dataDir + "/URLLIST.TXT";
  EXPECT_EQ(Write(kOutputUrlList), "http://a.example/\r\nhttp://b.example/\r\n");
  // Kind 0 and kinds without a known bit write no file at all.
  for (int kind : {kOutputNothing, 1, 16}) {
    output = dataDir + "/NONE" + std::to_string(kind);
    EXPECT_EQ(Write(kind), "(no file)") << kind;
  }
}

TEST_F(ReportWriterTest, SelectedOnlyMatchesWholeRecordNumbers) {
  for (int i = 1; i <= 123; ++i)
    Add({"Java", "Web", "Result " + std::to_string(i), "http://r.example/" + std::to_string(i), 'N'});
  ASSERT_TRUE(platform::WriteProfileString(projectPath, "W", "SType", "0"));
  const std::unordered_set<std::string> twelve{"12"};
  EXPECT_EQ(Write(kOutputHtmlFile, &twelve),
            Page("<H2>Java</H2><UL>" + Item("http://r.example/12", "Result 12") + "</UL>"));
  const std::unordered_set<std::string> none;
  EXPECT_EQ(Write(kOutputHtmlFile, &none), Page(""));
}

// A title or address cannot open or close a tag or add an attribute; entities already in a
// title stay as they are, and the longest values the table holds come out whole.
TEST_F(ReportWriterTest, MarkupInTitlesAndAddressesIsWrittenAsText) {
  const std::string longTitle(80, 't');
  const std::string longUrl = "http://long.example/" + std::string(220, 'u');
  Add({"Java", "Web", "<script>alert(\"x\")</script> &amp; more", "http://x.example/a b\"<c>'d", 'N'});
  Add({"Java", "Web", longTitle, longUrl, 'N'});
  ASSERT_TRUE(platform::WriteProfileString(projectPath, "W", "SType", "0"));
  EXPECT_EQ(Write(), Page("<H2>Java</H2><UL>" +
                          Item("http://x.example/a%20b%22%3Cc%3E%27d",
                               "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; more") +
                          Item(longUrl, longTitle) + "</UL>"));
}

// The project's title and a subject heading are text as titles are, whichever heading the
// subject is under; ordinary ones stay byte for byte (every other test of the page).
TEST_F(ReportWriterTest, MarkupInTheProjectTitleAndSubjectsIsWrittenAsText) {
  Add({"</H2><script>alert(\"s\")</script>", "Web", "Beta", "http://b.example/", 'N'});
  title = "</TITLE><script>t</script> & <H1>";
  const std::string shownTitle = "&lt;/TITLE&gt;&lt;script&gt;t&lt;/script&gt; & &lt;H1&gt;";
  const std::string subject = "&lt;/H2&gt;&lt;script&gt;alert(&quot;s&quot;)&lt;/script&gt;";
  const std::string head = "<HTML>\n<HEAD>\n<TITLE>" + shownTitle + "</TITLE>\n<H1><CENTER>" + shownTitle +
                           "</CENTER></H1>\n</HEAD>\n<BODY>\n";
  const std::string foot = "<HR>" + std::string(kReportCreditLine) + "</BODY>\n</HTML>\n";
  const std::string item = Item("http://b.example/", "Beta");
  EXPECT_EQ(Write(), head + "<H2>" + subject + "</H2><UL><H3>New</H3><UL>" + item + "</UL></UL>" + foot);
  Keys({{"PSubj", "0"}, {"PType", "1"}, {"SSubj", "1"}, {"SType", "0"}});
  EXPECT_EQ(Write(), head + "<H2>New</H2><UL><H3>" + subject + "</H3><UL>" + item + "</UL></UL>" + foot);
}

TEST_F(ReportWriterTest, SettingsHrefReplacesTheCreditLine) {
  ASSERT_TRUE(
      platform::WriteProfileString(projectPath, "Settings", "HREF", "<A HREF=http://me.example/>Me</A>"));
  const std::string page = Write();
  EXPECT_EQ(page.substr(page.find("<HR>")), "<HR><A HREF=http://me.example/>Me</A></BODY>\n</HTML>\n");
}

std::vector<std::string> TempNames() {
  std::vector<std::string> names = testsupport::DirectoryEntries(platform::PrivateTempDir());
  std::erase_if(names, [](const std::string& name) { return name.rfind("~RP", 0) != 0; });
  return names;
}

// The write only reads the table: the files are the same afterwards, the record pointer
// and the selected tag where they were, and the temporary index is gone.
TEST_F(ReportWriterTest, LeavesTheTableAsItWasAndNoIndexBehind) {
  Add({"Java", "Web", "Beta", "http://b.example/", 'N'});
  Add({"Java", "Web", "Alpha", "http://a.example/", 'M'});
  xbase::Table* data = Table().Data();
  ASSERT_TRUE(data->SelectTag(Table().TagOf(results::kTitlTag)).ok());
  ASSERT_TRUE(data->Go(2).ok());
  ASSERT_TRUE(data->Flush().ok());
  const std::string dbf = testsupport::ReadFile(dataDir + "/RESULTS.DBF");
  const std::string cdx = testsupport::ReadFile(dataDir + "/RESULTS.CDX");
  Write();
  EXPECT_EQ(data->RecNo(), 2u);
  EXPECT_EQ(data->SelectedTag(), Table().TagOf(results::kTitlTag));
  ASSERT_TRUE(data->Flush().ok());
  EXPECT_EQ(testsupport::ReadFile(dataDir + "/RESULTS.DBF"), dbf);
  EXPECT_EQ(testsupport::ReadFile(dataDir + "/RESULTS.CDX"), cdx);
  EXPECT_EQ(TempNames(), std::vector<std::string>{});
}

TEST_F(ReportWriterTest, AnOutputFileThatCannotBeMadeIsReported) {
  Add({"Java", "Web", "Beta", "http://b.example/", 'N'});
  output = dataDir + "/NO SUCH DIR/CURRENT.HTM";
  EXPECT_EQ(Write(), "(no file)");
  EXPECT_EQ(ui.MessageLines(),
            std::vector<std::string>{"[Couldn't open for WRITE] " + output + "\nNo such file or directory"});
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A report replaces the file whole, through a new file beside it: the old file's mode
// stays, and a symbolic link stays a link whose target gets the page, written in the
// target's directory.
TEST_F(ReportWriterTest, AReportReplacesTheFileAndKeepsItsModeAndLink) {
  Add({"Java", "Web", "Beta", "http://b.example/", 'N'});
  const std::string expected = Write();
  testsupport::WriteFile(output, "old page");
  ASSERT_EQ(chmod(output.c_str(), 0604), 0);
  EXPECT_EQ(Write(), expected);
  EXPECT_TRUE(written);
  EXPECT_EQ(ModeOf(output), 0604u);

  const std::string elsewhere = testsupport::MakeTempDir("report-target");
  const std::string target = elsewhere + "/page.htm";
  testsupport::WriteFile(target, "old page");
  output = dataDir + "/LINK.HTM";
  ASSERT_EQ(symlink(target.c_str(), output.c_str()), 0);
  const std::vector<std::string> before = testsupport::DirectoryEntries(dataDir);
  EXPECT_EQ(Write(), expected);
  struct stat st {};
  ASSERT_EQ(lstat(output.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(testsupport::ReadFile(target), expected);
  EXPECT_EQ(testsupport::DirectoryEntries(elsewhere), std::vector<std::string>{"page.htm"});
  EXPECT_EQ(testsupport::DirectoryEntries(dataDir), before);
  // A link to a file not there yet makes it.
  ASSERT_EQ(unlink(target.c_str()), 0);
  EXPECT_EQ(Write(), expected);
  EXPECT_EQ(testsupport::ReadFile(target), expected);
  EXPECT_TRUE(ui.messages.empty());
}

struct FaultCase {
  const char* name;
  platform::ReplacementStep step;
  int kind;
};

// A full disk at any step of the write (the first piece, the last flush, the sync, the
// close, the rename) leaves the old file as it was and no new file behind, shows the
// failure and tells the caller.
TEST_F(ReportWriterTest, AFailedWriteKeepsTheOldFile) {
  for (int i = 1; i <= 3000; ++i)  // more than one piece of the page
    Add({"Java", "Web", "Result " + std::to_string(i), "http://r.example/" + std::to_string(i), 'N'});
  using Step = platform::ReplacementStep;
  const FaultCase cases[] = {
      {"create", Step::kCreate, kOutputHtmlFile},
      {"write", Step::kWrite, kOutputHtmlFile},
      {"sync", Step::kSync, kOutputHtmlFile},
      {"close", Step::kClose, kOutputHtmlFile},
      {"rename", Step::kRename, kOutputHtmlFile},
      {"address list, write", Step::kWrite, kOutputUrlList},
      {"address list, rename", Step::kRename, kOutputUrlList},
  };
  const std::string cause = std::strerror(ENOSPC);
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFile(output, "the last good report");
    ASSERT_EQ(chmod(output.c_str(), 0640), 0);
    const std::vector<std::string> before = testsupport::DirectoryEntries(dataDir);
    ui.messages.clear();
    platform::SetReplacementFaultForTesting([&c](Step step) { return step == c.step; });
    EXPECT_EQ(Write(c.kind), "the last good report");
    platform::SetReplacementFaultForTesting(nullptr);
    EXPECT_FALSE(written);
    EXPECT_EQ(ModeOf(output), 0640u);
    EXPECT_EQ(testsupport::DirectoryEntries(dataDir), before);
    const bool opening = c.step == Step::kCreate;
    EXPECT_EQ(ui.MessageLines(),
              std::vector<std::string>{opening ? "[Couldn't open for WRITE] " + output + "\n" + cause
                                               : "[Error] Couldn't write " + output + "\n" + cause});
    EXPECT_EQ(error, (opening ? "Couldn't open for WRITE " : "Couldn't write ") + output + ": " + cause);
  }
}

// A real full disk: /dev/full, through a link the user set, fails at the write.
TEST_F(ReportWriterTest, AFullDiskIsReported) {
  Add({"Java", "Web", "Beta", "http://b.example/", 'N'});
  output = dataDir + "/FULL.HTM";
  ASSERT_EQ(symlink("/dev/full", output.c_str()), 0);
  EXPECT_FALSE(WriteReport(Request(), &error));
  EXPECT_EQ(ui.MessageLines(),
            std::vector<std::string>{"[Error] Couldn't write " + output + "\n" + std::strerror(ENOSPC)});
}

}  // namespace
