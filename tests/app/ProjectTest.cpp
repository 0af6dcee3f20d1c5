// Opening, creating and closing projects, the recent-file list and the first run.
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/CIsApp.h"
#include "app/CIsDoc.h"
#include "app/Dialogs.h"
#include "app/ProjectCommands.h"
#include "app/RecentFileList.h"
#include "platform/Clock.h"
#include "platform/FileNames.h"
#include "platform/Profile.h"
#include "platform/SettingsFile.h"
#include "support/ProjectFixture.h"
#include "support/ScriptedInteraction.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

class ProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    project = testsupport::WriteProject(dir, "MYPROJ", "My Project");
    dataDir = dir + "/MYPROJ.DIR";
    testsupport::WriteSubjectFile(dataDir + "/CARS1.TPK", "Cars", {{1, "Web"}, {2, "News"}});
    testsupport::WriteSubjectFile(dataDir + "/boats1.tpk", "Boats", {{3, "Harbour"}});
  }
  testsupport::ScriptedInteraction ui;
  std::string dir, project, dataDir;
};

TEST_F(ProjectTest, OpenLoadsSubjectsAndSelectsTheFirst) {
  CIsDoc doc;
  ASSERT_EQ(OpenProject(doc, project), 1);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(doc.m_szTitle, "My Project");
  EXPECT_EQ(doc.GetDisplayTitle(), "My Project");
  EXPECT_EQ(doc.m_szDataDir, dataDir);
  ASSERT_EQ(doc.m_subjects.size(), 2u);  // both letter cases of the extension are found
  Pane& subjects = doc.SubjectsPane();
  ASSERT_EQ(subjects.List().GetCount(), 2);
  EXPECT_EQ(subjects.List().GetText(0), "Boats");  // sorted
  EXPECT_EQ(subjects.List().GetCurSel(), 0);
  Pane& searches = doc.SearchesPane();
  ASSERT_EQ(searches.List().GetCount(), 1);
  EXPECT_EQ(searches.List().GetText(0), "Harbour");
  EXPECT_EQ(searches.Numbers().GetText(0), "3");
  EXPECT_EQ(searches.List().GetSelCount(), 1);
  EXPECT_EQ(ui.status[platform::StatusPane::kCount], "0");
  EXPECT_EQ(RecentFiles().front(), project);
}

TEST_F(ProjectTest, ReadingAProjectNeverRewritesIt) {
  std::string before = ReadFile(project);
  CIsDoc doc;
  ASSERT_EQ(OpenProject(doc, project), 1);
  doc.CloseProject();
  EXPECT_EQ(ReadFile(project), before);
}

TEST_F(ProjectTest, FailuresShowNoticeWithTheNameAsPassed) {
  WriteFile(dir + "/NODIR.TRW", "[TRAWL]\r\nTitle=No dir\r\n");
  WriteFile(dir + "/NONE.TRW", "[TRAWL]\nDir=None\n");
  WriteFile(dir + "/EMPTY.TRW", "[TRAWL]\nDir=\n");  // not the current directory
  WriteFile(dir + "/BINARY.TRW", std::string("\0\xff\x01[TRAWL\x00]=\xfe", 12));
  const std::string names[] = {dir + "/MISSING", dir + "/NODIR.TRW", dir + "/NONE", dir + "/EMPTY",
                               dir + "/BINARY.TRW"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ui.messages.clear();
    CIsDoc doc;
    EXPECT_EQ(OpenProject(doc, name), 0);
    EXPECT_FALSE(doc.m_bProjectOpen);
    ASSERT_EQ(ui.MessageLines().size(), 1u);
    EXPECT_EQ(ui.MessageLines()[0], "[Notice] Couldn't open file\n" + name);
  }
}

TEST_F(ProjectTest, NameCompletion) {
  struct Case {
    std::string typed, opened;
  } cases[] = {
      {dir + "/MYPROJ", dir + "/MYPROJ.TRW"},
      {dir + "/MYPROJ.", dir + "/MYPROJ.TRW"},
      {dir + "/MYPROJ.TRW", dir + "/MYPROJ.TRW"},
      {dir + "/NOTES", dir + "/NOTES"},        // third from the end is 'T': used as typed
      {dir + "/myproj", dir + "/MYPROJ.TRW"},  // an existing file whatever the letter case
  };
  // A name used as typed names a project too: only a file that opens is kept as the path.
  WriteFile(dir + "/NOTES", "[TRAWL]\r\nTitle=Notes\r\nDir=" + dir + "\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CIsDoc doc;
    OpenProject(doc, c.typed);
    EXPECT_EQ(doc.GetPathName(), c.opened);
  }
}

