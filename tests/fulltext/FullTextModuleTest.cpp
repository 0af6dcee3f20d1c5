// The full-text module fulltext.QMX, loaded with dlopen as the program loads it: its
// names, its general search (titles, keyword cuts, the POST data), the ten keys it writes,
// its server setting, and its dialog driven by control ids.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "modules/QmxModule.h"
#include "modules/fulltext/FullTextSearch.h"
#include "platform/Profile.h"
#include "platform/ProfileFaults.h"
#include "platform/SettingsFile.h"
#include "support/ModuleCalls.h"
#include "support/ModuleFixture.h"
#include "support/QtTestApp.h"
#include "support/ScriptedInteraction.h"
#include "support/WhileModal.h"

namespace {

using testsupport::ReadFile;
using testsupport::WhileModal;
using testsupport::WriteFile;

using testsupport::AtTheScreen;

// Hands the entry point a text buffer of size bytes: 42 for a name, 5121 for the longer texts.
// When result is given it receives the entry point's own return value, so a test can check text
// and return value from one call.
std::string Text(const char* entryName, size_t size, int16_t* result = nullptr) {
  return testsupport::ModuleText(testsupport::FullTextModulePath(), entryName, size, result);
}

// The entry point takes plain char pointers, so path, section and title are passed as writable
// local copies. The caller's keywords buffer goes in directly, which lets a test see how the
// module shortened it in place. It has to be writable and terminated. The window handle is null.
int16_t General(const std::string& file, const char* section, char* keywords, int16_t andTogether) {
  std::string path = file, sectionText = section;
  char title[81] = "Subject title";
  return testsupport::CallModule<decltype(&DOGENERALSEARCH)>(
      testsupport::FullTextModulePath(), "DOGENERALSEARCH", static_cast<void*>(nullptr), path.data(),
      sectionText.data(), title, keywords, andTogether);
}

// Returns what the module's dialog returned: 1 when accepted, 2 when cancelled or closed, -1 when
// it could not be created. A section the file does not have yet is allowed and opens a new search.
int16_t Dialog(const std::string& file, const char* section, void* owner = nullptr) {
  return testsupport::ModuleDialog(testsupport::FullTextModulePath(), file, section, owner);
}

using FullTextModuleTest = testsupport::SubjectFileTest;

// Needs to run before any test makes the application object.
TEST_F(FullTextModuleTest, WithoutAWindowSystemTheDialogCannotBeMade) {
  AtTheScreen ui;
  // Just the address of this variable matters: it stands in for a window handle, and the test
  // checks that the same pointer comes back in the message.
  int owner = 0;
  EXPECT_EQ(Dialog(file, "1", &owner), -1);
  ASSERT_EQ(ui.MessageLines(), std::vector<std::string>{"[ Cannot Create Dialog Box] SEARCH"});
  EXPECT_EQ(ui.messages[0].modality, platform::Modality::kSystem);
  EXPECT_EQ(ui.messages[0].ownerWindow, &owner);
  // Nobody at the screen: the dialog ends as if closed.
  testsupport::ScriptedInteraction batch;
  // 2 is also what Cancel returns, so a caller sees an unattended run as a refusal and not as the
  // -1 failure above. No message is recorded and the file keeps its bytes.
  EXPECT_EQ(Dialog(file, "1"), 2);
  EXPECT_TRUE(batch.messages.empty());
  EXPECT_EQ(ReadFile(file), "[Header]\r\nTitle=Fishing\r\n");
}

TEST_F(FullTextModuleTest, TheModuleNamesAndDescribesItself) {
  EXPECT_EQ(Text("GETSEARCHNAME", 42), "WebCrawler");
  int16_t length = 0;
  const std::string description = Text("GETSEARCHDESCRIPTION", 5121, &length);
  // The expected text is joined from the module's own strings 601 to 603, so rewording them does
  // not break this check.
  EXPECT_EQ(description, std::string(fulltext::ModuleString(601)) + std::string(fulltext::ModuleString(602)) +
                             std::string(fulltext::ModuleString(603)));
  EXPECT_EQ(length, static_cast<int16_t>(description.size()));
  // The comparison above would also hold if all three strings came back empty; finding a word in
  // the text rules that out.
  EXPECT_NE(description.find("title"), std::string::npos);
  EXPECT_EQ(Text("GETSEARCHAUTHOR", 5121).rfind("Halden Systems\r\n", 0), 0u);
  EXPECT_EQ(testsupport::CallModule<int16_t (*)()>(testsupport::FullTextModulePath(), "ISGENERALSEARCH"), 1);
}

// A small string table for GetResourceString with pieces of 4, 2 and 6 bytes under consecutive
// ids. Any other id gives an empty view.
std::string_view Pieces(int id) {
  switch (id) {
    case 10:
      return "aaaa";
    case 11:
      return "bb";
    case 12:
      return "cccccc";
    default:
      return {};
  }
}

TEST(FullTextStrings, APieceThatDoesNotFitIsSkippedAndLaterOnesStillCome) {
  struct Case {
    int limit;
    const char* text;
  };
  // The limit counts the terminator. With 3, "aaaa" needs 5 bytes and is skipped, but "bb" needs 3
  // and fits. With 7 the first two pieces fit exactly, 4 + 2 + 1. With 12 the last piece is
  // dropped, because all three need 12 + 1 bytes, which 13 allows.
  const Case cases[] = {{0, ""}, {3, "bb"}, {5, "aaaa"}, {7, "aaaabb"}, {12, "aaaabb"}, {13, "aaaabbcccccc"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    char text[32];
    // Filling the buffer with a visible byte makes a missing terminator show up in the string
    // comparison.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(fulltext::GetResourceString(10, text, c.limit, Pieces),
              static_cast<int16_t>(std::strlen(c.text)));
    // With a limit of 0 there is no room even for a terminator, so just the returned length of 0
    // is checked.
    if (c.limit > 0) {
      EXPECT_STREQ(text, c.text);
    }
  }
}

TEST_F(FullTextModuleTest, AGeneralSearchWritesTheTenKeysInOrder) {
  char keywords[256] = "game adventure action";
  EXPECT_EQ(General(file, "4", keywords, 1), 1);
  // Comparing the whole file fixes the order of the keys as well as their values. Section 4 did
  // not exist, so maxHits falls back to 500, and the POST data has blanks turned into plus signs.
  EXPECT_EQ(ReadFile(file),
            "[Header]\r\nTitle=Fishing\r\n\r\n[4]\r\n"
            "Title=WebCrawler-game adventure action\r\n"
            "Keywords=game adventure action\r\n"
            "Scheme=http\r\n"
            "Type=POST\r\n"
            "Server=www.webcrawler.com\r\n"
            "URL=/cgi-bin/WebQuery\r\n"
            "POST=searchText=game+adventure+action&maxHits=500&andOr=and\r\n"
            "maxHits=500\r\n"
            "And=1\r\n"
            "E0=SWebCrawler/WebQuery.html\r\n");
  // These 21 bytes are below the 69 at which keywords are cut, so the caller's buffer comes back
  // unchanged.
  EXPECT_STREQ(keywords, "game adventure action");
}

TEST_F(FullTextModuleTest, GeneralSearchesByKeywords) {
  struct Case {
    const char* name;
    std::string keywords;
    int16_t andTogether;
    std::string kept;  // the caller's keywords afterwards, as stored in Keywords
    std::string post;
  };
  // The stored title is "WebCrawler-", 11 bytes, plus the keywords, and may take 80 bytes, which
  // leaves 69 for keywords. Of these 100 bytes 31 are lost.
  const std::string k100(100, 'k');
  // A plain cut at 69 bytes would keep the first half of the two-byte é. The whole character is
  // dropped instead, leaving 68 bytes, and the z after it does not move up.
  const std::string edge = std::string(68, 'a') + "\xC3\xA9" + "z";  // é would end at byte 70
  // In the POST data each blank becomes its own plus sign, a real plus becomes %2B, and accents
  // and emoji are escaped byte by byte, while quotes and apostrophes stay as they are. The andOr
  // field appears for any nonzero flag, as the 7 shows, and is left out for 0.
  const Case cases[] = {
      {"two blanks", "two  blanks", 0, "two  blanks", "searchText=two++blanks&maxHits=500"},
      {"signs", "c++ R&D 100% a=b #1", 1, "c++ R&D 100% a=b #1",
       "searchText=c%2B%2B+R%26D+100%25+a%3Db+%231&maxHits=500&andOr=and"},
      {"quotes", "say \"hi\" it's", 1, "say \"hi\" it's", "searchText=say+\"hi\"+it's&maxHits=500&andOr=and"},
      {"accents", "caf\xC3\xA9 cr\xC3\xA8me", 1, "caf\xC3\xA9 cr\xC3\xA8me",
       "searchText=caf%C3%A9+cr%C3%A8me&maxHits=500&andOr=and"},
      {"emoji", "fish \xF0\x9F\x90\x9F", 7, "fish \xF0\x9F\x90\x9F",
       "searchText=fish+%F0%9F%90%9F&maxHits=500&andOr=and"},
      {"tab", "a\tb", 1, "a\tb", "searchText=a%09b&maxHits=500&andOr=and"},
      {"empty", "", 1, "", "searchText=&maxHits=500&andOr=and"},
      {"100 bytes", k100, 1, std::string(69, 'k'),
       "searchText=" + std::string(69, 'k') + "&maxHits=500&andOr=and"},
      {"cut before a sequence", edge, 1, std::string(68, 'a'),
       "searchText=" + std::string(68, 'a') + "&maxHits=500&andOr=and"},
      {"254 bytes", std::string(254, 'w'), 1, std::string(69, 'w'),
       "searchText=" + std::string(69, 'w') + "&maxHits=500&andOr=and"},
  };
  // Each case writes to a fresh section, so no key stored by an earlier case can influence the
  // next.
  int section = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::to_string(section++);
    // The copy below adds no terminator; the zeroed buffer supplies it, even after the longest
    // case of 254 bytes.
    char keywords[256] = {};
    std::memcpy(keywords, c.keywords.data(), c.keywords.size());
    EXPECT_EQ(General(file, name.c_str(), keywords, c.andTogether), 1);
    EXPECT_EQ(std::string(keywords), c.kept);
    EXPECT_EQ(Key(name.c_str(), "Keywords"), c.kept);
    EXPECT_EQ(Key(name.c_str(), "Title"), "WebCrawler-" + c.kept);
    EXPECT_EQ(Key(name.c_str(), "POST"), c.post);
    EXPECT_EQ(Key(name.c_str(), "And"), c.andTogether ? "1" : "0");
  }
  // 100 bytes of keywords: a title of 80 bytes in the file.
  EXPECT_NE(ReadFile(file).find("\r\nTitle=WebCrawler-" + std::string(69, 'k') + "\r\n"), std::string::npos);
}

