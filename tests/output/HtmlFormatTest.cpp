// The Write HTML Format dialog without widgets: the rules between its boxes, what it shows
// of a section, and what OK and Cancel store.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "output/HtmlFormat.h"
#include "platform/Profile.h"
#include "support/ProjectFixture.h"
#include "support/ScriptedInteraction.h"

namespace {

// One click and what it should cause. HtmlFormatClicked does not toggle the box itself: it expects
// the new state to be in the values already and only adjusts the other boxes.
struct ClickCase {
  const char* name;
  std::string before;  // the sixteen boxes as "1"/"0" in Bind order, after the user's click
  const char* clicked;
  std::string after;
  // Applies to both secondary boxes, 1019 and 1020, which have no use while no primary grouping is
  // checked.
  bool secondaryDisabled;
};

// The sixteen boxes in this order.
constexpr const char* kBoxes[16] = {"1017", "1018", "1019", "1020", "1007", "1009", "1008", "1010",
                                    "1011", "1012", "1013", "1014", "1015", "1016", "1024", "1025"};

// Needs a string of sixteen characters. It goes through a dialog request and TakeValues, so the
// test depends on the same link between control ids and fields as the dialog does.
HtmlFormatValues FromBits(const std::string& bits) {
  HtmlFormatValues v;
  platform::DialogRequest request;
  for (int i = 0; i < 16; ++i) request.values[kBoxes[i]] = std::string(1, bits[i]);
  platform::TakeValues(request, v);
  return v;
}

// The way back from FromBits. An id that PutValues did not fill adds an empty string, so the
// result comes out too short and the comparison fails.
std::string ToBits(HtmlFormatValues v) {
  platform::DialogRequest request;
  platform::PutValues(request, v);
  std::string bits;
  for (const char* id : kBoxes) bits += request.values[id];
  return bits;
}

TEST(HtmlFormatRules, EachClickAppliesItsPartner) {
  // In the first row box 1018 has just been checked while 1017 is still on; the click clears 1017,
  // so 1110 becomes 0110. In the third, 1017 was unchecked and no primary is left, so 0011 becomes
  // 0000 and the secondaries are disabled. The row for unchecking 1013 shows that partners react
  // only when a box is checked.
  const ClickCase cases[] = {
      {"checking primary Type unchecks primary Subject", "1110000000000010", "1018", "0110000000000010",
       false},
      {"checking primary Subject unchecks primary Type", "1101000000000010", "1017", "1001000000000010",
       false},
      {"unchecking the last primary clears the secondaries", "0011000000000010", "1017", "0000000000000010",
       true},
      {"secondary Subject unchecks secondary Type", "1011000000000010", "1019", "1010000000000010", false},
      {"Monitored unchecks Non-Monitored", "1001000000110010", "1013", "1001000000100010", false},
      {"Non-Viewed unchecks Viewed", "1001000000001110", "1016", "1001000000000110", false},
      {"unchecking changes nothing else", "1001000000010010", "1013", "1001000000010010", false},
      {"an include box has no partner", "1001111100000010", "1007", "1001111100000010", false},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    HtmlFormatValues v = FromBits(c.before);
    HtmlFormatClicked(c.clicked, v);
    EXPECT_EQ(ToBits(v), c.after);
    EXPECT_EQ(HtmlFormatDisabled(v).count("1019") == 1, c.secondaryDisabled);
    EXPECT_EQ(HtmlFormatDisabled(v).count("1020") == 1, c.secondaryDisabled);
  }
}

class HtmlFormatDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    project = testsupport::WriteProject(dir, "FORMAT", "Format");
  }
  // The default "(none)" sets a key that was never written apart from one stored as "0".
  std::string Key(const char* key) { return platform::GetProfileString(project, "U", key, "(none)", 20); }
  testsupport::ScriptedInteraction ui;
  std::string dir, project;
};

TEST_F(HtmlFormatDialogTest, ShowsTheSectionAndOkStoresEveryKey) {
  // Only PType is stored, so primary Subject still comes from its default, which is on. The
  // section therefore opens with both primary boxes checked, a state that clicking cannot produce.
  ASSERT_TRUE(platform::WriteProfileString(project, "U", "PType", "1"));
  ASSERT_TRUE(platform::WriteProfileString(project, "U", "VerticalLayout", "1"));
  testsupport::ScriptedInteraction::DialogAnswer answer;
  answer.result = platform::kAnswerOk;
  // Plays the user while the dialog is open. Each box gets its new value first and is then
  // reported as clicked, because the rules read the state after the click.
  answer.act = [](platform::DialogRequest& r) {
    // The user checks primary Type: primary Subject goes.
    r.values["1018"] = "1";
    testsupport::Click(r, "1018");
    r.values["1013"] = "1";
    testsupport::Click(r, "1013");
  };
  ui.dialogAnswers.push_back(answer);
  EXPECT_EQ(HtmlFormatDialog(project, "U"), platform::kAnswerOk);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].name, "HTMLFORMAT");
  // The recorded dialog shows the values as they were on opening. Both primaries are on here,
  // though the click on 1018 later clears 1017: the partner rule is not applied to stored values
  // when the dialog opens.
  EXPECT_EQ(ui.dialogs[0].values["1017"], "1");
  EXPECT_EQ(ui.dialogs[0].values["1018"], "1");
  EXPECT_EQ(ui.dialogs[0].values["1012"], "1");
  EXPECT_EQ(ui.dialogs[0].disabled, std::set<std::string>{});
  // PSubj is 0 because checking primary Type cleared it, and ExMonitored is 1 from the second
  // click. The other boxes are stored with the defaults they were shown with. VerticalLayout has
  // no box among the sixteen and must keep the value it had before.
  const std::pair<const char*, const char*> stored[] = {
      {"PSubj", "0"},     {"PType", "1"},       {"SSubj", "0"},
      {"SType", "1"},     {"New", "1"},         {"Modified", "1"},
      {"Old", "0"},       {"Rejects", "0"},     {"ExDupTitles", "0"},
      {"ExDupURLs", "1"}, {"ExMonitored", "1"}, {"ExNonMonitored", "0"},
      {"ExViewed", "0"},  {"ExNonViewed", "0"}, {"VerticalLayout", "1"},
      {"Alpha", "1"},     {"ByDate", "0"},
  };
  for (const auto& [key, value] : stored) EXPECT_EQ(Key(key), value) << key;
}

TEST_F(HtmlFormatDialogTest, CancelStoresNothing) {
  testsupport::ScriptedInteraction::DialogAnswer answer;
  // The boxes are changed but no result is set, and the answer then counts as Cancel. PSubj and
  // ByDate, the keys behind these two boxes, must stay unwritten.
  answer.values = {{"1017", "0"}, {"1025", "1"}};
  ui.dialogAnswers.push_back(answer);
  EXPECT_EQ(HtmlFormatDialog(project, "W"), platform::kAnswerCancel);
  EXPECT_EQ(platform::GetProfileString(project, "W", "PSubj", "(none)", 20), "(none)");
  EXPECT_EQ(platform::GetProfileString(project, "W", "ByDate", "(none)", 20), "(none)");
}

}  // namespace