// A project opened by a relative name is kept by its absolute path, so its recent-file
// entry still opens from anywhere.
TEST_F(ProjectTest, RelativeNamesAreKeptAbsolute) {
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  CIsDoc doc;
  EXPECT_EQ(OpenProject(doc, "./myproj.trw"), 1);
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(doc.GetPathName(), dir + "/MYPROJ.TRW");
  EXPECT_EQ(RecentFiles().front(), dir + "/MYPROJ.TRW");
}

TEST_F(ProjectTest, OpeningAnotherProjectReplacesTheFirst) {
  std::string other = testsupport::WriteProject(dir, "OTHER", "Other");
  CIsDoc doc;
  ASSERT_EQ(OpenProject(doc, project), 1);
  ASSERT_EQ(OpenProject(doc, other), 1);
  EXPECT_EQ(doc.m_subjects.size(), 0u);
  EXPECT_EQ(doc.SubjectsPane().List().GetCount(), 0);
  EXPECT_EQ(doc.SearchesPane().List().GetCount(), 0);
  EXPECT_EQ(doc.m_szTitle, "Other");
  std::vector<std::string> recent = RecentFiles();
  ASSERT_GE(recent.size(), 2u);
  EXPECT_EQ(recent[0], other);
  EXPECT_EQ(recent[1], project);
}

TEST_F(ProjectTest, RecentFilesKeepFourMostRecentFirst) {
  for (int i = 1; i <= 6; ++i) AddRecentFile("/p/" + std::to_string(i) + ".TRW");
  AddRecentFile("/p/4.TRW");
  EXPECT_EQ(RecentFiles(), (std::vector<std::string>{"/p/4.TRW", "/p/6.TRW", "/p/5.TRW", "/p/3.TRW"}));
}

TEST_F(ProjectTest, NewMakesDataDirectoryWritesKeysAndOpens) {
  CIsDoc doc;
  std::string path = dir + "/FRESH.TRW";
  ui.fileAnswers.push_back(path);
  NewProject(doc);
  ASSERT_EQ(ui.fileDialogs.size(), 1u);
  EXPECT_EQ(ui.fileDialogs[0].title, "New");
  EXPECT_EQ(ui.fileDialogs[0].filter, "Trawl (*.TRW) |*.TRW||");
  EXPECT_EQ(ui.fileDialogs[0].defaultExtension, "TRW");
  EXPECT_TRUE(ui.fileDialogs[0].confirmOverwrite);
  EXPECT_TRUE(platform::DirectoryExists(dir + "/FRESH.DIR"));
  EXPECT_EQ(ReadFile(path), "[TRAWL]\r\nVersion=1.1\r\nTitle=FRESH\r\nDir=" + dir + "/FRESH.DIR\r\n");
  EXPECT_TRUE(doc.m_bProjectOpen);
  EXPECT_EQ(doc.GetDisplayTitle(), "FRESH");
}

// The title of a new project is its name cut to 79 bytes, never inside a UTF-8 sequence.
TEST_F(ProjectTest, NewCutsALongTitleWholeCharacters) {
  CIsDoc doc;
  const std::string name = std::string(78, 'a') + "\xc3\xa9tude";
  ui.fileAnswers.push_back(dir + "/" + name + ".TRW");
  NewProject(doc);
  ASSERT_TRUE(doc.m_bProjectOpen);
  EXPECT_EQ(doc.m_szTitle, std::string(78, 'a'));
}

TEST_F(ProjectTest, NewOverAnExistingDataDirectoryIsCancelled) {
  CIsDoc doc;
  std::string before = ReadFile(project);
  ui.fileAnswers.push_back(project);
  NewProject(doc);
  ASSERT_EQ(ui.MessageLines().size(), 1u);
  EXPECT_EQ(ui.MessageLines()[0], "[" + dataDir + "] Couldn't create directory\nNew File cancelled!");
  EXPECT_EQ(ReadFile(project), before);
  EXPECT_FALSE(doc.m_bProjectOpen);
  // Cancelling the dialog does nothing at all.
  NewProject(doc);
  EXPECT_EQ(ui.messages.size(), 1u);
}

