// Subjects and their searches in the document and its panes: loading, adding, finding,
// selecting, editing and deleting.
#include <gtest/gtest.h>

#include "app/CIsDoc.h"
#include "app/ProjectCommands.h"
#include "app/SubjectCommands.h"
#include "app/SubjectPanes.h"
#include "platform/FileNames.h"
#include "platform/Profile.h"
#include "support/ProjectFixture.h"
#include "support/ScriptedInteraction.h"

namespace {

using testsupport::WriteFile;

// Runs the subject and search commands on a real project in a temporary directory and checks that
// the document's lists, the panes and the subject files on disk agree. SetUp only writes the
// project. A test puts its subject files into dataDir and then calls Open, which loads them and
// fills the panes. From there the commands work on doc, while ui hands out answers queued
// beforehand and records the messages shown. Results are read back from the files as well as from
// memory, so a change that reached only one of them is noticed.
class SubjectCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    project = testsupport::WriteProject(dir, "P", "P");
    dataDir = dir + "/P.DIR";
  }
  // Returns void because ASSERT_EQ can only be used in a function that does.
  void Open() { ASSERT_EQ(OpenProject(doc, project), 1); }
  // Declared before doc, so it is built first and destroyed last: the document has an interaction
  // for its whole life.
  testsupport::ScriptedInteraction ui;
  CIsDoc doc;
  std::string dir, project, dataDir;
};

TEST_F(SubjectCommandsTest, SectionsLoadInFileOrderAndSetTheCounter) {
  WriteFile(dataDir + "/A1.TPK",
            "[header]\nTITLE = Alpha \nLastSearch=42\n"
            "[7]\ntitle=Seven\n[1]\nTitle=One\n[2]\nTitle=Two\n"
            "[3]\nServer=no.title.example\n"  // a section without a title is no search
            "[300]\nTitle=Too high\n");
  Open();
  ASSERT_EQ(doc.m_subjects.size(), 1u);
  CSubject& s = *doc.m_subjects[0];
  // The file spells it [header] and TITLE with blanks around the value, so this also covers
  // matching names in any case and trimming.
  EXPECT_EQ(s.m_szTitle, "Alpha");
  EXPECT_EQ(s.m_lLastSearch, 42);
  // The file holds 7, 1, 2, 3 and 300. Section 300 is beyond the loadable numbers, and the rest
  // are kept by number as 1, 2, 7.
  ASSERT_EQ(s.m_searches.size(), 3u);
  EXPECT_EQ(s.m_searches[0]->m_nNumber, 1);
  EXPECT_EQ(s.m_searches[2]->m_szTitle, "Seven");
  // The counter is the highest number loaded, neither the count of searches (3) nor the rejected
  // 300.
  EXPECT_EQ(s.m_nSectionCounter, 7);
  // The pane lists titles sorted, each with its number beside it.
  Pane& pane = doc.SearchesPane();
  ASSERT_EQ(pane.List().GetCount(), 3);
  EXPECT_EQ(pane.List().GetText(0), "One");
  EXPECT_EQ(pane.List().GetText(1), "Seven");
  EXPECT_EQ(pane.Numbers().GetText(1), "7");
  EXPECT_EQ(s.m_searches[2]->m_nPaneIndex, 1);
}

TEST_F(SubjectCommandsTest, AddSubjectTakesTheNextFreeSuffixUntilOverflow) {
  Open();
  // Written after Open, so the document does not know this subject and only a look at the disk can
  // find the name taken.
  WriteFile(dataDir + "/CARSAND1.TPK", "[Header]\nTitle=Old\n");  // taken, whatever its case
  CSubject* added = AddSubject(doc, "Cars and trucks");
  ASSERT_NE(added, nullptr);
  // The stem is the title's first seven letters without blanks, "Carsand", followed by one suffix
  // character.
  EXPECT_EQ(added->m_szFilePath, dataDir + "/Carsand2.TPK");
  EXPECT_EQ(platform::GetProfileString(added->m_szFilePath, "Header", "Title", "", 79), "Cars and trucks");
  EXPECT_EQ(doc.SubjectsPane().List().GetText(doc.SubjectsPane().List().GetCurSel()), "Cars and trucks");
  // Suffix 1 is on disk and 2 was just made; these 31 more bring the names taken to 33.
  for (int i = 3; i <= 33; ++i) ASSERT_NE(AddSubject(doc, "Cars and trucks"), nullptr) << i;
  EXPECT_TRUE(platform::RegularFileExists(dataDir + "/CarsandY.TPK"));
  // Another title, but the same stem "Carsand", so it meets the same used-up suffixes.
  EXPECT_EQ(AddSubject(doc, "Carsand more"), nullptr);
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.MessageLines().back(), "[Overflow] Couldn't add subject.  Too many with similar name");
}

