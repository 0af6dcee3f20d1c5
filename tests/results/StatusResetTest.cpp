// The status reset before a run: every New (and, for a run that checks the monitored
// results again, Modified) result of the subject, or of every subject, becomes Old, with
// a progress text every fifty results found, whatever a command run between its steps
// does to the record pointer or the records.
#include <gtest/gtest.h>

#include <memory>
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
  // The count is of the records found holding the from-code.
  const std::string java = "Java", none = "Nothing";
  EXPECT_EQ(results::ResetStatus(Table(), &java, results::kStat, 'N', results::kStat, 'O'), 2);
  EXPECT_EQ(Codes(), "ONONMN");
  EXPECT_EQ(results::ResetStatus(Table(), &none, results::kStat, 'N', results::kStat, 'O'), 0);
  EXPECT_EQ(results::ResetStatus(Table(), nullptr, results::kStat, 'M', results::kStat, 'O'), 1);
  EXPECT_EQ(Codes(), "ONONON");
  EXPECT_EQ(results::ResetStatus(Table(), nullptr, results::kStat, 'N', results::kStat, 'O'), 3);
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
  EXPECT_EQ(results::ResetStatus(Table(), nullptr, results::kStat, 'O', results::kStat, 'N'), 400);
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
  EXPECT_EQ(results::ResetStatus(Table(), &java, results::kStat, "NM", results::kStat, 'O'), 401);
  EXPECT_EQ(CountStat("Java", 'O'), 401);
  EXPECT_EQ(CountStat("Java", 'R'), 1);
  EXPECT_EQ(CountStat("Javascript", 'M'), 1);
  EXPECT_EQ(CountStat("Javascript", 'N'), 1);
}

// Java's and Javascript's results alternate in record order: the reset finds Java's
// through the status index and passes Javascript's, whether each step lets messages run
// (every round of the walk one record) or none does (rounds as long as a group), and
// whatever a command run meanwhile does to the record pointer. Every Java result is
// counted and changed once; the others stay as they are.
TEST_F(StatusResetTest, ASubjectWhoseResultsInterleaveWithAnother) {
  // Never due: the walk goes by the size of its groups alone.
  struct Unhurried : testsupport::ScriptedInteraction {
    int DispatchIntervalMs() const override { return 1000000; }
  };
  const std::string java = "Java";
  long each = 0;
  // Results of each subject: a few hundred when each step commits and lets messages run,
  // more than a group holds when none does.
  for (const auto& [dispatching, wanted] :
       {std::pair{true, 300L}, std::pair{false, results::kResetGroupChanges + 300}}) {
    SCOPED_TRACE(dispatching ? "messages run at every step" : "no messages run");
    {
      results::ChangeGroup group(Table());
      for (long i = 2 * each; i < 2 * wanted; ++i)
        Add({i % 2 ? "Javascript" : "Java", "Web", "Result " + std::to_string(i),
             "http://h/" + std::to_string(i)});
      ASSERT_TRUE(group.Commit());
      each = wanted;
    }
    std::unique_ptr<Unhurried> unhurried;
    if (!dispatching) unhurried = std::make_unique<Unhurried>();
    ui.onDispatch = [&] {
      ASSERT_TRUE(Table().Data()->SelectTag(Table().TagOf(results::kTitlTag)).ok());
      ASSERT_TRUE(Table().Data()->Top().ok());
    };
    const int dispatches = ui.dispatches;
    EXPECT_EQ(results::ResetStatus(Table(), &java, results::kStat, 'N', results::kStat, 'O'), each);
    ui.onDispatch = nullptr;
    EXPECT_EQ(ui.dispatches > dispatches, dispatching);
    EXPECT_EQ(CountStat("Java", 'O'), each);
    EXPECT_EQ(CountStat("Javascript", 'N'), each);
    // Back to New for the next case.
    EXPECT_EQ(results::ResetStatus(Table(), &java, results::kStat, 'O', results::kStat, 'N'), each);
    EXPECT_EQ(CountStat("Java", 'N'), each);
    if (unhurried) {
      EXPECT_TRUE(unhurried->messages.empty());
      unhurried.reset();
      platform::InstallInteraction(&ui);
    }
  }
  EXPECT_TRUE(ui.messages.empty());
}

// A command run while the reset lets messages run changes results through the same table
// (the reset holds nothing then): one the reset has not reached yet is rejected, and one
// it has already reset is made New again. The reset leaves both as the command left them.
TEST_F(StatusResetTest, ACommandChangesResultsWhileTheResetWaits) {
  AddManyResults();
  const uint32_t ahead = Find({"Java", "Web", "Result 390", "http://h/390"});
  const uint32_t behind = Find({"Java", "Web", "Result 0", "http://h/0"});
  ASSERT_GT(ahead, 0u);
  ASSERT_GT(behind, 0u);
  int dispatches = 0;
  bool changed = false;
  ui.onDispatch = [&] {
    if (++dispatches != 20) return;
    results::ChangeGroup group(Table());
    ASSERT_TRUE(Table().GoTo(ahead));
    ASSERT_TRUE(Table().FieldOf(results::kStat).Assign("R").ok());
    ASSERT_TRUE(Table().GoTo(behind));
    ASSERT_TRUE(Table().FieldOf(results::kStat).Assign("N").ok());
    changed = group.Commit();
  };
  const std::string java = "Java";
  xbase::Status failed;
  EXPECT_EQ(results::ResetStatus(Table(), &java, results::kStat, "N", results::kStat, 'O', &failed), 399);
  ui.onDispatch = nullptr;
  EXPECT_TRUE(failed.ok()) << failed.message();
  EXPECT_TRUE(changed);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(CountStat("Java", 'O'), 398);
  EXPECT_EQ(CountStat("Java", 'R'), 1);
  EXPECT_EQ(CountStat("Java", 'N'), 1);
  ASSERT_TRUE(Table().GoTo(behind));
  EXPECT_EQ(Table().FieldOf(results::kStat).Char(), 'N');
  EXPECT_EQ(CountStat("Javascript", 'N'), 1);
}

}  // namespace
