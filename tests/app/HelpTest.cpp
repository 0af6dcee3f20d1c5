// The help pages: one per context, every link between them leads somewhere, each opens in
// the browser, and a missing page or browser is said.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "app/CommandIds.h"
#include "app/Help.h"
#include "platform/ProgramPaths.h"
#include "support/ScriptedInteraction.h"
#include "support/StandIns.h"
#include "support/TestSupport.h"
#include "unattended/Options.h"

namespace {

namespace fs = std::filesystem;

// Checks the help pages as files, then opens them through help::OpenHelp with a recorder standing
// in for the browser. The page test reads the source directory, for which TRAWL_SOURCE_DIR must be
// set; the fixture's tests work on a fresh copy in the program directory. The fixture also changes
// PATH, which the whole process shares, and puts it back after each test.
std::string SourcePages() { return std::string(std::getenv("TRAWL_SOURCE_DIR")) + "/resources/help"; }

// The pages installed in the program directory, and a stand-in xdg-open first on PATH.
class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the copy, which by default reports an error for a file that already exists.
    fs::remove_all(installed);
    fs::copy(SourcePages(), installed, fs::copy_options::recursive);
    bin = testsupport::MakeTempDir("HelpTestBin");
    opener = testsupport::MakeRecorder(bin, "xdg-open");
    oldPath = std::getenv("PATH");
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }

  const std::string installed = platform::ProgramDirectory() + "/help";
  std::string bin, opener, oldPath;
  testsupport::ScriptedInteraction ui;
};

TEST(HelpPages, OnePerContextAndEveryLinkLeadsToOne) {
  std::set<std::string> named;
  for (int context : help::AllContexts()) {
    SCOPED_TRACE(context);
    const char* name = help::PageName(context);
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(named.insert(name).second) << "two contexts share " << name;
  }
  // Context 0 needs a page as well, since it is what an unknown dialog or a command such as
  // kFileNew leads to.
  for (int context : {0, 1, 28, 30, 80, 89, 95, 96}) EXPECT_NE(help::PageName(context), nullptr) << context;
  // Captures the whole target of a link, as in href="edit-result.html"; one that contains "#" does
  // not match and is passed over. Whatever matches must be the name of a page.
  const std::regex link("href=\"([^\"#]+)\"");
  for (const auto& entry : fs::directory_iterator(SourcePages())) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    // The other direction: each file in the directory must belong to a context.
    EXPECT_EQ(named.count(name), 1u) << "a page no context opens";
    const std::string text = testsupport::ReadFile(entry.path().string());
    EXPECT_NE(text.find("<title>"), std::string::npos);
    for (std::sregex_iterator m(text.begin(), text.end(), link), end; m != end; ++m)
      EXPECT_EQ(named.count((*m)[1].str()), 1u) << (*m)[1].str();
  }
}

TEST_F(HelpTest, EachPageOpensInTheBrowser) {
  for (int context : help::AllContexts()) {
    SCOPED_TRACE(context);
    ASSERT_TRUE(help::OpenHelp(context));
    const auto args = testsupport::RecordedArguments(opener);
    ASSERT_TRUE(args.has_value());
    // The browser gets exactly one argument, the full path of the installed page.
    EXPECT_EQ(*args, std::vector<std::string>{installed + "/" + help::PageName(context)});
  }
  EXPECT_TRUE(ui.messages.empty());
  // Dialogs, panes and commands lead to their pages.
  const struct {
    int context, expected;
  } cases[] = {
      {help::ContextOfDialog("HTMLFORMAT"), 28},
      {help::ContextOfDialog("WRITEPREF"), 28},
      {help::ContextOfDialog("EDITPREF"), 30},
      {help::ContextOfDialog("WYZ_SUBJECT"), 80},
      {help::ContextOfDialog("URLEDIT"), 89},
      {help::ContextOfDialog("WYZ_KEYWORDS"), 95},
      {help::ContextOfDialog("WYZ_SEARCHNOW"), 96},
      {help::ContextOfDialog("OPTIONS"), help::kOptions},
      {help::ContextOfDialog("NO SUCH"), 0},
      {help::ContextOfPane(PaneKind::kResults), help::kResultsPane},
      {help::ContextOfCommand(cmd::kOptions), help::kOptions},
      {help::ContextOfCommand(cmd::kFileNew), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.context, c.expected);
}

TEST_F(HelpTest, AMissingPageOrBrowserIsSaid) {
  // The browser setting names a program that is not there: the launch message.
  ui.messages.clear();
  OptionsValues options;
  options.browser = "/nonexistent/browser";
  WriteOptions(options);
  // The pages are still installed at this point, so the failure can only come from the browser.
  EXPECT_FALSE(help::OpenHelp(help::kContents));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Launch Error");
  // Back to the defaults, so that the missing browser does not carry over to what runs next.
  WriteOptions(OptionsValues{});

  // The next test is not affected, because SetUp installs the pages again.
  fs::remove_all(installed);
  ui.messages.clear();
  // Without its pages beside it the program says which page it wanted.
  ASSERT_EQ(help::HelpDirectory(), "");
  EXPECT_FALSE(help::OpenHelp(help::kEditResult));
  EXPECT_EQ(
      ui.MessageLines(),
      std::vector<std::string>{"[Help] The help page edit-result.html is not installed with the program."});
}

}  // namespace
