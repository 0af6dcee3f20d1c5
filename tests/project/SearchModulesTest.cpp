// Search modules as the program calls them: finding them in the program directory, their
// names and descriptions, a module's own dialog and its general search, with every
// message of a module that fails, against modules the tests build and files that are none.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Profile.h"
#include "platform/ProfileFaults.h"
#include "project/GeneralSearch.h"
#include "project/ModuleDialog.h"
#include "project/SearchModule.h"
#include "project/SelectSearch.h"
#include "support/ModuleFixture.h"
#include "support/ScriptedInteraction.h"

namespace {

using testsupport::InstallModules;
using testsupport::ProgramDir;
using testsupport::TestModulePath;

// Runs modules from the program directory through listing, loading, description, their own dialog
// and general search, and compares what the user would be told and what reaches the subject file.
// The fixture installs a set of test modules, each lacking or misusing a different entry point,
// and writes a small subject file; the tests then call the program's functions with scripted
// answers. Messages come back as "[caption] text" lines in the order shown, so most expectations
// fix order as well as wording. Results are read back from the file on disk, where a search is a
// numbered section whose DLL key names its module. Messages and sections outlive a single call, so
// loops clear the messages and use section numbers that do not clash.
std::vector<std::string> Lines(const testsupport::ScriptedInteraction& ui) { return ui.MessageLines(); }

// Gives each test a directory and subject file of its own, while the modules go to the program
// directory that the code under test searches.
class SearchModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running test's name goes into the directory name, so files left by one test can be told
    // from those of another.
    dir = testsupport::MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    subjectFile = dir + "/CARS1.TPK";
    testsupport::WriteFile(subjectFile, "[Header]\r\nTitle=Cars\r\n");
    std::vector<std::pair<std::string, std::string>> modules;
    // What sets the kinds apart shows in the expectations below: "good" answers everything,
    // "partial" has a name but no description or dialog, "emptyname" gives no name and accepts
    // without writing, "unterminated" fills its name buffer without an end, and "noname" has no
    // GETSEARCHNAME.
    for (const char* kind : {"good", "partial", "emptyname", "unterminated", "noname"})
      modules.emplace_back(TestModulePath(kind), std::string(kind) + ".QMX");
    InstallModules(modules);
  }
  // Reads the file afresh on each call, so it sees what a module or the program has just written.
  // A missing section, a missing key and an empty value all give "", which is why tests of absence
  // also ask SearchSectionPresent.
  std::string Key(int number, const char* key) {
    return platform::GetProfileString(subjectFile, std::to_string(number), key, "", 2047);
  }
  // The test module of that kind installed in the program directory as KIND.QMX (every
  // kind is installed by SetUp).
  static std::string Installed(const std::string& kind) { return ProgramDir() + "/" + kind + ".QMX"; }
  // Records messages and status texts and hands out the scripted answers. Messages pile up until
  // cleared, so a test that compares them exactly clears them before each call.
  testsupport::ScriptedInteraction ui;
  std::string dir, subjectFile;
};

