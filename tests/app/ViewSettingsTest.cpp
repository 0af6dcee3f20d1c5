// The View toggles: defaults and letters, the pair rules and the keys they store, the
// all-off warning, which toggles reload the Results pane, and Vertical Layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandIds.h"
#include "app/ViewSettings.h"
#include "platform/Profile.h"
#include "platform/SettingsFile.h"
#include "support/ResultsFixture.h"

namespace {

// Flips View toggles through ViewToggleCommand on a project in a temporary directory and checks
// each effect where it shows: the check mark, the include and exclude letters, the status panes
// and the stored key. Set-up writes the project but leaves it closed, so a test calls Open itself
// and can first prepare what the opening will read. A later Open in the same test stands for
// reopening the project and shows which state survived on disk. Most toggles are stored in the
// project's View section, while the layout and the warning choice are read from the program's
// settings.
class ViewSettingsTest : public testsupport::ResultsProject {
 protected:
  void SetUp() override {
    ResultsProject::SetUp();
    WriteDefaultSubjects();
  }
  // The default "-" differs from both "0" and "1", so it tells a key that was never written from
  // one stored as off.
  std::string Stored(const char* key) { return platform::GetProfileString(project, "View", key, "-", 10); }
};

TEST_F(ViewSettingsTest, NewProjectDefaults) {
  Open();
  const int on[] = {cmd::kIncludeNew, cmd::kIncludeModified, cmd::kExDupUrls, cmd::kAlphabetical,
                    cmd::kVerticalLayout};
  const int off[] = {cmd::kIncludeOld,     cmd::kIncludeRejects, cmd::kExDupTitles,   cmd::kExMonitored,
                     cmd::kExNonMonitored, cmd::kExViewed,       cmd::kExNonViewed,   cmd::kSortByDate,
                     cmd::kShowUrls,       cmd::kErrorLogging,   cmd::kDetailLogging, cmd::kKeepSource};
  for (int c : on) EXPECT_TRUE(doc.CheckMark(c)) << c;
  for (int c : off) EXPECT_FALSE(doc.CheckMark(c)) << c;
  // N and M come from the two includes that start on, and U from the duplicate-address exclusion.
  EXPECT_EQ(ui.status[platform::StatusPane::kInclude], "NM");
  EXPECT_EQ(ui.status[platform::StatusPane::kExclude], "U");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(Stored("New"), "-");  // nothing is written until a toggle changes
}

// Each case runs its commands on a freshly opened project; then the marks and the stored keys.
TEST_F(ViewSettingsTest, PairRulesAndStoredKeys) {
  // Commands flip the current state, so naming one twice turns it on and off again. In "includes
  // and letters", NM loses N and gains O and R, giving MOR, while U gives way to T.
  struct Case {
    const char* name;
    std::vector<int> commands;
    std::vector<std::pair<const char*, const char*>> stored;  // key, value ("-": not written)
    std::string include, exclude;
  } cases[] = {
      {"Non-Monitored turns Monitored off",
       {cmd::kExMonitored, cmd::kExNonMonitored},
       {{"ExMonitored", "0"}, {"ExNonMonitored", "1"}},
       "NM",
       "UN"},
      {"Viewed turns Non-Viewed off",
       {cmd::kExNonViewed, cmd::kExViewed},
       {{"ExViewed", "1"}, {"ExNonViewed", "0"}},
       "NM",
       "UV"},
      {"turning one of a pair off leaves the other",
       {cmd::kExViewed, cmd::kExViewed},
       {{"ExViewed", "0"}, {"ExNonViewed", "-"}},
       "NM",
       "U"},
      {"Sort by Date turns Alphabetical off",
       {cmd::kSortByDate},
       {{"ByDate", "1"}, {"Alpha", "0"}},
       "NM",
       "U"},
      {"Sort by Date off turns Alphabetical on",
       {cmd::kSortByDate, cmd::kSortByDate},
       {{"ByDate", "0"}, {"Alpha", "1"}},
       "NM",
       "U"},
      {"Alphabetical off turns Sort by Date on",
       {cmd::kAlphabetical},
       {{"ByDate", "1"}, {"Alpha", "0"}},
       "NM",
       "U"},
      {"includes and letters",
       {cmd::kIncludeOld, cmd::kIncludeRejects, cmd::kIncludeNew, cmd::kExDupTitles, cmd::kExDupUrls},
       {{"Old", "1"}, {"Rejects", "1"}, {"New", "0"}, {"ExDupTitles", "1"}, {"ExDupURLs", "0"}},
       "MOR",
       "T"},
      {"logging and keep source",
       {cmd::kErrorLogging, cmd::kDetailLogging, cmd::kKeepSource},
       {{"ErrLog", "1"}, {"DetailLog", "1"}, {"KS", "1"}},
       "NM",
       "U"},
      {"show addresses", {cmd::kShowUrls}, {{"ViewURLs", "1"}}, "NM", "U"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Writing the project afresh drops the keys of the case before; otherwise the second case
    // would start with ExNonMonitored already at 1.
    testsupport::WriteProject(dir, "RESULTS", "Results");  // no View section
    Open();
    for (int command : c.commands) ViewToggleCommand(doc, command);
    // A partner's key is written only when the partner has to change: ExNonViewed becomes 0 after
    // being on, but stays "-" when it was off all along.
    for (const auto& [key, value] : c.stored) EXPECT_EQ(Stored(key), value) << key;
    EXPECT_EQ(IncludeLetters(doc), c.include);
    EXPECT_EQ(ExcludeLetters(doc), c.exclude);
    EXPECT_EQ(ui.status[platform::StatusPane::kInclude], c.include);
    EXPECT_EQ(ui.status[platform::StatusPane::kExclude], c.exclude);
    // Exactly one sort order is on at any time, unlike the exclusion pairs, where both may be off.
    EXPECT_NE(doc.CheckMark(cmd::kAlphabetical), doc.CheckMark(cmd::kSortByDate));
    // Reopening shows the same marks.
    const bool monitored = doc.CheckMark(cmd::kExMonitored),
               nonMonitored = doc.CheckMark(cmd::kExNonMonitored);
    Open();
    EXPECT_EQ(doc.CheckMark(cmd::kExMonitored), monitored);
    EXPECT_EQ(doc.CheckMark(cmd::kExNonMonitored), nonMonitored);
    EXPECT_EQ(IncludeLetters(doc), c.include);
  }
}

TEST_F(ViewSettingsTest, OnlyTheViewTogglesReloadThePane) {
  Open();
  for (int command : {cmd::kErrorLogging, cmd::kDetailLogging, cmd::kKeepSource, cmd::kIncludeOld}) {
    // A reload rewrites the count pane, so this marker survives only if none happened. It is set
    // again for each command.
    ui.status[platform::StatusPane::kCount] = "untouched";
    ViewToggleCommand(doc, command);
    const bool reloaded = ui.status[platform::StatusPane::kCount] != "untouched";
    EXPECT_EQ(reloaded, command == cmd::kIncludeOld) << command;
  }
  // The toggle was still stored, so the missing reload does not mean the command was ignored.
  EXPECT_EQ(Stored("ErrLog"), "1");
}

TEST_F(ViewSettingsTest, AllStatusesOffWarnsUntilToldNotTo) {
  Open();
  // Old and Rejects start off, so turning these two off leaves no status included.
  for (int command : {cmd::kIncludeNew, cmd::kIncludeModified}) ViewToggleCommand(doc, command);
  EXPECT_EQ(IncludeLetters(doc), "");
  EXPECT_TRUE(ui.messages.empty());  // no warning while toggling
  // The answer is queued first because the warning is raised inside Open.
  ui.answers.push_back(platform::kAnswerYes);
  Open();
  const std::string warning =
      "[Warning] You have turned off viewing of all results.  Show this message in the future?";
  EXPECT_EQ(ui.MessageLines(), std::vector<std::string>{warning});
  EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::kYesNo);
  ui.answers.push_back(platform::kAnswerNo);
  Open();
  // Yes kept the warning alive, so this opening asks a second time; the No given here stores VM as
  // 0 and the next opening adds no message.
  EXPECT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ReadSettingText("View", "VM", "-"), "0");
  Open();
  EXPECT_EQ(ui.messages.size(), 2u);  // not asked again
}

TEST_F(ViewSettingsTest, VerticalLayoutStoresTheOppositeOfTheStoredValue) {
  Open();
  EXPECT_TRUE(doc.CheckMark(cmd::kVerticalLayout));
  ViewToggleCommand(doc, cmd::kVerticalLayout);
  EXPECT_EQ(ReadSettingText("View", "Vertical", "-"), "0");
  EXPECT_FALSE(doc.CheckMark(cmd::kVerticalLayout));
  EXPECT_EQ(ui.MessageLines(),
            std::vector<std::string>{"[Note] This setting will take effect next time you start the program"});
  // The mark and the stored value disagree: the stored value decides.
  WriteSettingText("View", "Vertical", "1");
  // The mark is off while the stored value is 1. The toggle stores the opposite of 1, which is 0,
  // and flips the mark by itself, so the two still disagree afterwards.
  ViewToggleCommand(doc, cmd::kVerticalLayout);
  EXPECT_EQ(ReadSettingText("View", "Vertical", "-"), "0");
  EXPECT_TRUE(doc.CheckMark(cmd::kVerticalLayout));
}

}  // namespace