// New writes a *.TRW file whatever the name's dots, opens exactly what it wrote and starts
// the wizard there; when that does not open, it stops with the project open before.
TEST_F(ProjectTest, NewOpensTheFileItWrote) {
  struct Case {
    std::string chosen, written, dataDir, title;
  } cases[] = {
      {"Project 2.0", "Project 2.0.TRW", "Project 2.0.DIR", "Project 2.0"},
      {"My.Proj", "My.Proj.TRW", "My.Proj.DIR", "My.Proj"},
      {"Plain.TRW", "Plain.TRW", "Plain.DIR", "Plain"},
      {"lower.trw", "lower.trw", "lower.DIR", "lower"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    CIsDoc doc;
    ASSERT_EQ(OpenProject(doc, project), 1);
    ui.dialogs.clear();
    ui.fileAnswers.push_back(dir + "/" + c.chosen);
    NewProject(doc);
    const std::string written = dir + "/" + c.written;
    EXPECT_EQ(ReadFile(written),
              "[TRAWL]\r\nVersion=1.1\r\nTitle=" + c.title + "\r\nDir=" + dir + "/" + c.dataDir + "\r\n");
    EXPECT_TRUE(platform::DirectoryExists(dir + "/" + c.dataDir));
    EXPECT_EQ(doc.GetPathName(), written);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].name, "WYZ_SUBJECT");
  }
  EXPECT_FALSE(platform::RegularFileExists(dir + "/My.Proj"));
  EXPECT_FALSE(platform::DirectoryExists(dir + "/My.DIR"));
  EXPECT_TRUE(ui.messages.empty()) << ui.MessageLines()[0];

  // A name that cannot be written (a directory stands there): said, and no wizard.
  ASSERT_TRUE(platform::MakeDirectory(dir + "/Taken.TRW"));
  CIsDoc doc;
  ASSERT_EQ(OpenProject(doc, project), 1);
  ui.dialogs.clear();
  ui.fileAnswers.push_back(dir + "/Taken.TRW");
  NewProject(doc);
  EXPECT_EQ(ui.MessageLines(),
            std::vector<std::string>{"[Notice] Couldn't open file\n" + dir + "/Taken.TRW"});
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_EQ(doc.GetPathName(), project);
  EXPECT_EQ(doc.m_subjects.size(), 2u);
}

// The completed name was not the one the dialog asked about: New asks before replacing it.
TEST_F(ProjectTest, NewAsksBeforeReplacingTheCompletedName) {
  // A project whose data directory is elsewhere.
  const std::string other = dir + "/Old.One.TRW";
  const std::string before = "[TRAWL]\r\nTitle=Old one\r\nDir=" + dataDir + "\r\n";
  WriteFile(other, before);
  for (platform::Answer answer : {platform::kAnswerNo, platform::kAnswerYes}) {
    SCOPED_TRACE(answer);
    ui.messages.clear();
    ui.answers = {answer};
    ui.fileAnswers.push_back(dir + "/Old.One");
    CIsDoc doc;
    NewProject(doc);
    EXPECT_EQ(ui.MessageLines(),
              std::vector<std::string>{"[New] Old.One.TRW already exists.\nDo you want to replace it?"});
    EXPECT_EQ(ReadFile(other) == before, answer == platform::kAnswerNo);
    EXPECT_EQ(doc.m_bProjectOpen != 0, answer == platform::kAnswerYes);
  }
}

// Open and New start in the open project's folder, else in the folder last chosen in
// either, else where the dialog starts by itself; never in the data directory.
TEST_F(ProjectTest, OpenAndNewStartInTheProjectsFolder) {
  (void)platform::RemoveProfileKey(SettingsFilePath(), "Settings", "LastFolder");
  const std::string elsewhere = testsupport::MakeTempDir("elsewhere");
  const std::string away = testsupport::WriteProject(elsewhere, "AWAY", "Away");
  {
    CIsDoc doc;
    OpenProjectCommand(doc);  // cancelled: nothing remembered
    ui.fileAnswers.push_back(away);
    OpenProjectCommand(doc);
    ASSERT_TRUE(doc.m_bProjectOpen);
    ASSERT_EQ(OpenProject(doc, project), 1);  // not through a dialog: not remembered
    OpenProjectCommand(doc);
    NewProject(doc);
  }
  CIsDoc fresh;
  NewProject(fresh);
  (void)platform::RemoveProfileKey(SettingsFilePath(), "Settings", "LastFolder");
  OpenProjectCommand(fresh);
  std::vector<std::string> started;
  for (const platform::FileDialogRequest& request : ui.fileDialogs) started.push_back(request.initialPath);
  EXPECT_EQ(started, (std::vector<std::string>{"", "", dir, dir, elsewhere, ""}));
}

TEST_F(ProjectTest, OpenCommandUsesTheOpenDialog) {
  CIsDoc doc;
  ui.fileAnswers.push_back(project);
  OpenProjectCommand(doc);
  ASSERT_EQ(ui.fileDialogs.size(), 1u);
  EXPECT_EQ(ui.fileDialogs[0].filter, "Trawl (*.TRW)|*.TRW||");
  EXPECT_TRUE(doc.m_bProjectOpen);
}

TEST_F(ProjectTest, StartUpWithUnattendedSwitchButNoProject) {
  CIsDoc doc;
  CIsApp app;
  app.StartUp(doc, {"/U"});
  std::vector<std::string> lines = ui.MessageLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[Note] You must include a valid file with the /U option");
  EXPECT_TRUE(app.m_bUnattended);
}