TEST_F(SubjectCommandsTest, DeleteSubjectAsksAndOnYesRemovesEverything) {
  testsupport::WriteSubjectFile(dataDir + "/CARS1.TPK", "Cars", {{1, "Web"}, {2, "News"}});
  // This title begins with the other one, so removing a pane line by prefix could take the wrong
  // subject.
  testsupport::WriteSubjectFile(dataDir + "/CARS2.TPK", "Cars and Trucks", {{1, "Web"}});
  Open();
  CSubject* cars = doc.m_subjects[0].get();
  ASSERT_EQ(cars->m_szTitle, "Cars");

  // Answers must be queued before the call, which asks and returns within one step.
  ui.answers.push_back(platform::kAnswerNo);
  EXPECT_EQ(DeleteSubject(doc, cars, true), 0);
  EXPECT_EQ(ui.MessageLines().back(), "[Warning] Are you sure you want to delete Cars?");
  EXPECT_EQ(ui.messages.back().buttons, platform::Buttons::kYesNo);
  EXPECT_EQ(doc.m_subjects.size(), 2u);
  EXPECT_TRUE(platform::RegularFileExists(dataDir + "/CARS1.TPK"));

  // A write to the subject file leaves no hidden lock file beside it.
  ASSERT_NE(AddNamedSearch(doc, *cars, "Manual", "here"), nullptr);
  EXPECT_FALSE(testsupport::Exists(dataDir + "/.CARS1.TPK.lock"));
  ui.answers.push_back(platform::kAnswerYes);
  EXPECT_EQ(DeleteSubject(doc, cars, true), 1);
  EXPECT_FALSE(platform::RegularFileExists(dataDir + "/CARS1.TPK"));
  EXPECT_FALSE(testsupport::Exists(dataDir + "/.CARS1.TPK.lock"));
  ASSERT_EQ(doc.m_subjects.size(), 1u);
  EXPECT_EQ(doc.m_subjects[0]->m_szTitle, "Cars and Trucks");
  ASSERT_EQ(doc.SubjectsPane().List().GetCount(), 1);
  EXPECT_EQ(doc.SubjectsPane().List().GetText(0), "Cars and Trucks");  // the exact line went
  // The remaining subject has a search of its own, so the empty pane shows that it is not brought
  // up in place of the deleted one.
  EXPECT_EQ(doc.SearchesPane().List().GetCount(), 0);
}

TEST_F(SubjectCommandsTest, DeleteSelectedSearchesAsksForEach) {
  testsupport::WriteSubjectFile(dataDir + "/S1.TPK", "S", {{1, "Same"}, {2, "Same"}, {4, "Other"}});
  Open();
  CSubject& s = *doc.m_subjects[0];
  Pane& pane = doc.SearchesPane();
  // Nothing was selected by hand: opening the project leaves all the first subject's searches
  // selected.
  ASSERT_EQ(pane.List().GetSelCount(), 3);
  // Lines: Other(4), Same(1), Same(2). Visited last to first: keep search 2, delete 1 and 4.
  ui.answers = {platform::kAnswerNo, platform::kAnswerYes, platform::kAnswerYes};
  // Going from the last line up keeps the indexes of lines still to be visited valid when one is
  // removed.
  DeleteSelectedSearches(doc, s);
  ASSERT_EQ(s.m_searches.size(), 1u);
  EXPECT_EQ(s.m_searches[0]->m_nNumber, 2);
  ASSERT_EQ(pane.List().GetCount(), 1);
  // Both titles read "Same", so only the number proves that the right line stayed.
  EXPECT_EQ(pane.Numbers().GetText(0), "2");
  EXPECT_EQ(platform::GetProfileString(s.m_szFilePath, "1", "Title", "", 79), "");
  EXPECT_EQ(platform::GetProfileString(s.m_szFilePath, "2", "Title", "", 79), "Same");
  EXPECT_EQ(platform::GetProfileString(s.m_szFilePath, "4", "Server", "", 79), "");
}

