// Typed dialog values through the seam: what goes in by control id, what comes back, and
// the one box that says a dialog could not be made.
#include <gtest/gtest.h>

#include <string>

#include "platform/DialogBinder.h"
#include "support/ScriptedInteraction.h"

namespace {

struct SampleValues {
  std::string title = "Cars";
  bool monitor = true;
  long count = 42;
  void Bind(platform::DialogBinder& b) {
    b.Text("1005", title);
    b.Flag("1008", monitor);
    b.Number("101", count);
  }
};

TEST(DialogBinder, ValuesGoInByIdAndComeBackTyped) {
  testsupport::ScriptedInteraction ui;
  ui.dialogAnswers.push_back({platform::kAnswerOk, {{"1005", "Trucks"}, {"1008", "0"}, {"101", "x7"}}});
  SampleValues values;
  EXPECT_EQ(platform::RunDialog("SAMPLE", values), platform::kAnswerOk);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].name, "SAMPLE");
  EXPECT_EQ(ui.dialogs[0].values,
            (std::map<std::string, std::string>{{"1005", "Cars"}, {"1008", "1"}, {"101", "42"}}));
  EXPECT_EQ(values.title, "Trucks");
  EXPECT_FALSE(values.monitor);
  EXPECT_EQ(values.count, 0);  // text that is not a number
  // Left as they came: the dialog handed nothing back.
  ui.dialogAnswers.push_back({platform::kAnswerCancel, {}});
  EXPECT_EQ(platform::RunDialog("SAMPLE", values), platform::kAnswerCancel);
  EXPECT_EQ(values.title, "Trucks");
  EXPECT_TRUE(ui.messages.empty());
}

TEST(DialogBinder, ADialogThatCannotBeMadeIsReportedOnce) {
  testsupport::ScriptedInteraction ui;
  ui.dialogAnswers.push_back({-1, {{"1005", "never taken"}}});
  SampleValues values;
  EXPECT_EQ(platform::RunDialog("NOSUCHDLG", values), -1);
  EXPECT_EQ(values.title, "Cars");
  ASSERT_EQ(ui.MessageLines(), std::vector<std::string>{"[ Cannot Create Dialog Box] NOSUCHDLG"});
  EXPECT_EQ(ui.messages[0].modality, platform::Modality::kSystem);
}

}  // namespace

namespace {

struct ListValues {
  std::vector<std::string> lines = {"Alpha", "two\nlines", "Gamma"};
  int selected = 2;
  void Bind(platform::DialogBinder& b) { b.List("1000", lines, selected); }
};

TEST(DialogBinder, AListTravelsAsItsLinesAndItsSelection) {
  testsupport::ScriptedInteraction ui;
  // What the dialog hands back: a shorter list, a selection past its end.
  ui.dialogAnswers.push_back({platform::kAnswerOk, {{"1000", "Alpha\nBeta"}, {"1000.sel", "5"}}});
  ListValues values;
  EXPECT_EQ(platform::RunDialog("LISTS", values), platform::kAnswerOk);
  EXPECT_EQ(ui.dialogs[0].values,
            (std::map<std::string, std::string>{{"1000", "Alpha\ntwo lines\nGamma"}, {"1000.sel", "2"}}));
  EXPECT_EQ(values.lines, (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(values.selected, -1);
  ui.dialogAnswers.push_back({platform::kAnswerOk, {{"1000", ""}, {"1000.sel", "0"}}});
  EXPECT_EQ(platform::RunDialog("LISTS", values), platform::kAnswerOk);
  EXPECT_TRUE(values.lines.empty());
  EXPECT_EQ(values.selected, -1);
}

}  // namespace
