// Recording results: the identity rule with its cuts, finding a result among equal titles,
// and a record written back as it was read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TableFixture.h"

namespace {

using testsupport::WantedResult;

class RecordingTest : public testsupport::TableProject {
 protected:
  void SetUp() override {
    TableProject::SetUp();
    WriteDefaultSubjects();
    Open();
  }
};

// Each case records `first` and then `second`; `records` is how many the table then holds.
TEST_F(RecordingTest, IdentityOfAResult) {
  const std::string longUrl = "http://example.com/" + std::string(231, 'u');  // 250 characters
  const std::string title79 = std::string(79, 'a') + " tail";                 // a blank falls at the cut
  const std::string utf8 = std::string(79, 'b') + "\xc3\xa9";                 // the cut falls inside é
  struct Case {
    const char* name;
    WantedResult first, second;
    uint32_t records;
  } cases[] = {
      {"same link twice", {"Java", "Web", "Duke", "http://a/"}, {"Java", "Web", "Duke", "http://a/"}, 1},
      {"same address, two titles",
       {"Java", "Web", "Duke", "http://a/"},
       {"Java", "Web", "Beans", "http://a/"},
       2},
      {"two searches", {"Java", "Web", "Duke", "http://a/"}, {"Java", "News", "Duke", "http://a/"}, 2},
      {"two subjects", {"Java", "Web", "Duke", "http://a/"}, {"Javascript", "Web", "Duke", "http://a/"}, 2},
      {"same title, two addresses",
       {"Java", "Web", "Duke", "http://a/"},
       {"Java", "Web", "Duke", "http://b/"},
       2},
      {"case differs", {"Java", "Web", "Duke", "http://a/"}, {"Java", "Web", "duke", "http://a/"}, 2},
      {"address cut at 240", {"Java", "Web", "Duke", longUrl}, {"Java", "Web", "Duke", longUrl}, 1},
      {"only the cut part counts",
       {"Java", "Web", "Duke", longUrl},
       {"Java", "Web", "Duke", longUrl + "x"},
       1},
      {"title cut before a blank",
       {"Java", "Web", title79, "http://a/"},
       {"Java", "Web", title79, "http://a/"},
       1},
      {"cut inside UTF-8", {"Java", "Web", utf8, "http://a/"}, {"Java", "Web", utf8, "http://a/"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWithEmptyTable();
    Add(c.first);
    Add(c.second);
    EXPECT_EQ(Count(), c.records);
    EXPECT_EQ(Find(c.second), c.records);  // the second is the last record, or the first one
  }
  // Stored cut at the field's width, and never inside a UTF-8 sequence.
  EXPECT_EQ(Load(1).LinkTitle(), std::string(79, 'b'));
}

TEST_F(RecordingTest, FindWalksPastEqualTitlesToTheAddress) {
  for (const char* url : {"http://1/", "http://2/", "http://3/"}) Add({"Java", "Web", "Duke", url});
  Add({"Java", "Web", "Dukes", "http://4/"});
  EXPECT_EQ(Find({"Java", "Web", "Duke", "http://3/"}), 3u);
  EXPECT_EQ(Find({"Java", "Web", "Duke", "http://4/"}), 0u);
  EXPECT_EQ(Find({"Java", "Web", "Duk", "http://1/"}), 0u);
  EXPECT_EQ(Find({"Jav", "Web", "Duke", "http://1/"}), 0u);
}

TEST_F(RecordingTest, SaveWritesBackWhatLoadRead) {
  Add({"Java", "Web", "Duke", "http://a/", 'M', 'D', 'Y', 1234});
  results::ResultRecord r = Load(1);
  EXPECT_EQ(r.m_pSearch, nullptr);
  EXPECT_EQ(r.Tagged(), 1234);
  EXPECT_EQ(r.Status(), 'M');
  EXPECT_EQ(r.Viewed(), 'Y');
  EXPECT_EQ(r.Gather(), 'N');
  EXPECT_EQ(r.Crc(), 0);
  r.SetLinkTitle("Duke II");
  r.SetStatus('O');
  ASSERT_EQ(results::SaveResult(1, r, Table()), 0);
  results::ResultRecord again = Load(1);
  EXPECT_EQ(again.LinkTitle(), "Duke II");
  EXPECT_EQ(again.Status(), 'O');
  EXPECT_EQ(again.Tagged(), 1234);
  EXPECT_EQ(results::LoadResult(2, again, Table()), -1);
  EXPECT_EQ(results::SaveResult(0, r, Table()), -1);
  Close();
  Open();
  EXPECT_EQ(Load(1).LinkTitle(), "Duke II");
}

}  // namespace