TEST_F(SubjectCommandsTest, NamedSearchesAreFoundOrMadeAfterTheCounter) {
  testsupport::WriteSubjectFile(dataDir + "/N1.TPK", "N", {{1, "A"}, {2, "B"}, {7, "C"}});
  Open();
  CSubject& s = *doc.m_subjects[0];
  CSearch* manual = AddNamedSearch(doc, s, "Manual", "'Added Manually'");
  ASSERT_NE(manual, nullptr);
  // One above the counter of 7; the gap at 3 is not filled.
  EXPECT_EQ(manual->m_nNumber, 8);
  EXPECT_EQ(s.m_nSectionCounter, 8);
  EXPECT_EQ(platform::GetProfileString(s.m_szFilePath, "8", "Source", "", 255), "'Added Manually'");
  // A title already present gives back the existing search, and so the pane still counts 4 below.
  EXPECT_EQ(AddNamedSearch(doc, s, "Manual", "ignored"), manual);
  EXPECT_EQ(FindSearchByTitle(s, "Manual"), manual);
  // Titles are compared with their case, unlike section and key names.
  EXPECT_EQ(FindSearchByTitle(s, "manual"), nullptr);
  EXPECT_EQ(doc.SearchesPane().List().GetCount(), 4);

  // Past the last loadable number a new search takes the lowest free one instead.
  s.m_nSectionCounter = kMaxSearchNumber;
  CSearch* import = AddNamedSearch(doc, s, "Import", "/tmp/links.htm");
  ASSERT_NE(import, nullptr);
  // Taken are 1, 2, 7 and 8, so 3 is the lowest free.
  EXPECT_EQ(import->m_nNumber, 3);
}

TEST_F(SubjectCommandsTest, SelectedSubjectAndSearchFollowThePanes) {
  testsupport::WriteSubjectFile(dataDir + "/A1.TPK", "Cars", {{1, "Web"}, {5, "News"}});
  testsupport::WriteSubjectFile(dataDir + "/B1.TPK", "Boats", {{2, "Web"}});
  Open();
  // The pane sorts by title, so Boats comes first and is selected, though Cars is in the first
  // file.
  EXPECT_EQ(SelectedSubject(doc)->m_szTitle, "Boats");
  doc.SubjectsPane().List().SetCurSel(1);
  // Moving the selection in the list does not refresh the searches pane by itself; this call does,
  // and the lines below rely on it.
  SubjectSelected(doc);
  CSubject* cars = SelectedSubject(doc);
  ASSERT_EQ(cars->m_szTitle, "Cars");
  doc.SearchesPane().List().SetCurSel(0);  // "News"
  CSearch* selected = SelectedSearch(doc, *cars);
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->m_nNumber, 5);
  doc.SubjectsPane().List().SetCurSel(-1);
  // With no line selected there is no subject, so callers must be ready for null.
  EXPECT_EQ(SelectedSubject(doc), nullptr);
}

TEST_F(SubjectCommandsTest, EditSearchShowsWhereANamedSearchCameFrom) {
  testsupport::WriteSubjectFile(dataDir + "/E1.TPK", "E", {{1, "Plain"}},
                                "[2]\nTitle=Named\nSource=/x/links.htm\n");
  Open();
  CSubject& s = *doc.m_subjects[0];
  EditSearch(doc, *s.m_searches[0]);  // no DLL, no Source: nothing happens
  EXPECT_TRUE(ui.messages.empty());
  EditSearch(doc, *s.m_searches[1]);
  ASSERT_EQ(ui.MessageLines().size(), 1u);
  EXPECT_EQ(ui.MessageLines()[0], "[Search] Source: /x/links.htm");
}

TEST_F(SubjectCommandsTest, LimitExceededWhenTheSubjectsPaneIsFull) {
  testsupport::WriteSubjectFile(dataDir + "/A1.TPK", "A", {});
  testsupport::WriteSubjectFile(dataDir + "/B1.TPK", "B", {});
  // Set before Open, since opening is what fills the pane.
  doc.SubjectsPane().List().SetCapacity(1);
  Open();
  EXPECT_EQ(doc.m_subjects.size(), 2u);  // loaded, though not shown
  EXPECT_EQ(doc.SubjectsPane().List().GetCount(), 1);
  // One line fits and the second is refused, which gives a single message.
  ASSERT_EQ(ui.MessageLines().size(), 1u);
  EXPECT_EQ(ui.MessageLines()[0], "[Limit Exceeded] Too many subjects.  Windows limits exceeded.");
}

}  // namespace