// Installs its own set in place of SetUp's, in an order that is not alphabetical, so that the
// order of the result can only come from the listing. The same module under two file names must
// appear twice.
TEST_F(SearchModulesTest, ListingKeepsTheModulesThatNameThemselvesInListingOrder) {
  const std::vector<std::string> paths = InstallModules({{TestModulePath("good"), "good.QMX"},
                                                         {TestModulePath("emptyname"), "emptyname.QMX"},
                                                         {TestModulePath("partial"), "partial.QMX"},
                                                         {TestModulePath("unterminated"), "unterminated.QMX"},
                                                         {TestModulePath("noname"), "noname.QMX"},
                                                         {TestModulePath("good"), "lower.qmx"}});
  const std::string home = ProgramDir();
  // Four files carry the module extension but cannot be loaded, and each costs one message.
  // README.TXT has the wrong extension and FOLDER.QMX is a directory; both are passed over without
  // a word.
  testsupport::WriteFile(home + "/EMPTY.QMX", "");
  testsupport::WriteFile(home + "/TEXT.QMX", "[Header]\r\nTitle=not a library\r\n");
  testsupport::WriteFile(home + "/ARM.QMX", testsupport::ForeignElfHeader());
  testsupport::WriteFile(home + "/CUT.QMX", testsupport::ReadFile(TestModulePath("good")).substr(0, 4096));
  testsupport::WriteFile(home + "/README.TXT", "not a module name");
  (void)system(("mkdir -p '" + home + "/FOLDER.QMX'").c_str());

  SelectSearchValues values;
  ListModules(values);
  // The unterminated name comes back as 39 characters, the most that is kept of it. The two
  // modules without a usable name get no entry, only a message.
  EXPECT_EQ(values.names,
            (std::vector<std::string>{"Test Module", "Test Module", "Partial", std::string(39, 'N')}));
  // InstallModules returns its paths in the order asked for, so 0, 5, 2, 3 stand for good.QMX,
  // lower.qmx, partial.QMX and unterminated.QMX: sorted by file name, with the .qmx extension
  // matched in either case. Each path must sit at the same index as its name.
  EXPECT_EQ(values.paths, (std::vector<std::string>{paths[0], paths[5], paths[2], paths[3]}));
  // Capitals come before small letters here, so ARM, CUT, EMPTY and TEXT are reported ahead of
  // emptyname and noname. The caption has a full stop after 11 when listing; the loads for a call
  // in the next test have none.
  EXPECT_EQ(Lines(ui), (std::vector<std::string>{
                           "[hInst is 11.] " + home + "/ARM.QMX",
                           "[hInst is 11.] " + home + "/CUT.QMX",
                           "[hInst is 11.] " + home + "/EMPTY.QMX",
                           "[hInst is 11.] " + home + "/TEXT.QMX",
                           "[Error] GETSEARCHNAME does not respond",
                           "[Error] The GETSEARCHNAME failed.",
                       }));
  for (const auto& m : ui.messages) EXPECT_EQ(m.owner, platform::Owner::kNone);
}