TEST_F(FullTextModuleTest, AGeneralSearchKeepsTheSectionsHitsAndTheSettingsServer) {
  // The section already holds maxHits and a key the module does not write. The first must be used
  // in the POST data, the second must survive the search.
  WriteFile(file, "[Header]\r\nTitle=Fishing\r\n[2]\r\nmaxHits=25\r\nOther=kept\r\n");
  WriteSettingText("FullText", "Server", "127.0.0.1:8642");
  char keywords[256] = "trout";
  EXPECT_EQ(General(file, "2", keywords, 0), 1);
  WriteSettingText("FullText", "Server", "");  // empty: the service's own server again
  char more[256] = "salmon";
  EXPECT_EQ(General(file, "3", more, 0), 1);
  // Read after the setting was emptied: the server is stored in the section when the search is
  // written, so a later change of the setting does not reach searches already saved.
  EXPECT_EQ(Key("2", "Server"), "127.0.0.1:8642");
  EXPECT_EQ(Key("2", "POST"), "searchText=trout&maxHits=25");
  EXPECT_EQ(Key("2", "Other"), "kept");
  EXPECT_EQ(Key("3", "Server"), "www.webcrawler.com");
}

TEST_F(FullTextModuleTest, ASubjectFileThatCannotBeWrittenIsLeftWhole) {
  char keywords[256] = "trout";
  const std::string missing = dir + "/gone/FISH1.TPK";
  EXPECT_EQ(General(missing, "1", keywords, 1), 0);
  EXPECT_FALSE(testsupport::Exists(missing));
  const std::string before = ReadFile(file);
  // Makes the rename step of a profile write fail, so the call must report 0 while the old file
  // stays in place.
  platform::SetProfileFaultForTesting(
      [](platform::ProfileStep step) { return step == platform::ProfileStep::kRename; });
  EXPECT_EQ(General(file, "1", keywords, 1), 0);
  // The fault stays in force until it is cleared, and would make later profile writes fail too.
  platform::SetProfileFaultForTesting(nullptr);
  EXPECT_EQ(ReadFile(file), before);
}

