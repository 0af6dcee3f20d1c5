// Subject files without the panes: the numbers new searches take.
#include <gtest/gtest.h>

#include "platform/Profile.h"
#include "project/CSubject.h"
#include "support/TestSupport.h"

namespace {

// A named search once the counter has passed 299 must not take a number in use: with
// searches 1, 2, 4 and 299 the next two take 3 and 5, and search 4 keeps its keys.
TEST(SubjectFile, NewSearchesTakeOnlyFreeSections) {
  const std::string path = testsupport::MakeTempDir("numbers") + "/CARS1.TPK";
  testsupport::WriteFile(path,
                         "[Header]\r\nTitle=Cars\r\n[1]\r\nTitle=One\r\n[2]\r\nTitle=Two\r\n"
                         "[4]\r\nTitle=Four\r\nServer=four.example\r\n[299]\r\nTitle=Last\r\n"
                         "[6]\r\nServer=no.title.example\r\n");
  std::unique_ptr<CSubject> subject = ReadSubjectFile(path);
  ASSERT_EQ(subject->m_nSectionCounter, 299);
  const struct {
    const char* title;
    int number;
  } wanted[] = {{"Import", 3}, {"Manual", 5}, {"Third", 6}, {"Fourth", 7}};
  for (const auto& w : wanted) {
    SCOPED_TRACE(w.title);
    CSearch* search = CreateNamedSearch(*subject, w.title, "here");
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->m_nNumber, w.number);
    EXPECT_EQ(platform::GetProfileString(path, std::to_string(w.number), "Title", "", 79), w.title);
  }
  EXPECT_EQ(platform::GetProfileString(path, "4", "Title", "", 79), "Four");
  EXPECT_EQ(platform::GetProfileString(path, "4", "Server", "", 127), "four.example");
  EXPECT_EQ(platform::GetProfileString(path, "299", "Title", "", 79), "Last");
}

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

}  // namespace
