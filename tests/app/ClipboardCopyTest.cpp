// Edit > Copy: the addresses of the selected results, in pane order, each ending in CR LF;
// the clipboard untouched with nothing selected; the two messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ClipboardCopy.h"
#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "support/ResultsFixture.h"

namespace {

using testsupport::WantedResult;

// Fills a project with results, selects lines of the Results pane, runs the copy and compares the
// clipboard and messages that the scripted ui recorded. Results must be added before Select is
// called, because Select first picks the subject Java and positions count the lines then listed.
// One test checks the copied text, the other an empty selection and the two refusals.
class ClipboardCopyTest : public testsupport::ResultsProject {
 protected:
  void SetUp() override {
    ResultsProject::SetUp();
    WriteDefaultSubjects();
    Open();
  }
  // Lists Java's results and selects the lines at positions.
  void Select(const std::vector<int>& positions) {
    SelectSubject("Java");
    // Position -1 clears every line, so the selections of successive cases do not add up.
    doc.ResultsPane().List().SetSel(false, -1);
    for (int p : positions) doc.ResultsPane().List().SetSel(true, p);
  }
};

TEST_F(ClipboardCopyTest, AddressesOfTheSelectedLinesInPaneOrder) {
  // The prefix has 19 characters, so 221 letters bring the address to 240.
  const std::string long240 = "http://example.org/" + std::string(240 - 19, 'a');
  ASSERT_EQ(long240.size(), 240u);
  // Added out of title order on purpose: the pane lists Alpha, Bravo, Charlie, Delta, Echo at
  // positions 0 to 4.
  Add({"Java", "Web", "Charlie", "http://c/"});
  Add({"Java", "Web", "Alpha", "http://a/"});
  Add({"Java", "News", "Bravo", "http://b/"});
  Add({"Java", "Web", "Delta", long240});
  Add({"Java", "Web", "Echo", "http://ü.example/straße"});
  Add({"Javascript", "Web", "Other", "http://other/"});
  struct Case {
    const char* name;
    bool showUrls;
    std::vector<int> selected;
    std::string text;
  } cases[] = {
      {"three lines, titles shown", false, {0, 1, 2}, "http://a/\r\nhttp://b/\r\nhttp://c/\r\n"},
      {"an address of 240 bytes whole", false, {3}, long240 + "\r\n"},
      {"non-ASCII bytes as stored", false, {4}, "http://ü.example/straße\r\n"},
      {"addresses shown, the same addresses", true, {0, 1}, "http://a/\r\nhttp://b/\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The command is a toggle, so it runs only when the pane is not yet in the wanted mode.
    if (doc.m_bShowUrls != c.showUrls) {
      ASSERT_TRUE(RunCommand(doc, cmd::kShowUrls));
    }
    Select(c.selected);
    ASSERT_TRUE(RunCommand(doc, cmd::kEditCopy));
    ASSERT_TRUE(ui.clipboard.has_value());
    EXPECT_EQ(*ui.clipboard, c.text);
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ClipboardCopyTest, NothingSelectedLeavesTheClipboardAndFailuresSaySo) {
  Add({"Java", "Web", "Alpha", "http://a/"});
  Select({});
  ui.clipboard = "before";
  EXPECT_FALSE(RunCommand(doc, cmd::kEditCopy));  // disabled
  // Calling the function directly passes by the enable check, so it must itself leave the
  // clipboard alone.
  CopyResultUrls(doc);
  EXPECT_EQ(*ui.clipboard, "before");
  EXPECT_TRUE(ui.messages.empty());

  Select({0});
  const struct {
    platform::ClipboardResult answer;
    const char* message;
  } failures[] = {
      {platform::ClipboardResult::kCannotOpen, "[Trawl] Cannot open the Clipboard"},
      {platform::ClipboardResult::kRefused, "[Trawl] Unable to set Clipboard data"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.message);
    // Cleared so that each failure is compared with its own message alone.
    ui.messages.clear();
    ui.clipboardAnswer = f.answer;
    CopyResultUrls(doc);
    EXPECT_EQ(ui.MessageLines(), std::vector<std::string>{f.message});
    EXPECT_EQ(*ui.clipboard, "before");
  }
}

}  // namespace
