// The status reset before a run: every New (and, for a run that checks the monitored
// results again, Modified) result of the subject, or of every subject, becomes Old, with
// a progress text every fifty, whatever a command run between its steps does to the
// record pointer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/ChangeGroup.h"
#include "results/StatusReset.h"
#include "support/TableFixture.h"

namespace {

class StatusResetTest : public testsupport::TableProject {
 protected:
  void SetUp() override {
    TableProject::SetUp();
    WriteDefaultSubjects();
    Open();
  }
  // 400 results of Java, enough for the walk to let messages run many times, and one of
  // Javascript.
  void AddManyResults() {
    for (int i = 0; i < 400; ++i)
      Add({"Java", "Web", "Result " + std::to_string(i), "http://h/" + std::to_string(i)});
    Add({"Javascript", "Web", "Other", "http://other/"});
  }
  long CountStat(const std::string& subject, char stat) {
    long n = 0;
    for (uint32_t recno = 1; Table().GoTo(recno); ++recno)
      n += Table().FieldOf(results::kSubject).Text() == subject &&
           Table().FieldOf(results::kStat).Char() == stat;
    return n;
  }
};

TEST_F(StatusResetTest, PerSubjectAndForAll) {
  // Java's records are not contiguous in record order; Javascript's title begins like Java's.
  const char* subjects[] = {"Java", "Javascript", "Java", "Javascript", "Java", "Jav"};
  for (int i = 0; i < 6; ++i)
    Add({subjects[i], "Web", "t" + std::to_string(i), "http://" + std::to_string(i) + "/",
         i == 4 ? 'M' : 'N'});
  const std::string java = "Java", none = "Nothing";
  EXPECT_EQ(results::ResetStatus(Table(), &java, results::kStat, 'N', results::kStat, 'O'), 3);
  EXPECT_EQ(Codes(), "ONONMN");
  EXPECT_EQ(results::ResetStatus(Table(), &none, results::kStat, 'N', results::kStat, 'O'), 0);
  EXPECT_EQ(results::ResetStatus(Table(), nullptr, results::kStat, 'M', results::kStat, 'O'), 6);
  EXPECT_EQ(Codes(), "ONONON");
  EXPECT_EQ(results::ResetStatus(Table(), nullptr, results::kStat, 'N', results::kStat, 'O'), 6);
  EXPECT_EQ(Codes(), "OOOOOO");
  EXPECT_TRUE(ui.status[platform::StatusPane::kMessage].empty());  // fewer than 50: no progress text
}

TEST_F(StatusResetTest, ShowsProgressEveryFifty) {
  for (int i = 0; i < 120; ++i) Add({"Java", "Web", "t" + std::to_string(i), "http://x/"});
  ui.dispatches = 0;
  ui.statusMessages.clear();
  const std::string java = "Java";
  EXPECT_EQ(results::ResetStatus(Table(), &java, results::kStat, 'N', results::kStat, 'O'), 120);
  EXPECT_EQ(ui.statusMessages, (std::vector<std::string>{"Resetting Status - 50", "Resetting Status - 100"}));
  EXPECT_GE(ui.dispatches, 120);  // messages ran by time, at any record
}

// A click on another subject while the reset lets messages run reloads the Results pane,
// which walks the table in another order: the reset goes back to its place and goes on.
TEST_F(StatusResetTest, GoesBackToItsPlaceAfterEachDispatch) {
  AddManyResults();
  ui.onDispatch = [&] {
    xbase::Table* data = Table().Data();
    ASSERT_TRUE(data->SelectTag(Table().TagOf(results::kTitlTag)).ok());
    ASSERT_TRUE(data->Top().ok());
  };
  const std::string java = "Java";
  EXPECT_EQ(results::ResetStatus(Table(), &java, results::kStat, 'N', results::kStat, 'O'), 400);
  ui.onDispatch = nullptr;
  EXPECT_GT(ui.dispatches, 0);
  EXPECT_EQ(CountStat("Java", 'N'), 0);
  EXPECT_EQ(CountStat("Java", 'O'), 400);
  EXPECT_EQ(CountStat("Javascript", 'N'), 1);

  // The whole table, in record order, likewise.
  ui.onDispatch = [&] { ASSERT_TRUE(Table().Data()->Top().ok()); };
  EXPECT_EQ(results::ResetStatus(Table(), nullptr, results::kStat, 'O', results::kStat, 'N'), 401);
  ui.onDispatch = nullptr;
  EXPECT_EQ(CountStat("Java", 'N'), 400);
}

// A pack while the reset waits renumbers the records: the reset ends there rather than
// change results it never looked at.
TEST_F(StatusResetTest, EndsAfterAPack) {
  AddManyResults();
  int dispatches = 0;
  ui.onDispatch = [&] {
    if (++dispatches < 50) return;  // while the 50th record waits
    ui.onDispatch = nullptr;
    ASSERT_TRUE(Table().GoTo(1));
    ASSERT_TRUE(Table().Data()->Delete().ok());
    ASSERT_TRUE(Table().Pack().ok());
  };
  const std::string java = "Java";
  EXPECT_EQ(results::ResetStatus(Table(), &java, results::kStat, 'N', results::kStat, 'O'), 50);
  EXPECT_EQ(Table().Data()->RecCount(), 400u);
  // The first 49 were reset (one of them then deleted); the 50th, reached at the dispatch,
  // and all after it are not.
  EXPECT_EQ(CountStat("Java", 'O'), 48);
}

// Several from-codes in one walk: New and Modified become Old, Rejected and Old stay.
// A walk longer than one group commits as it goes: every record is changed once, and the
// table agrees with its index afterwards.
TEST_F(StatusResetTest, AWalkOfSeveralGroupsChangesEveryRecord) {
  const long records = 2 * results::BoundedGroup::kChanges + 500;
  {
    results::ChangeGroup group(Table());
    for (long i = 0; i < records; ++i)
      Add({i % 2 ? "Java" : "Javascript", "Web", "Result " + std::to_string(i),
           "http://h/" + std::to_string(i)});
    ASSERT_TRUE(group.Commit());
  }
  xbase::Status failed;
  EXPECT_EQ(results::ResetStatus(Table(), nullptr, results::kStat, "N", results::kStat, 'O', &failed),
            records);
  EXPECT_TRUE(failed.ok()) << failed.message();
  EXPECT_FALSE(Table().Data()->InGroup());
  Close();
  Open();
  EXPECT_EQ(CountStat("Java", 'O') + CountStat("Javascript", 'O'), records);
  EXPECT_EQ(CountStat("Java", 'N') + CountStat("Javascript", 'N'), 0);
  Close();
  testsupport::ProcessResult check = Check();
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

TEST_F(StatusResetTest, NewAndModifiedInOneWalk) {
  AddManyResults();
  Add({"Java", "Web", "Changed", "http://h/changed", 'M'});
  Add({"Java", "Web", "Refused", "http://h/refused", 'R'});
  Add({"Javascript", "Web", "Changed too", "http://h/changed", 'M'});
  const std::string java = "Java";
  EXPECT_EQ(results::ResetStatus(Table(), &java, results::kStat, "NM", results::kStat, 'O'), 402);
  EXPECT_EQ(CountStat("Java", 'O'), 401);
  EXPECT_EQ(CountStat("Java", 'R'), 1);
  EXPECT_EQ(CountStat("Javascript", 'M'), 1);
  EXPECT_EQ(CountStat("Javascript", 'N'), 1);
}

}  // namespace
