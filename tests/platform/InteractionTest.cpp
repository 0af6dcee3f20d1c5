// The interaction seam: the default batch interaction and its one-line messages.
#include <gtest/gtest.h>

#include "platform/Interaction.h"

namespace {

using namespace platform;

// BatchMessageLine puts the caption in brackets as it stands, leading blank included, and folds
// line breaks in the text so that one message stays one line. Each break becomes a backslash and
// an n, and a CR LF pair counts as one break, so "first\nsecond\r\nthird" has two. Empty caption
// and text still give a line.
TEST(Interaction, BatchLineFormat) {
  struct LineCase {
    const char* caption;
    const char* text;
    const char* line;
  };
  const LineCase cases[] = {
      {"Error", "Cannot open Cars.TPK", "[Error] Cannot open Cars.TPK\n"},
      {"Warning", "Are you sure you want to delete Cars?",
       "[Warning] Are you sure you want to delete Cars?\n"},
      {"Notice", "first\nsecond\r\nthird", "[Notice] first\\nsecond\\nthird\n"},
      {" Cannot Create Dialog Box", "FIRSTRUN", "[ Cannot Create Dialog Box] FIRSTRUN\n"},
      {"", "", "[] \n"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    MessageRequest request;
    request.caption = c.caption;
    request.text = c.text;
    EXPECT_EQ(BatchMessageLine(request), c.line);
  }
}

TEST(Interaction, BatchAnswersWithoutAPerson) {
  EXPECT_TRUE(CurrentInteraction().IsBatch());  // nothing installed yet
  struct AnswerCase {
    Buttons buttons;
    Answer answer;
  };
  // Boxes with an OK button are accepted, while a yes or no question is declined, even where
  // Cancel is on offer.
  const AnswerCase cases[] = {{Buttons::kOk, kAnswerOk},
                              {Buttons::kOkCancel, kAnswerOk},
                              {Buttons::kYesNo, kAnswerNo},
                              {Buttons::kYesNoCancel, kAnswerNo}};
  for (const AnswerCase& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessage("Delete?", "Warning", c.buttons), c.answer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Warning] Delete?\n");
  }
  // With nobody to answer, a dialog is cancelled with its values untouched, and a file dialog
  // yields no path at all.
  DialogRequest dialog{"FIRSTRUN", {{"1001", "x"}}};
  EXPECT_EQ(CurrentInteraction().RunDialog(dialog), kAnswerCancel);
  EXPECT_EQ(dialog.values.at("1001"), "x");
  EXPECT_EQ(CurrentInteraction().OpenFileDialog({}), std::nullopt);
  EXPECT_EQ(CurrentInteraction().SaveFileDialog({}), std::nullopt);
}

// An ERROR line of a run reaches standard error as one line of its own, not in brackets.
TEST(Interaction, BatchWritesErrorLinesOneLineEach) {
  testing::internal::CaptureStderr();
  CurrentInteraction().ShowErrorLine("ERROR  Could not get IP address.  Host a\nb");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR  Could not get IP address.  Host a\\nb\n");
}

// Inherits the batch answers for whatever it does not override, and returns false from IsBatch so
// that a test can tell which interaction is installed.
class RecordingInteraction : public BatchInteraction {
 public:
  Answer ShowMessage(const MessageRequest& request) override {
    asked.push_back(request.caption + ":" + request.text);
    return kAnswerYes;
  }
  void SetStatusText(StatusPane pane, const std::string& text) override {
    // Keeping the pane as its number makes the "3:12" expected below pin StatusPane::kCount to 3.
    status = std::to_string(static_cast<int>(pane)) + ":" + text;
  }
  void DispatchMessages() override { ++dispatched; }
  bool IsBatch() const override { return false; }
  std::vector<std::string> asked;
  std::string status;
  int dispatched = 0;
};

TEST(Interaction, ShorthandsGoToTheInstalledInteraction) {
  RecordingInteraction recording;
  InstallInteraction(&recording);
  EXPECT_EQ(ShowMessage("Delete Cars?", "Warning", Buttons::kYesNo), kAnswerYes);
  SetStatusPaneText(StatusPane::kCount, "12");
  DispatchPendingMessages();
  EXPECT_FALSE(CurrentInteraction().IsBatch());
  // Installing null brings the batch default back. It has to happen before recording goes out of
  // scope, because the seam was given the address of this local.
  InstallInteraction(nullptr);
  EXPECT_TRUE(CurrentInteraction().IsBatch());
  EXPECT_EQ(recording.asked, std::vector<std::string>{"Warning:Delete Cars?"});
  EXPECT_EQ(recording.status, "3:12");
  EXPECT_EQ(recording.dispatched, 1);
}

}  // namespace
