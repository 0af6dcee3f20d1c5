// Run preferences: the defaults of each section, what is stored and in which order, the
// file a write produces, the dated name and the delay, and the two dialogs' values and
// rules without widgets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Profile.h"
#include "support/ProjectFixture.h"
#include "support/ScriptedInteraction.h"
#include "unattended/RunPrefs.h"
#include "unattended/RunPrefsDialog.h"

namespace {

// Noon of a local date.
int64_t LocalNoon(int year, int month, int day) { return testsupport::LocalTime(year, month, day, 12, 0); }

// Each test gets a temporary directory named after itself and a project file inside it, so no
// stored key leaks from one test into the next. Dialogs are driven through ui: a test queues its
// answers before opening a dialog and afterwards reads what was shown.
class RunPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    project = testsupport::WriteProject(dir, "PREFS", "Prefs");
  }
  // Reads a key straight from the project file instead of through LoadRunPrefs, which would fill
  // in a default. "(none)" therefore means the key was never written.
  std::string Key(const char* section, const char* key) {
    return platform::GetProfileString(project, section, key, "(none)", 600);
  }
  testsupport::ScriptedInteraction ui;
  std::string dir, project;
};

// The project has no preferences saved at this point, so every value checked here is a default
// supplied by LoadRunPrefs.
TEST_F(RunPrefsTest, DefaultsDifferOnlyInThePostRunLine) {
  for (const char* section : {"W", "U", "u"}) {
    SCOPED_TRACE(section);
    const RunPrefs p = LoadRunPrefs(project, section);
    EXPECT_EQ(p.urlFile, "URLLIST.TXT");
    EXPECT_EQ(p.htmlFile, "CURRENT.HTM");
    EXPECT_EQ(p.preRun, "LINKUP.EXE \"My Dialup\"");
    EXPECT_EQ(p.delay, "60");
    EXPECT_EQ(p.output, 2);
    EXPECT_FALSE(p.postRunOn);
    EXPECT_FALSE(p.preRunOn);
    EXPECT_TRUE(p.delayOn);
    EXPECT_TRUE(p.notify);
    // Only exactly "U" is the unattended section.
    EXPECT_EQ(p.postRun, std::string(section) == "U" ? "MIRRLET.EXE /I:%1 /U %f" : "%b %1");
  }
}

TEST_F(RunPrefsTest, SavedKeysInTheirOrderAndReadBack) {
  // preRunOn and delayOn are deliberately left alone: the expected text holds PreRunOn=0 and
  // DelayOn=1, so a save writes untouched fields too.
  RunPrefs p;
  p.htmlFile = "/web/new.htm";
  p.urlFile = "list.txt";
  p.postRun = "%b %1";
  p.preRun = "dial";
  // The delay is kept as text and is not checked on saving. "abc" goes into the file unchanged and
  // counts as 0 seconds only when DelaySecondsOf reads it.
  p.delay = "abc";
  p.output = 8;
  p.postRunOn = true;
  p.notify = false;
  ASSERT_TRUE(SaveRunPrefs(project, "U", p));
  const std::string text = testsupport::ReadFile(project);
  // Takes everything from [U] to the end of the file, so the comparison pins the key order and the
  // CRLF line ends, and also fails if anything is written after Notify.
  const std::string section = text.substr(text.find("[U]"));
  EXPECT_EQ(section,
            "[U]\r\nURLOut=list.txt\r\nHTMLOut=/web/new.htm\r\nPostRun=%b %1\r\nPreRun=dial\r\n"
            "DelaySeconds=abc\r\nOutput=8\r\nPostRunOn=1\r\nPreRunOn=0\r\nDelayOn=1\r\nNotify=0\r\n");
  const RunPrefs back = LoadRunPrefs(project, "U");
  EXPECT_EQ(back.htmlFile, p.htmlFile);
  EXPECT_EQ(back.output, 8);
  EXPECT_TRUE(back.postRunOn);
  EXPECT_FALSE(back.notify);
  // An Output that is no number reads as 0: nothing is written.
  ASSERT_TRUE(platform::WriteProfileString(project, "U", "Output", "many"));
  EXPECT_EQ(LoadRunPrefs(project, "U").output, 0);
}