using testsupport::FindControl;

TEST_F(FullTextModuleTest, TheHitsListSelectsTheFirstEntryThatBeginsWithTheStoredNumber) {
  AtTheScreen ui;
  struct Case {
    const char* stored;  // nullptr: no key
    int index;
    const char* written;
  };
  // "1" begins both 10 and 100 and takes the earlier entry, while "50" takes 500. "7" and "1000"
  // begin no entry, so nothing is selected and OK writes the stored number back unchanged. Without
  // a key the choice is 500.
  const Case cases[] = {{"1", 0, "10"},  {"50", 3, "500"},    {"7", -1, "7"},
                        {"25", 1, "25"}, {nullptr, 3, "500"}, {"1000", -1, "1000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "none");
    std::string text = "[Header]\r\nTitle=Fishing\r\n[1]\r\nTitle=Trout\r\n";
    if (c.stored) text += std::string("maxHits=") + c.stored + "\r\n";
    WriteFile(file, text);
    // The dialog call blocks until the dialog closes, so the second function works on it while it
    // is open and has to end it by pressing a button.
    const int result = WhileModal([&] { return Dialog(file, "1"); },
                                  [&](QDialog* dialog) {
                                    EXPECT_EQ(dialog->windowTitle(), "WebCrawler Search");
                                    auto* hits = FindControl<QComboBox>(dialog, "id108");
                                    EXPECT_EQ(hits->count(), 4);
                                    EXPECT_EQ(hits->currentIndex(), c.index);
                                    FindControl<QPushButton>(dialog, "id1")->click();
                                  });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Key("1", "maxHits"), c.written);
    // The section has neither Keywords nor And, hence the empty searchText and the ticked default
    // that adds andOr.
    EXPECT_EQ(Key("1", "POST"), std::string("searchText=&maxHits=") + c.written + "&andOr=and");
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FullTextModuleTest, TheDialogEditsAnExistingSearch) {
  AtTheScreen ui;
  // DLL is not among the ten keys the module writes; it stands here to show that OK leaves it
  // alone.
  WriteFile(file,
            "[Header]\r\nTitle=Fishing\r\n[3]\r\nTitle=Old title\r\nKeywords=old words\r\nmaxHits=100\r\n"
            "And=0\r\nDLL=/opt/trawl/fulltext.QMX\r\n");
  const std::string before = ReadFile(file);
  // Cancel writes nothing, whatever was changed.
  EXPECT_EQ(WhileModal([&] { return Dialog(file, "3"); },
                       [&](QDialog* dialog) {
                         EXPECT_EQ(FindControl<QLineEdit>(dialog, "id100")->text(), "Old title");
                         EXPECT_EQ(FindControl<QLineEdit>(dialog, "id101")->text(), "old words");
                         EXPECT_EQ(FindControl<QComboBox>(dialog, "id108")->currentText(), "100");
                         EXPECT_FALSE(FindControl<QCheckBox>(dialog, "id109")->isChecked());
                         FindControl<QLineEdit>(dialog, "id101")->setText("changed");
                         FindControl<QPushButton>(dialog, "id2")->click();
                       }),
            2);
  EXPECT_EQ(ReadFile(file), before);
  // OK only with a title; it rewrites the ten keys with what the dialog shows.
  EXPECT_EQ(WhileModal([&] { return Dialog(file, "3"); },
                       [&](QDialog* dialog) {
                         auto* ok = FindControl<QPushButton>(dialog, "id1");
                         auto* title = FindControl<QLineEdit>(dialog, "id100");
                         title->clear();
                         EXPECT_FALSE(ok->isEnabled());
                         title->setText("Brown trout");
                         EXPECT_TRUE(ok->isEnabled());
                         FindControl<QLineEdit>(dialog, "id101")->setText("brown  trout");
                         FindControl<QComboBox>(dialog, "id108")->setCurrentIndex(1);
                         FindControl<QCheckBox>(dialog, "id109")->setChecked(true);
                         ok->click();
                       }),
            1);
  // Keys already present are changed where they stand, and the six missing ones follow after DLL
  // in their usual order. The title is stored as typed, without the "WebCrawler-" that a general
  // search puts in front.
  EXPECT_EQ(
      ReadFile(file),
      "[Header]\r\nTitle=Fishing\r\n[3]\r\nTitle=Brown trout\r\nKeywords=brown  trout\r\nmaxHits=25\r\n"
      "And=1\r\nDLL=/opt/trawl/fulltext.QMX\r\nScheme=http\r\nType=POST\r\nServer=www.webcrawler.com\r\n"
      "URL=/cgi-bin/WebQuery\r\nPOST=searchText=brown++trout&maxHits=25&andOr=and\r\n"
      "E0=SWebCrawler/WebQuery.html\r\n");
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FullTextModuleTest, ANewSectionOpensEmptyWith500HitsAndAndTicked) {
  AtTheScreen ui;
  const std::string before = ReadFile(file);
  // A write that fails is said and the dialog stays open; nothing is half-written.
  EXPECT_EQ(WhileModal([&] { return Dialog(file, "9"); },
                       [&](QDialog* dialog) {
                         EXPECT_EQ(FindControl<QLineEdit>(dialog, "id100")->text(), "");
                         EXPECT_EQ(FindControl<QComboBox>(dialog, "id108")->currentText(), "500");
                         EXPECT_TRUE(FindControl<QCheckBox>(dialog, "id109")->isChecked());
                         EXPECT_FALSE(FindControl<QPushButton>(dialog, "id1")->isEnabled());
                         FindControl<QLineEdit>(dialog, "id100")->setText("Pike");
                         // The fault is set just around the click on OK, so that one write fails
                         // and the dialog's other work is untouched.
                         platform::SetProfileFaultForTesting([](platform::ProfileStep step) {
                           return step == platform::ProfileStep::kRename;
                         });
                         FindControl<QPushButton>(dialog, "id1")->click();
                         platform::SetProfileFaultForTesting(nullptr);
                         EXPECT_TRUE(dialog->isVisible());
                         // After the failed write the dialog is still running, so Cancel is needed
                         // to end it, which is why the result is 2.
                         FindControl<QPushButton>(dialog, "id2")->click();
                       }),
            2);
  EXPECT_EQ(ReadFile(file), before);
  // Stops the test here if no message was recorded, since the lines below read the first one.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Error");
  EXPECT_EQ(ui.messages[0].text, "The search could not be written to\n" + file);
}

}  // namespace
