// File > Import Subscriptions over a real project: a list's groups become subjects (new ones,
// and feeds added to a subject of the same title), each feed a feed search of the Web
// Search module; addresses a subject asks already are passed over, a full subject goes on
// in "TITLE (2)", and a missing module or a bad file changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/SubscriptionImport.h"
#include "platform/FileNames.h"
#include "platform/Profile.h"
#include "platform/ProgramPaths.h"
#include "support/ResultsFixture.h"

namespace {

class SubscriptionImportTest : public testsupport::ResultsProject {
 protected:
  void SetUp() override {
    ResultsProject::SetUp();
    // Only found, never loaded, by the import: any file of that name is the module.
    module = platform::ProgramDirectory() + "/websearch.QMX";
    testsupport::WriteFile(module, "module");
  }
  // Imports the list text (written to dir/NAME) and returns the messages shown.
  std::vector<std::string> Import(const std::string& name, const std::string& opml) {
    const std::string path = dir + "/" + name;
    testsupport::WriteFile(path, opml);
    ui.messages.clear();
    ui.fileAnswers.push_back(path);
    ImportSubscriptions(doc);
    return ui.MessageLines();
  }
  std::vector<std::string> SubjectTitles() {
    std::vector<std::string> titles;
    for (const auto& subject : doc.m_subjects) titles.push_back(subject->m_szTitle);
    return titles;
  }
  CSubject* Subject(const std::string& title) {
    for (const auto& subject : doc.m_subjects)
      if (subject->m_szTitle == title) return subject.get();
    return nullptr;
  }
  // "title|Server URL" of each search of the subject, in list order.
  std::vector<std::string> Searches(const std::string& subjectTitle) {
    std::vector<std::string> searches;
    CSubject* subject = Subject(subjectTitle);
    if (!subject) return searches;
    for (const auto& s : subject->m_searches)
      searches.push_back(s->m_szTitle + "|" + ReadSearchKey(*s, "Server", 127) +
                         ReadSearchKey(*s, "URL", 254));
    return searches;
  }
  std::string DataFiles() {
    std::string files;
    for (const std::string& name : platform::ListFiles(dataDir, "*"))
      files += name + "=" + testsupport::ReadFile(dataDir + "/" + name);
    return files;
  }

  std::string module;
};

std::string Opml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml "
         "version=\"2.0\"><head><title>Exported</title></head>"
         "<body>\n" +
         body + "</body></opml>\n";
}

TEST_F(SubscriptionImportTest, GroupsBecomeSubjectsAndFeedsFeedSearches) {
  // News asks one of the list's feeds already (as the module wrote it); Other holds the
  // same address, which does not count for News.
  testsupport::WriteSubjectFile(dataDir + "/NEWS1.TPK", "News", {},
                                "[4]\r\nTitle=World\r\nScheme=http\r\nServer=news.example\r\n"
                                "URL=/world.xml\r\n");
  testsupport::WriteSubjectFile(dataDir + "/OTHER1.TPK", "Other", {},
                                "[1]\r\nTitle=Tool\r\nScheme=http\r\nServer=code.example:8080\r\n"
                                "URL=/tool/releases.atom\r\n");
  Open();
  const std::string longTitle = std::string(78, 'L') + "\xC3\xA9 tail";  // the cut falls inside the é
  const std::string list = Opml(
      "<outline text=\"News\"><outline text=\"World\" xmlUrl=\"HTTP://NEWS.example/world.xml#top\"/>"
      "<outline title=\"Science &amp; tech\" xmlUrl=\"https://news.example/science?format=rss&amp;q=a b\"/>"
      "<outline text=\"Old\" xmlUrl=\"ftp://news.example/old.xml\"/>"
      "<outline text=\"Secret\" xmlUrl=\"http://me:pw@news.example/private.xml\"/></outline>\n"
      "<outline text=\"" +
      longTitle +
      "\"><outline xmlUrl=\"http://code.example:8080/tool/releases.atom\"/>"
      "<outline text=\"Again\" xmlUrl=\"http://code.example:8080/tool/releases.atom\"/></outline>\n");
  const std::string path = dir + "/feeds.opml";
  const std::vector<std::string> expectedSummary = {
      "[Note] Subscriptions imported from " + path +
      ":\nSubjects made: 1\nSearches made: 2\n"
      "Passed over (a search of the subject asks that address already): 2\n"
      "Left out (the address cannot be asked): 2\n"
      "  ftp://news.example/old.xml: it is not an http or https address\n"
      "  http://me:pw@news.example/private.xml: it names a user or a password"};
  EXPECT_EQ(Import("feeds.opml", list), expectedSummary);
  ASSERT_EQ(ui.fileDialogs.size(), 1u);
  EXPECT_EQ(ui.fileDialogs[0].title, "Import Subscriptions");
  EXPECT_EQ(ui.fileDialogs[0].filter, "OPML files (*.opml *.xml)|*.opml;*.xml||");

  const std::string cutTitle(78, 'L');
  EXPECT_EQ(SubjectTitles(), (std::vector<std::string>{"News", "Other", cutTitle}));
  EXPECT_EQ(Searches("News"),
            (std::vector<std::string>{"World|news.example/world.xml",
                                      "Science & tech|news.example/science?format=rss&q=a%20b"}));
  // A feed without a title is named after its address.
  EXPECT_EQ(Searches(cutTitle), (std::vector<std::string>{"code.example:8080/tool/releases.atom|"
                                                          "code.example:8080/tool/releases.atom"}));
  // Every key of a feed search, as the module reads them back.
  CSubject* news = Subject("News");
  ASSERT_NE(news, nullptr);
  const CSearch& science = *news->m_searches.back();
  EXPECT_EQ(science.m_nNumber, 5);
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"Title", "Science & tech"},
      {"Type", "GET"},
      {"Scheme", "https"},
      {"Server", "news.example"},
      {"URL", "/science?format=rss&q=a%20b"},
      {"Read", "feed"},
      {"Follow", "1"},
      {"Keywords", ""},
      {"Service", "https://news.example/science?format=rss&q=a%20b"},
      {"DLL", module},
      {"E0", "FIN"},
  };
  for (const auto& [key, value] : keys)
    EXPECT_EQ(platform::GetProfileString(news->m_szFilePath, "5", key, "FIN", 511), value) << key;
  EXPECT_NE(testsupport::ReadFile(news->m_szFilePath).find("\r\nKeywords=\r\n"), std::string::npos);
  // The first subject that got searches is selected, its searches shown.
  platform::ListBoxModel& subjects = doc.SubjectsPane().List();
  EXPECT_EQ(subjects.GetText(subjects.GetCurSel()), "News");
  EXPECT_EQ(doc.SearchesPane().List().GetCount(), 2);

  // Again: every feed is passed over and nothing is made.
  const std::string before = DataFiles();
  const std::vector<std::string> again = Import("feeds.opml", list);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_NE(
      again[0].find("Subjects made: 0\nSearches made: 0\nPassed over (a search of the subject asks that "
                    "address already): 4"),
      std::string::npos)
      << again[0];
  EXPECT_EQ(DataFiles(), before);
}

