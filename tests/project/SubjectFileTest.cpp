// Subject files without the panes: damaged ones read as defaults, the reject entries of a
// search, the names new subject files take and the numbers new searches take.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Profile.h"
#include "project/CSubject.h"
#include "support/ProjectFixture.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// A named search once the counter has passed 299 must not take a number in use: with
// searches 1, 2, 4 and 299 the next two take 3 and 5, and search 4 keeps its keys.
TEST(SubjectFile, NewSearchesTakeOnlyFreeSections) {
  const std::string path = testsupport::MakeTempDir("numbers") + "/CARS1.TPK";
  testsupport::WriteFile(path,
                         "[Header]\r\nTitle=Cars\r\n[1]\r\nTitle=One\r\n[2]\r\nTitle=Two\r\n"
                         "[4]\r\nTitle=Four\r\nServer=four.example\r\n[299]\r\nTitle=Last\r\n"
                         "[6]\r\nServer=no.title.example\r\n");
  std::unique_ptr<CSubject> subject = ReadSubjectFile(path);
  // The counter follows the highest number in use, not the count of searches: four titled sections
  // here give 299.
  ASSERT_EQ(subject->m_nSectionCounter, 299);
  // Section 6 has a key but no Title, so its number still counts as free: the third search takes 6
  // and the fourth 7.
  const struct {
    const char* title;
    int number;
  } wanted[] = {{"Import", 3}, {"Manual", 5}, {"Third", 6}, {"Fourth", 7}};
  for (const auto& w : wanted) {
    SCOPED_TRACE(w.title);
    CSearch* search = CreateNamedSearch(*subject, w.title, "here");
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->m_nNumber, w.number);
    // Read back from the file, since a new search must have its title on disk as soon as it is
    // created.
    EXPECT_EQ(platform::GetProfileString(path, std::to_string(w.number), "Title", "", 79), w.title);
  }
  EXPECT_EQ(platform::GetProfileString(path, "4", "Title", "", 79), "Four");
  EXPECT_EQ(platform::GetProfileString(path, "4", "Server", "", 127), "four.example");
  EXPECT_EQ(platform::GetProfileString(path, "299", "Title", "", 79), "Last");
}

// Each number from 1 to kMaxSearchNumber is in use. NextSearchNumber reports that with 0, and
// CreateNamedSearch must then return null and leave m_searches as it was.
TEST(SubjectFile, AFullFileGivesNoNumber) {
  const std::string path = testsupport::MakeTempDir("full") + "/FULL1.TPK";
  std::string text = "[Header]\r\nTitle=Full\r\n";
  for (int n = 1; n <= kMaxSearchNumber; ++n) text += "[" + std::to_string(n) + "]\r\nTitle=S\r\n";
  testsupport::WriteFile(path, text);
  std::unique_ptr<CSubject> subject = ReadSubjectFile(path);
  EXPECT_EQ(subject->NextSearchNumber(), 0);
  EXPECT_EQ(CreateNamedSearch(*subject, "More", "x"), nullptr);
  EXPECT_EQ(subject->m_searches.size(), static_cast<size_t>(kMaxSearchNumber));
}

TEST(SubjectFile, DamagedFilesReadAsDefaults) {
  const std::string dataDir = testsupport::MakeTempDir("damaged");
  WriteFile(dataDir + "/EMPTY1.TPK", "");
  // The length is given because the bytes begin with a NUL, at which a plain conversion would stop
  // and leave the file empty.
  WriteFile(dataDir + "/BIN1.TPK", std::string("\x00\x01\x02\xff[1]\x00Title=x", 16));
  // Section 301 has a title, yet it must neither become a search nor raise the counter.
  WriteFile(dataDir + "/HIGH1.TPK", "[Header]\r\nTitle=High\r\n[301]\r\nTitle=Never\r\n");
  std::string before = ReadFile(dataDir + "/BIN1.TPK");
  const std::vector<std::unique_ptr<CSubject>> subjects = testsupport::ReadSubjects(dataDir);
  ASSERT_EQ(subjects.size(), 3u);
  for (const auto& s : subjects) {
    SCOPED_TRACE(s->m_szFilePath);
    EXPECT_TRUE(s->m_searches.empty());
    EXPECT_EQ(s->m_nSectionCounter, 1);
  }
  EXPECT_EQ(subjects[0]->m_szTitle, "None");
  EXPECT_EQ(ReadFile(dataDir + "/BIN1.TPK"), before);
}

TEST(SubjectFile, RejectEntriesStopAtTheFirstMissingKeyOrFin) {
  const std::string path = testsupport::MakeTempDir("rejects") + "/R1.TPK";
  // Section 1 has no E2, so loading ends after E1 and E3 is not reached. In section 2, FIN ends
  // the list without being an entry itself, so E2 is ignored and one entry is left.
  WriteFile(path,
            "[Header]\nTitle=R\n[1]\nTitle=Gap\nE0=SWebCrawler/WebQuery.html\nE1=Tads\nE3=Mlost\n"
            "[2]\nTitle=Fin\nE0=Px\nE1=FIN\nE2=Sy\n");
  std::unique_ptr<CSubject> subject = ReadSubjectFile(path);
  CSubject& s = *subject;
  LoadRejects(*s.m_searches[0]);
  EXPECT_EQ(s.m_searches[0]->m_rejects, (std::vector<std::string>{"SWebCrawler/WebQuery.html", "Tads"}));
  EXPECT_EQ(s.m_searches[0]->m_nRejects, 2);
  LoadRejects(*s.m_searches[1]);
  EXPECT_EQ(s.m_searches[1]->m_nRejects, 1);
  FreeRejects(*s.m_searches[1]);
  EXPECT_TRUE(s.m_searches[1]->m_rejects.empty());
  EXPECT_EQ(s.m_searches[1]->m_nRejects, 0);
}

TEST(SubjectFile, NewSubjectFileNames) {
  const std::string dataDir = testsupport::MakeTempDir("names");
  // A name is the title without its blanks, slashes, <, * and ?, cut to at most 7 bytes, then 1
  // and the extension. "Cars and trucks" becomes Carsandtrucks, then Carsand. In the last case Ab
  // and one three-byte character make 5 bytes; a second would end at 8, so it is dropped whole.
  struct Case {
    // Some names are split after a hex escape, because a following a or 1 would be read as part of
    // it.
    std::string title, name;
  } cases[] = {
      {"Cars and trucks", "Carsand1.TPK"},
      {"  ??  ", "1.TPK"},
      {"<*a?b c>", "abc>1.TPK"},
      {"Up/Down", "UpDown1.TPK"},  // no path separators in a file name
      {"Caf\xc3\xa9 au lait",
       "Caf\xc3\xa9"
       "au1.TPK"},  // 7 bytes, never half a character
      {"Ab\xe2\x82\xac\xe2\x82\xac",
       "Ab\xe2\x82\xac"
       "1.TPK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(NewSubjectFilePath(dataDir, c.title), dataDir + "/" + c.name);
  }
}

}  // namespace