// Output is tested bit by bit, in the order 2, 4, 8, and the first bit set picks the name: 6 (2+4)
// gives the HTML file, 12 (4+8) the dated one. Values with none of these bits, such as 1 or 16,
// give no path. A name starting with a slash stands alone; other names go under the data
// directory.
TEST(OutputPathOf, ChoosesTheFileByBitAndPlacesItInTheDataDirectory) {
  struct Case {
    long output;
    const char* html;
    const char* dataDir;
    const char* expected;  // nullptr: none
  } cases[] = {
      {2, "CURRENT.HTM", "/data/web", "/data/web/CURRENT.HTM"},
      {2, "CURRENT.HTM", "/data/web//", "/data/web/CURRENT.HTM"},  // no doubled separator
      {2, "CURRENT.HTM", "/", "/CURRENT.HTM"},
      {2, "/srv/www/new.htm", "/data/web", "/srv/www/new.htm"},
      {2, "out/new.htm", "/data/web", "/data/web/out/new.htm"},
      {2, "C:REPORT.HTM", "/data/web", "/data/web/C:REPORT.HTM"},  // no drive letters here
      {4, "CURRENT.HTM", "/data/web", "/data/web/072595.HTM"},
      {6, "CURRENT.HTM", "/data/web", "/data/web/CURRENT.HTM"},  // bit 2 first
      {8, "CURRENT.HTM", "/data/web", "/data/web/URLS.TXT"},
      {12, "CURRENT.HTM", "/data/web", "/data/web/072595.HTM"},
      {0, "CURRENT.HTM", "/data/web", nullptr},
      {1, "CURRENT.HTM", "/data/web", nullptr},
      {16, "CURRENT.HTM", "/data/web", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.output) + " " + c.html + " " + c.dataDir);
    RunPrefs p;
    p.output = c.output;
    p.htmlFile = c.html;
    p.urlFile = "URLS.TXT";
    // The date matters only to the rows that pick the dated name: 25 July 1995 becomes 072595.HTM.
    const std::optional<std::string> path = OutputPathOf(p, c.dataDir, LocalNoon(1995, 7, 25));
    if (c.expected)
      EXPECT_EQ(path.value_or("(none)"), c.expected);
    else
      EXPECT_FALSE(path.has_value());
  }
}

// The year keeps only its last two digits, so 2000 ends in 00 and dates a century apart share a
// name.
TEST(DatedFileName, MonthDayYearOfTheLocalDate) {
  EXPECT_EQ(DatedFileName(LocalNoon(1995, 7, 25)), "072595.HTM");
  EXPECT_EQ(DatedFileName(LocalNoon(2001, 1, 5)), "010501.HTM");
  EXPECT_EQ(DatedFileName(LocalNoon(2000, 12, 31)), "123100.HTM");
}

// Other characters are skipped rather than ending the number: "-5" loses its sign and gives 5,
// "1a5" gives 15. Ten nines would not fit a 32-bit int, yet the result stays 999.
TEST(DelaySecondsOf, OnlyTheDigitsCountUpToThreeOfThem) {
  const std::pair<const char*, int> cases[] = {
      {"60", 60},  {"", 0},      {"abc", 0},     {"-5", 5},
      {"1a5", 15}, {"999", 999}, {"99999", 999}, {"9999999999", 999}};
  for (const auto& [text, seconds] : cases) EXPECT_EQ(DelaySecondsOf(text), seconds) << text;
}

TEST(RunPrefsValues, OptionsFromTheKindAndTheKindFromTheOptions) {
  RunPrefs p;
  // Each kind must turn on exactly one of the four options and come back unchanged from
  // RunPrefsOf.
  for (long kind : {0L, 2L, 4L, 8L}) {
    p.output = kind;
    RunPrefsValues v = RunPrefsValuesOf(p, false);
    EXPECT_EQ(v.writeNothing, kind == 0);
    EXPECT_EQ(v.writeHtml, kind == 2);
    EXPECT_EQ(v.writeDated, kind == 4);
    EXPECT_EQ(v.writeUrls, kind == 8);
    EXPECT_EQ(RunPrefsOf(v).output, kind);
    // HTML Format is enabled exactly with an HTML option.
    EXPECT_EQ(RunPrefsDisabled(v).count(kIdHtmlFormat) == 1, kind == 0 || kind == 8) << kind;
  }
  // The unattended dialog has no notify box: OK stores Notify off; texts are cut to their limits.
  RunPrefsValues v = RunPrefsValuesOf(p, true);
  // Both texts are longer than allowed, and the cut happens in RunPrefsOf: the delay keeps its
  // first 10 of 14 characters.
  v.prefs.postRun = std::string(600, 'x');
  v.prefs.delay = "12345678901234";
  const RunPrefs stored = RunPrefsOf(v);
  EXPECT_FALSE(stored.notify);
  EXPECT_EQ(stored.postRun.size(), kRunPrefsTextLimit);
  EXPECT_EQ(stored.delay, "1234567890");
}