TEST_F(SubscriptionImportTest, AFullSubjectGoesOnInTheNextOfItsName) {
  std::string sections;
  for (int n = 1; n <= 298; ++n)
    sections += "[" + std::to_string(n) + "]\r\nTitle=S" + std::to_string(n) + "\r\n";
  testsupport::WriteSubjectFile(dataDir + "/BIG1.TPK", "Big", {}, sections);
  Open();
  std::string feeds;
  for (int n = 1; n <= 3; ++n)
    feeds += "<outline text=\"F" + std::to_string(n) + "\" xmlUrl=\"http://f.example/" + std::to_string(n) +
             "\"/>";
  const std::vector<std::string> messages =
      Import("big.opml", Opml("<outline text=\"Big\">" + feeds + "</outline>"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Subjects made: 1\nSearches made: 3\n"), std::string::npos) << messages[0];
  EXPECT_EQ(Searches("Big").back(), "F1|f.example/1");
  EXPECT_EQ(Subject("Big")->m_searches.back()->m_nNumber, 299);
  EXPECT_EQ(Searches("Big (2)"), (std::vector<std::string>{"F2|f.example/2", "F3|f.example/3"}));
  // Once more: the continuation counts as the group's subject, so nothing is made twice.
  const std::vector<std::string> again =
      Import("big.opml", Opml("<outline text=\"Big\">" + feeds + "</outline>"));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_NE(
      again[0].find("Searches made: 0\nPassed over (a search of the subject asks that address already): 3"),
      std::string::npos)
      << again[0];
}

TEST_F(SubscriptionImportTest, BadFilesAndAMissingModuleChangeNothing) {
  WriteDefaultSubjects();
  Open();
  const std::string before = DataFiles();
  struct BadCase {
    const char* name;
    std::string text;
    const char* says;
  };
  const BadCase cases[] = {
      {"broken.opml", "<opml><body><outline xmlUrl=\"http://a.example/\"></body>", "not well-formed XML"},
      {"page.xml", "<html><body><a href=\"x\">x</a></body></html>", "not an OPML file"},
      {"none.opml", Opml("<outline text=\"Folder\"/>"), "lists no feed"},
      {"unusable.opml", Opml("<outline text=\"A\" xmlUrl=\"gopher://a.example/\"/>"),
       "none of its feeds has an address that can be asked.\n  gopher://a.example/: it is not an http"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> messages = Import(c.name, c.text);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("[Error] " + dir + "/" + c.name + " cannot be imported: ", 0), 0u)
        << messages[0];
    EXPECT_NE(messages[0].find(c.says), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("\nNothing was changed."), std::string::npos);
  }
  EXPECT_EQ(DataFiles(), before);
  EXPECT_EQ(doc.m_subjects.size(), 2u);

  // Without the module, the list is not even asked for.
  ASSERT_EQ(std::remove(module.c_str()), 0);
  ui.fileDialogs.clear();
  const std::vector<std::string> messages =
      Import("good.opml", Opml("<outline text=\"A\" xmlUrl=\"http://a.example/\"/>"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "[Error] Subscriptions are made into searches of the Web Search module (websearch.QMX), "
            "which is not installed in the program directory " +
                platform::ProgramDirectory() + ".\nNothing was imported.");
  EXPECT_TRUE(ui.fileDialogs.empty());
  EXPECT_EQ(DataFiles(), before);
}

}  // namespace
