// File > Import over a real project: the links of local HTML files recorded under the
// subject's "Import" search, once each, with the leading-slash rule as the only reject.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Import.h"
#include "app/SubjectCommands.h"
#include "app/SubjectPanes.h"
#include "platform/Profile.h"
#include "support/ResultsFixture.h"

namespace {

class ImportTest : public testsupport::ResultsProject {
 protected:
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    results::ResultRecord r;
    for (uint32_t recno = 1; results::LoadResult(recno, r, *doc.m_pResults) == 0; ++recno)
      rows.push_back(r.m_szSubject + "|" + r.m_szSearch + "|" + r.LinkTitle() + "|" + r.Url() + "|" +
                     r.Status());
    return rows;
  }
  void Import(const std::string& path) {
    ui.fileAnswers.push_back(path);
    ImportLinks(doc);
  }
};

TEST_F(ImportTest, LinksAreRecordedOnceUnderTheImportSearch) {
  WriteDefaultSubjects();
  Open();
  SelectSubject("Java");
  const std::string hotlist = dir + "/hotlist.htm";
  testsupport::WriteFile(hotlist,
                         "<UL><LI><A HREF=\"tools/jdk.html\">The JDK</A>\n"
                         "<LI><A HREF=\"/local/page.html\">Site page</A>\n"
                         "<LI><A HREF=\"http://java.example/\">Java home</A></UL>");

  Import(hotlist);
  ASSERT_EQ(ui.fileDialogs.size(), 1u);
  EXPECT_EQ(ui.fileDialogs[0].title, "Import");
  EXPECT_EQ(ui.fileDialogs[0].filter, "HTML (*.htm, *.html)|*.htm;*.html||");
  const std::vector<std::string> expected = {
      "Java|Import|The JDK|tools/jdk.html|N",
      "Java|Import|Site page|/local/page.html|R",
      "Java|Import|Java home|http://java.example/|N",
  };
  EXPECT_EQ(Rows(), expected);
  EXPECT_EQ(ui.status[platform::StatusPane::kMessage], "Import - Complete");
  // The new search is listed and selected, and the Results pane shows its links.
  platform::ListBoxModel& searches = doc.SearchesPane().List();
  int line = searches.FindStringExact(-1, "Import");
  ASSERT_NE(line, platform::kLbErr);
  EXPECT_TRUE(searches.GetSel(line));
  EXPECT_NE(doc.ResultsPane().List().FindStringExact(-1, "Java home"), platform::kLbErr);

  // Again, and from another file: nothing twice, and the search keeps its first Source.
  Import(hotlist);
  const std::string other = dir + "/other.htm";
  testsupport::WriteFile(other, "<A HREF=\"http://java.example/\">Java home</A><A HREF=\"new.html\">New</A>");
  Import(other);
  std::vector<std::string> rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3], "Java|Import|New|new.html|N");
  const CSearch* search = FindSearchByTitle(*SelectedSubject(doc), "Import");
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(ReadSearchKey(*search, "Source", 255), hotlist);
  EXPECT_EQ(ReadSearchKey(*search, "Server", 127), "");

  // A file that cannot be read records nothing and still completes; a cancelled dialog
  // does nothing at all.
  ui.status.clear();
  Import(dir + "/missing.htm");
  EXPECT_EQ(ui.status[platform::StatusPane::kMessage], "Import - Complete");
  ui.status.clear();
  ImportLinks(doc);
  EXPECT_TRUE(ui.status.empty());
  EXPECT_EQ(Rows().size(), 4u);
}

}  // namespace