TEST_F(ProjectTest, ExitSwitchKeepsTheResultsPaneEmpty) {
  CIsDoc doc;
  CIsApp app;
  app.StartUp(doc, {project, "/E"});
  EXPECT_TRUE(app.m_bExitWhenDone);
  EXPECT_TRUE(doc.m_bProjectOpen);
  EXPECT_EQ(ui.status.count(platform::StatusPane::kCount), 0u);  // the Results load never ran
}

TEST_F(ProjectTest, FirstRunThenTipOfTheDay) {
  CIsDoc doc;
  platform::SetClockForTesting([] { return int64_t{1000000}; });
  std::string section = SettingsSectionName();
  WriteSettingText(section, "Install", "0");  // earlier start-ups in this program stored one
  // First start: the first-run dialog, then Install is stored.
  ui.dialogAnswers.push_back({kIdWalkMeThrough, {}});
  FirstRunCheck(doc, false);
  // The walk-through begins with its overview.
  ASSERT_EQ(ui.dialogs.size(), 2u);
  EXPECT_EQ(ui.dialogs[0].name, kDialogFirstRun);
  EXPECT_EQ(ui.dialogs[1].name, "WALKME");
  EXPECT_TRUE(doc.m_bWalkThrough);
  EXPECT_EQ(ReadSettingText(section, "Install", "0"), "1000000");
  doc.m_bWalkThrough = false;  // each later start is a process of its own

  // Later starts: the tip of the day (three days later: the fourth tip); clearing the box
  // stores Tips=0, and then no tip is shown.
  platform::SetClockForTesting([] { return int64_t{1000000 + 3 * 86400 + 5}; });
  ui.dialogs.clear();
  ui.dialogAnswers.push_back({platform::kAnswerOk, {{kIdShowTips, "0"}}});
  FirstRunCheck(doc, false);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].name, kDialogTipOfTheDay);
  EXPECT_EQ(ui.dialogs[0].values[kIdTipText].substr(0, 16), "Press Left and R");
  EXPECT_EQ(ReadSettingText("Settings", "Tips", "1"), "0");
  ui.dialogs.clear();
  FirstRunCheck(doc, false);
  EXPECT_TRUE(ui.dialogs.empty());
  // Unattended starts never show the tip.
  WriteSettingText("Settings", "Tips", "1");
  FirstRunCheck(doc, true);
  EXPECT_TRUE(ui.dialogs.empty());
  platform::SetClockForTesting(nullptr);
}

TEST(TipOfTheDay, CyclesThroughThirtyTips) {
  EXPECT_EQ(TipOfTheDayId(0, 0), 7001);
  EXPECT_EQ(TipOfTheDayId(0, 86399), 7001);
  EXPECT_EQ(TipOfTheDayId(0, 29 * 86400), 7030);
  EXPECT_EQ(TipOfTheDayId(0, 30 * 86400), 7001);
  EXPECT_EQ(TipOfTheDayId(10 * 86400, 0), 7021);  // a clock set back still gives a tip
}

}  // namespace

namespace {

// A project whose data directory is missing or unreadable opens with no subjects and no
// results table, says so, and changes nothing on disk.
TEST(ProjectDataDirectory, MissingOrUnreadableGivesAnEmptyProject) {
  testsupport::ScriptedInteraction ui;
  std::string dir = testsupport::MakeTempDir("datadir");
  testsupport::WriteFile(dir + "/GONE.TRW", "[TRAWL]\nTitle=Gone\nDir=" + dir + "/nowhere\n");
  testsupport::WriteFile(dir + "/FILE.TRW", "[TRAWL]\nTitle=File\nDir=" + dir + "/GONE.TRW\n");
  for (const char* name : {"/GONE.TRW", "/FILE.TRW"}) {
    SCOPED_TRACE(name);
    CIsDoc doc;
    EXPECT_EQ(OpenProject(doc, dir + name), 1);
    EXPECT_TRUE(doc.m_subjects.empty());
    EXPECT_EQ(doc.SubjectsPane().List().GetCount(), 0);
    ASSERT_TRUE(doc.m_pResults);
    EXPECT_EQ(doc.m_pResults->Data(), nullptr);
  }
  EXPECT_FALSE(testsupport::Exists(dir + "/nowhere"));
  // Each open says once that the table could not be made (the engine's own box, shown
  // once the engine is initialised, may come before it).
  std::vector<std::string> ours;
  for (const auto& m : ui.messages)
    if (m.caption.rfind("xBase Error", 0) != 0) ours.push_back("[" + m.caption + "] " + m.text);
  EXPECT_EQ(ours, (std::vector<std::string>{"[Error #-60] Not A Valid Database",
                                            "[Error #-60] Not A Valid Database"}));
}

}  // namespace