TEST_F(RunPrefsTest, UnattendedDialogShowsTheSectionAndOkStoresItWithNotifyOff) {
  ASSERT_TRUE(platform::WriteProfileString(project, "U", "Output", "8"));
  testsupport::ScriptedInteraction::DialogAnswer answer;
  answer.result = platform::kAnswerOk;
  // There are no widgets to clear the other options when one is chosen, so the answer switches
  // 1012 and 1005 off itself before setting 1000, which is stored as Output 4.
  answer.values = {{"1012", "0"}, {"1005", "0"}, {"1000", "1"}, {"1011", "5"}, {"1006", "1"}};
  ui.dialogAnswers.push_back(answer);
  EXPECT_EQ(EditUnattendedPreferences(project), platform::kAnswerOk);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  // The recorded request holds the values as first shown, before the answer changed them: 1005 is
  // still "1" from the stored Output of 8.
  const platform::DialogRequest& shown = ui.dialogs[0];
  EXPECT_EQ(shown.name, "EDITPREF");
  EXPECT_EQ(shown.values.at("1005"), "1");
  EXPECT_EQ(shown.values.at("1003"), "MIRRLET.EXE /I:%1 /U %f");
  EXPECT_EQ(shown.values.at("1011"), "60");
  EXPECT_EQ(shown.values.count("1035"), 0u);  // no notify box
  EXPECT_EQ(shown.disabled, std::set<std::string>{kIdHtmlFormat});
  EXPECT_EQ(Key("U", "Output"), "4");
  EXPECT_EQ(Key("U", "DelaySeconds"), "5");
  EXPECT_EQ(Key("U", "PreRunOn"), "1");
  EXPECT_EQ(Key("U", "Notify"), "0");
  // The post-run line was never edited, yet OK stores it, turning the default into an explicit
  // key.
  EXPECT_EQ(Key("U", "PostRun"), "MIRRLET.EXE /I:%1 /U %f");
}

// Browse fills its edit (a program with blanks in quotes); HTML Format opens the format
// dialog of the same section, whose OK stores its keys although this dialog is cancelled.
TEST_F(RunPrefsTest, BrowseAndHtmlFormatWhileTheDialogIsUp) {
  // Used up in the order of the Browse clicks below: the report first, then the post-run program.
  ui.fileAnswers = {std::string("/srv/www/report.htm"), std::string("/opt/my tools/sync")};
  testsupport::ScriptedInteraction::DialogAnswer format;
  format.result = platform::kAnswerOk;
  format.values = {{"1025", "1"}, {"1024", "0"}};
  ui.dialogAnswers.push_back({});  // filled below: the preferences dialog comes first
  ui.dialogAnswers.front().result = platform::kAnswerCancel;
  ui.dialogAnswers.front().act = [this, format](platform::DialogRequest& r) {
    testsupport::Click(r, kIdBrowseHtml);
    testsupport::Click(r, kIdBrowsePostRun);
    r.values["1012"] = "1";
    r.values["1001"] = "0";
    // Changing the values alone does not refresh the disabled set; clicking the option lets the
    // dialog work it out again.
    testsupport::Click(r, "1012");
    EXPECT_EQ(r.disabled, std::set<std::string>{kIdHtmlFormat});
    // Queued just before the click that opens the format dialog, so it answers that nested dialog.
    ui.dialogAnswers.push_back(format);
    testsupport::Click(r, kIdHtmlFormat);
    // Both browsed texts must survive the nested dialog opening and closing.
    EXPECT_EQ(r.values["1021"], "/srv/www/report.htm");
    EXPECT_EQ(r.values["1003"], "\"/opt/my tools/sync\"");
  };
  // The checks inside act run during this call, while the preferences dialog is still up.
  EXPECT_EQ(EditAttendedPreferences(project), platform::kAnswerCancel);
  ASSERT_EQ(ui.fileDialogs.size(), 2u);
  EXPECT_EQ(ui.fileDialogs[0].title, "Browse");
  EXPECT_EQ(ui.fileDialogs[0].defaultExtension, "htm");
  EXPECT_TRUE(ui.fileDialogs[0].confirmOverwrite);
  EXPECT_TRUE(ui.fileDialogs[1].executablesOnly);
  // Dialogs are recorded in the order they open, so the format dialog is second although it closes
  // first.
  ASSERT_EQ(ui.dialogs.size(), 2u);
  EXPECT_EQ(ui.dialogs[1].name, "HTMLFORMAT");
  EXPECT_EQ(Key("W", "ByDate"), "1");
  EXPECT_EQ(Key("W", "HTMLOut"), "(none)");  // the preferences were cancelled
}

}  // namespace