// A module is loaded from the program directory only, by the base name of the path it is
// asked for (letter case ignored), and only when its size holds what its ELF headers
// describe: a key naming the current directory, a parent or another folder never loads
// a file from there, and a file cut short is left out with "hInst is 11" instead of
// killing the program in the loader.
TEST_F(SearchModulesTest, ModulesLoadOnlyFromTheProgramDirectoryAndOnlyWhenWhole) {
  const std::string home = ProgramDir();
  const std::string good = testsupport::ReadFile(TestModulePath("good"));
  // The cuts below only mean something if the module is longer than they are; a good module of
  // 4096 bytes or less would leave CODE.QMX whole.
  ASSERT_GT(good.size(), 8192u);
  testsupport::WriteFile(home + "/HEAD.QMX", good.substr(0, 64));    // its program headers missing
  // A 64-bit ELF header takes 64 bytes and a program header 56, so where the table follows the
  // header directly, 100 bytes hold only 36 bytes of its first entry.
  testsupport::WriteFile(home + "/PHDRS.QMX", good.substr(0, 100));  // cut inside them
  testsupport::WriteFile(home + "/CODE.QMX", good.substr(0, 4096));  // its code segment missing
  // The smallest possible cut, one byte, must be noticed too.
  testsupport::WriteFile(home + "/SECTIONS.QMX", good.substr(0, good.size() - 1));  // last section header cut
  testsupport::WriteFile(home + "/EMPTY.QMX", "");
  testsupport::WriteFile(home + "/TEXT.QMX", "[Header]\r\nTitle=not a library\r\n");
  // Modules nobody installed: in the current directory, its parent and another folder.
  const std::string work = dir + "/work";
  ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
  testsupport::WriteFile(work + "/here.QMX", good);
  testsupport::WriteFile(dir + "/parent.QMX", good);
  // Its contents differ from the installed partial.QMX on purpose: loading this one would give the
  // name "Test Module" instead of "Partial", so the name shows which file was used.
  testsupport::WriteFile(work + "/partial.QMX", good);  // a good module where "partial" is asked for
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  // The working directory belongs to the whole process. The loop uses EXPECT rather than ASSERT,
  // so a failing case still reaches the chdir back.
  ASSERT_EQ(::chdir(work.c_str()), 0);

  struct Case {
    std::string key;
    std::string loaded;  // the program directory's file loaded; "" none
    const char* name;    // GETSEARCHNAME of what loaded
    std::string message;
  };
  // Only the part after the last slash or backslash counts: "C:\TRAWL\Good.Qmx" becomes "Good.Qmx"
  // and matches good.QMX. A match is reported with the spelling on disk (empty.qmx gives
  // EMPTY.QMX), a miss with the spelling asked for. The number is 2 when the program directory has
  // no such file and 11 when the file is there but is refused.
  const Case cases[] = {
      {"./here.QMX", "", "", "[hInst is 2] " + home + "/here.QMX"},
      {"here.QMX", "", "", "[hInst is 2] " + home + "/here.QMX"},
      {"../parent.QMX", "", "", "[hInst is 2] " + home + "/parent.QMX"},
      {dir + "/parent.QMX", "", "", "[hInst is 2] " + home + "/parent.QMX"},
      {"..", "", "", "[hInst is 2] " + home + "/.."},
      {"./partial.QMX", home + "/partial.QMX", "Partial", ""},
      {TestModulePath("good"), home + "/good.QMX", "Test Module", ""},
      {home + "/GOOD.qmx", home + "/good.QMX", "Test Module", ""},
      {"C:\\TRAWL\\Good.Qmx", home + "/good.QMX", "Test Module", ""},
      {home + "/HEAD.QMX", "", "", "[hInst is 11] " + home + "/HEAD.QMX"},
      {home + "/PHDRS.QMX", "", "", "[hInst is 11] " + home + "/PHDRS.QMX"},
      {home + "/CODE.QMX", "", "", "[hInst is 11] " + home + "/CODE.QMX"},
      {home + "/SECTIONS.QMX", "", "", "[hInst is 11] " + home + "/SECTIONS.QMX"},
      {"empty.qmx", "", "", "[hInst is 11] " + home + "/EMPTY.QMX"},
      {home + "/TEXT.QMX", "", "", "[hInst is 11] " + home + "/TEXT.QMX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ui.messages.clear();
    // Loading happens in the constructor, and so does any message about it. The module lives for
    // one pass of the loop, so each case starts with a load of its own.
    LoadedModule module(c.key, ModuleUse::kCall);
    EXPECT_EQ(module.Loaded(), !c.loaded.empty());
    if (!c.loaded.empty()) {
      EXPECT_EQ(module.Path(), c.loaded);
      // "none" is no module's name, so a call that gives no name fails the comparison instead of
      // passing for an empty one.
      EXPECT_EQ(CallGetSearchName(module).value_or("none"), c.name);
    }
    EXPECT_EQ(Lines(ui),
              c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
  }
  ASSERT_EQ(::chdir(saved), 0);

  // The search records the file it used, wherever its key pointed.
  ui.messages.clear();
  // The good module asks one question in its dialog; this is the answer to it.
  ui.answers = {platform::kAnswerYes};
  EXPECT_EQ(RunModuleDialog(nullptr, "../GOOD.QMX", subjectFile, 3), 1);
  // The key holds the full path of the file on disk, not the "../GOOD.QMX" that was passed, so a
  // later load does not depend on how the key was first spelled.
  EXPECT_EQ(Key(3, "DLL"), home + "/good.QMX");
}

TEST_F(SearchModulesTest, AProgramDirectoryThatCannotBeListedIsSaid) {
  const char* saved = getenv("TRAWL_HOME");
  // Copied into a string before setenv, which may invalidate the pointer getenv returned.
  // TRAWL_HOME has to be set at this point, since a string cannot be made from a null pointer.
  const std::string home = saved;
  setenv("TRAWL_HOME", (dir + "/missing").c_str(), 1);
  EXPECT_TRUE(ListModuleFiles().empty());
  // Put back before the ASSERT below, which leaves the test at once when it fails and would
  // otherwise leave later tests with the missing directory.
  setenv("TRAWL_HOME", home.c_str(), 1);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Error");
  EXPECT_NE(ui.messages[0].text.find(dir + "/missing"), std::string::npos) << ui.messages[0].text;
}

TEST_F(SearchModulesTest, DescriptionsAndTheirStandIns) {
  struct Case {
    std::string path;
    const char* description;
    std::vector<std::string> messages;
  };
  const std::string gone = ProgramDir() + "/gone.QMX";
  const Case cases[] = {
      {Installed("good"), "Searches nothing: a module for the tests.", {}},
      {Installed("partial"), "No Description Available", {}},
      {Installed("emptyname"), "Description not loaded", {}},
      {Installed("unterminated"), "Empty Description", {}},
      {gone, "as before", {"[hInst is 2] " + gone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ui.messages.clear();
    SelectSearchValues values;
    values.names = {"a module"};
    values.paths = {c.path};
    values.selected = 0;
    // A value no module supplies, so that "left unchanged" can be told from "cleared" in the last
    // case.
    values.description = "as before";
    ShowModuleDescription(values);
    EXPECT_EQ(values.description, c.description);
    EXPECT_EQ(Lines(ui), c.messages);
  }
  // Nothing selected: nothing happens.
  SelectSearchValues none;
  // A path is there but no selection is set, which shows that the selection decides, not whether
  // the list has entries.
  none.paths = {Installed("good")};
  ShowModuleDescription(none);
  EXPECT_EQ(none.description, "");
}

TEST_F(SearchModulesTest, AModulesDialogRecordsTheModuleOnlyWhenItWroteTheSearch) {
  // Only its address matters: it stands for the owner window and is compared, never used as a
  // window.
  int owner = 0;
  struct Case {
    const char* name;
    std::string module;
    int number;
    platform::Answer answer;  // to the good module's question
    int16_t result;
    std::vector<std::string> messages;
    bool written;
  };
  const std::string missing = ProgramDir() + "/missing.QMX";
  // The result is 1 for a search made, 2 for a cancelled dialog and 0 when no search came about.
  // For section 0 the module's question is absent from the messages, so the refusal comes before
  // the user is asked anything. A module that accepts but writes nothing gives 0, because the file
  // is believed over the module's answer.
  const Case cases[] = {
      {"accepted", Installed("good"), 3, platform::kAnswerYes, 1, {"[Test module] Accept the search?"}, true},
      {"cancelled",
       Installed("good"),
       4,
       platform::kAnswerNo,
       2,
       {"[Test module] Accept the search?"},
       false},
      {"no such file", missing, 5, platform::kAnswerYes, 0, {"[hInst is 2] " + missing}, false},
      {"no dialog",
       Installed("partial"),
       6,
       platform::kAnswerYes,
       0,
       {"[Error] The DOSEARCHDIALOG failed."},
       false},
      {"section 0", Installed("good"), 0, platform::kAnswerYes, 0, {"[Error] Can't add section 0"}, false},
      {"accepted, nothing written",
       Installed("emptyname"),
       7,
       platform::kAnswerYes,
       0,
       {"[Error] The search module accepted, but no search was written to\n" + subjectFile},
       false},
  };
  // All cases write to the same subject file, so each uses its own section number; otherwise the
  // section left by "accepted" would make a later case look written.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.messages.clear();
    ui.answers = {c.answer};
    EXPECT_EQ(RunModuleDialog(&owner, c.module, subjectFile, c.number), c.result);
    EXPECT_EQ(Lines(ui), c.messages);
    // Both checks are needed: the DLL key is the program's own entry, while the section shows
    // whether anything at all was left behind by a dialog that did not succeed.
    EXPECT_EQ(Key(c.number, "DLL"), c.written ? c.module : "");
    EXPECT_EQ(SearchSectionPresent(subjectFile, c.number), c.written);
  }
  // The module got the owner; "Can't add section 0" stood over it too.
  char shown[32];
  // The module stores the owner it was given as "%p" text, so formatting the same address the same
  // way makes the two comparable.
  std::snprintf(shown, sizeof shown, "%p", static_cast<void*>(&owner));
  EXPECT_EQ(Key(3, "Owner"), shown);
  ui.messages.clear();
  ui.answers = {platform::kAnswerYes};
  (void)RunModuleDialog(&owner, Installed("good"), subjectFile, 0);
  EXPECT_EQ(ui.messages.back().ownerWindow, &owner);
}

TEST_F(SearchModulesTest, AModuleKeyThatCannotBeWrittenLeavesTheSearch) {
  int renames = 0;
  // The module's own write goes through; the program's DLL write after it fails.
  platform::SetProfileFaultForTesting([&renames](platform::ProfileStep step) {
    // The && counts rename steps only, so other steps of a write do not move the count. The first
    // rename passes, the second fails and later ones would pass again; the test relies on the
    // module's write taking exactly one.
    return step == platform::ProfileStep::kRename && ++renames == 2;
  });
  ui.answers = {platform::kAnswerYes};
  EXPECT_EQ(RunModuleDialog(nullptr, Installed("good"), subjectFile, 2), 1);
  // The hook refers to the local counter, so it has to be removed before the test ends.
  platform::SetProfileFaultForTesting(nullptr);
  EXPECT_EQ(Lines(ui),
            (std::vector<std::string>{"[Test module] Accept the search?",
                                      "[Limit Exceeded] Too many searches.  Windows limits exceeded."}));
  // The result is still 1 and the module's section stays: a failed DLL key costs a message, not
  // the search the user has just accepted.
  EXPECT_EQ(Key(2, "Title"), "Test search 2");
  EXPECT_EQ(Key(2, "DLL"), "");
}

// Covers each point where a general search can stop. A missing GETSEARCHNAME is reported but does
// not stop it, while a missing ISGENERALSEARCH or DOGENERALSEARCH does.
TEST_F(SearchModulesTest, GeneralSearchesByModule) {
  struct Case {
    const char* name;
    std::string module;
    const char* keywords;
    int16_t result;
    std::vector<std::string> messages;
    const char* title;     // of the search made; "" none
    const char* creating;  // the status line's "Creating search for" text; "" none
  };
  const std::string missing = ProgramDir() + "/missing.QMX";
  // The two noname cases differ only in their keywords: "red cars" makes a search, while "write
  // nothing" leaves the file untouched and has to end in an error. The emptyname module makes no
  // search and that is no error, so there is no message.
  const Case cases[] = {
      {"good", Installed("good"), "red cars", 1, {}, "Test-red cars", "Creating search for Test Module"},
      {"no name",
       Installed("noname"),
       "red cars",
       1,
       {"[Error] The GETSEARCHNAME failed."},
       "NoName-red cars",
       ""},
      {"makes none", Installed("emptyname"), "red cars", 0, {}, "", ""},
      {"no ISGENERALSEARCH",
       Installed("partial"),
       "red cars",
       0,
       {"[Error] The ISGENERALSEARCH failed."},
       "",
       ""},
      {"no DOGENERALSEARCH",
       Installed("unterminated"),
       "red cars",
       0,
       {"[Error] The DOGENERALSEARCH failed."},
       "",
       ""},
      {"no file", missing, "red cars", 0, {"[hInst is 2] " + missing}, "", ""},
      {"writes nothing",
       Installed("noname"),
       "write nothing",
       0,
       {"[Error] The GETSEARCHNAME failed.",
        "[Error] The search for " + Installed("noname") + " could not be written to\n" + subjectFile},
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.messages.clear();
    ui.statusMessages.clear();
    // Read again for each case because earlier cases have added sections. The next number is taken
    // before the run, so it is the one the new search should get.
    std::unique_ptr<CSubject> subject = ReadSubjectFile(subjectFile);
    const int16_t expected = subject->NextSearchNumber();
    // A writable buffer of the full size, since the call takes an array of characters and not a
    // constant text; snprintf keeps it terminated even if the keywords were too long.
    char keywords[kKeywordsBuffer] = {};
    std::snprintf(keywords, sizeof keywords, "%s", c.keywords);
    std::vector<int16_t> numbers;
    EXPECT_EQ(RunGeneralSearch(c.module, *subject, "Cars", keywords, true, &numbers), c.result);
    EXPECT_EQ(Lines(ui), c.messages);
    ASSERT_FALSE(ui.statusMessages.empty());
    // The closing status text comes last whatever the outcome, even when the module file does not
    // exist. The ASSERT above keeps front() and back() from being called on an empty list.
    EXPECT_EQ(ui.statusMessages.back(), "Wyz Complete");
    // An empty expectation means the first status text is not checked, not that there must be
    // none.
    if (*c.creating) {
      EXPECT_EQ(ui.statusMessages.front(), c.creating);
    }
    if (c.result == 1) {
      // Exactly one number is handed back, and it must be the reserved one, so the caller can find
      // the section that was written.
      ASSERT_EQ(numbers, std::vector<int16_t>{expected});
      EXPECT_EQ(Key(expected, "Title"), c.title);
      EXPECT_EQ(Key(expected, "DLL"), c.module);
    } else {
      EXPECT_FALSE(SearchSectionPresent(subjectFile, expected));
    }
  }
  // The unterminated name is read within its buffer only.
  ui.statusMessages.clear();
  std::unique_ptr<CSubject> subject = ReadSubjectFile(subjectFile);
  char keywords[kKeywordsBuffer] = "x";
  std::vector<int16_t> numbers;
  (void)RunGeneralSearch(Installed("unterminated"), *subject, "Cars", keywords, true, &numbers);
  // The same 39 characters as in the listing; reading past the buffer would make the text longer.
  EXPECT_EQ(ui.statusMessages.front(), "Creating search for " + std::string(39, 'N'));
}

// Select A Search, driven as a person would: the list, a selection, Create Search...
// twice with a cancelled module dialog between, a double click, Close.
TEST_F(SearchModulesTest, SelectASearchMakesSearchesInConsecutiveSections) {
  // The file names fix the order of the list: A.QMX puts "Partial" first, so it is the entry
  // selected on opening.
  InstallModules({{TestModulePath("partial"), "A.QMX"}, {TestModulePath("good"), "B.QMX"}});
  // Sections 1 and 7 leave a gap, which shows that new searches go after the highest number and do
  // not fill 2 to 6.
  testsupport::WriteFile(subjectFile, "[Header]\r\nTitle=Cars\r\n[1]\r\nTitle=One\r\n[7]\r\nTitle=Seven\r\n");
  std::unique_ptr<CSubject> subject = ReadSubjectFile(subjectFile);
  subject->m_nSectionCounter = 8;  // as the caller reserves it
  int window = 0;
  std::vector<std::string> shownDescriptions;
  // Plays the user from inside SelectSearchDialog. Control 1000 is the list, 1000.sel the selected
  // index, 1002 the description, 1 the create button and 2 the close button.
  ui.onDialog = [&](platform::DialogRequest& request) -> std::optional<int> {
    EXPECT_EQ(request.name, "SELSRCH");
    EXPECT_EQ(request.values["caption"], "Add Search for Cars");
    EXPECT_EQ(request.values["1000"], "Partial\nTest Module");
    EXPECT_EQ(request.values["1000.sel"], "0");
    // Taken before any event, so the description of the first entry must already be filled in when
    // the dialog opens.
    shownDescriptions.push_back(request.values["1002"]);
    auto report = [&](platform::DialogEvent::Kind kind, const char* control) {
      return request.onEvent({kind, control}, request, &window);
    };
    // The event carries only its kind and control; the handler finds the new index in the values,
    // so it has to be set before the event is reported.
    request.values["1000.sel"] = "1";
    EXPECT_EQ(report(platform::DialogEvent::kSelectionChanged, "1000"), platform::kDialogStaysOpen);
    shownDescriptions.push_back(request.values["1002"]);
    // One answer for each module dialog, in order. The first takes section 8 and moves the counter
    // to 9, the cancelled one leaves it at 9, and the double click takes 9 and moves it to 10.
    ui.answers = {platform::kAnswerYes, platform::kAnswerNo, platform::kAnswerYes};
    EXPECT_EQ(report(platform::DialogEvent::kClicked, "1"), platform::kDialogStaysOpen);
    EXPECT_EQ(report(platform::DialogEvent::kClicked, "1"), platform::kDialogStaysOpen);  // cancelled
    EXPECT_EQ(report(platform::DialogEvent::kDoubleClicked, "1000"), platform::kDialogStaysOpen);
    return report(platform::DialogEvent::kClicked, "2");
  };
  EXPECT_EQ(SelectSearchDialog(*subject), 2);
  EXPECT_EQ(shownDescriptions, (std::vector<std::string>{"No Description Available",
                                                         "Searches nothing: a module for the tests."}));
  // The two searches read from the file plus the two accepted ones, which are appended after them.
  ASSERT_EQ(subject->m_searches.size(), 4u);
  EXPECT_EQ(subject->m_searches[2]->m_nNumber, 8);
  EXPECT_EQ(subject->m_searches[2]->m_szTitle, "Test search 8");
  EXPECT_EQ(subject->m_searches[3]->m_nNumber, 9);
  EXPECT_EQ(subject->m_searches[3]->m_szTitle, "Test search 9");
  EXPECT_EQ(subject->m_nSectionCounter, 10);
  EXPECT_EQ(Key(8, "DLL"), ProgramDir() + "/B.QMX");
  EXPECT_EQ(Key(9, "DLL"), ProgramDir() + "/B.QMX");
  char shown[32];
  std::snprintf(shown, sizeof shown, "%p", static_cast<void*>(&window));
  EXPECT_EQ(Key(8, "Owner"), shown);  // the module's dialog stood over Select A Search
  // The counter stands at 10 but nothing was written there: it names the next free section.
  EXPECT_FALSE(SearchSectionPresent(subjectFile, 10));
}

TEST_F(SearchModulesTest, SelectASearchWithoutModulesDoesNothing) {
  InstallModules({});
  std::unique_ptr<CSubject> subject = ReadSubjectFile(subjectFile);
  ui.onDialog = [&](platform::DialogRequest& request) -> std::optional<int> {
    EXPECT_EQ(request.values["1000"], "");
    EXPECT_EQ(request.values["1000.sel"], "-1");
    EXPECT_EQ(request.values["1002"], "");
    // Create with nothing selected must do nothing. A module run here would leave a message or a
    // search, and both are checked for below.
    EXPECT_EQ(request.onEvent({platform::DialogEvent::kClicked, "1"}, request, nullptr),
              platform::kDialogStaysOpen);
    return platform::kAnswerCancel;  // closed
  };
  EXPECT_EQ(SelectSearchDialog(*subject), platform::kAnswerCancel);
  EXPECT_TRUE(subject->m_searches.empty());
  EXPECT_TRUE(ui.messages.empty());
  // A dialog that cannot be made says so.
  ui.onDialog = [](platform::DialogRequest&) -> std::optional<int> { return -1; };
  // -1 is passed on to the caller after the message, so it stays distinct from the result of
  // closing the dialog.
  EXPECT_EQ(SelectSearchDialog(*subject), -1);
  EXPECT_EQ(Lines(ui), std::vector<std::string>{"[ Cannot Create Dialog Box] SELSRCH"});
}

}  // namespace
