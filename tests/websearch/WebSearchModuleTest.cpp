// The web search module websearch.QMX, loaded with dlopen as the program loads it, with
// its services in the settings file: its names, the general searches it writes (one per
// general service, into the given and the next free sections), what it refuses, and its
// dialog driven by control ids.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstring>
#include <string>
#include <vector>

#include "modules/QmxModule.h"
#include "platform/Profile.h"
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

std::string Text(const char* entryName, size_t size) {
  return testsupport::ModuleText(testsupport::WebSearchModulePath(), entryName, size);
}

int16_t IsGeneral() {
  return testsupport::CallModule<int16_t (*)()>(testsupport::WebSearchModulePath(), "ISGENERALSEARCH");
}

int16_t General(const std::string& file, const char* section, const char* keywords) {
  std::string path = file, sectionText = section, words = keywords;
  char title[81] = "Subject title";
  return testsupport::CallModule<decltype(&DOGENERALSEARCH)>(
      testsupport::WebSearchModulePath(), "DOGENERALSEARCH", static_cast<void*>(nullptr), path.data(),
      sectionText.data(), title, words.data(), int16_t{1});
}

int16_t Dialog(const std::string& file, const char* section, void* owner = nullptr) {
  return testsupport::ModuleDialog(testsupport::WebSearchModulePath(), file, section, owner);
}

// Four services: two general ones (a page search whose navigation is rejected, and a
// feed search with a path template), one that is not general, and a general one whose
// template breaks the rules.
const char kServices[] =
    "[WebSearch]\r\nServices=4\r\n"
    "Name1=Metasearch\r\nUrl1=https://meta.example/search?q=%s&format=html\r\nRead1=page\r\nGeneral1=1\r\n"
    "E1_0=Shttps://meta.example/\r\nE1_1=TNext page\r\n"
    "Name2=Tags\r\nUrl2=http://127.0.0.1:8642/tag/%s/feed\r\nRead2=feed\r\nGeneral2=1\r\n"
    "Name3=Papers\r\nUrl3=https://papers.example/list?q=%s\r\n"
    "Name4=Broken\r\nUrl4=https://broken.example/?q=%s&n=50%\r\nGeneral4=1\r\n";

class WebSearchModuleTest : public testsupport::SubjectFileTest {
 protected:
  void SetUp() override {
    SubjectFileTest::SetUp();
    WriteFile(SettingsFilePath(), kServices);
  }
};

// Needs to run before any test makes the application object.
TEST_F(WebSearchModuleTest, WithoutAWindowSystemTheDialogCannotBeMade) {
  AtTheScreen ui;
  int owner = 0;
  EXPECT_EQ(Dialog(file, "1", &owner), -1);
  ASSERT_EQ(ui.MessageLines(), std::vector<std::string>{"[ Cannot Create Dialog Box] WEBSEARCH"});
  EXPECT_EQ(ui.messages[0].modality, platform::Modality::kSystem);
  // Nobody at the screen: the dialog ends as if closed.
  testsupport::ScriptedInteraction batch;
  EXPECT_EQ(Dialog(file, "1"), 2);
  EXPECT_TRUE(batch.messages.empty());
  EXPECT_EQ(ReadFile(file), "[Header]\r\nTitle=Fishing\r\n");
}

TEST_F(WebSearchModuleTest, TheModuleNamesItselfAndIsGeneralWhenAServiceIs) {
  EXPECT_EQ(Text("GETSEARCHNAME", 42), "Web Search");
  EXPECT_NE(Text("GETSEARCHDESCRIPTION", 5121).find("[WebSearch]"), std::string::npos);
  EXPECT_EQ(Text("GETSEARCHAUTHOR", 5121).rfind("Halden Systems\r\n", 0), 0u);
  EXPECT_EQ(IsGeneral(), 1);
  WriteFile(SettingsFilePath(),
            "[WebSearch]\r\nServices=1\r\nName1=Papers\r\nUrl1=https://p.example/?q=%s\r\n");
  EXPECT_EQ(IsGeneral(), 0);
  WriteFile(SettingsFilePath(), "");
  EXPECT_EQ(IsGeneral(), 0);
}

// One search per general service: the first into the section given, the next into the
// next section that has no search; the broken service is said by name and skipped.
TEST_F(WebSearchModuleTest, AGeneralCallWritesOneSearchPerGeneralService) {
  testsupport::ScriptedInteraction ui;
  WriteFile(file, "[Header]\r\nTitle=Fishing\r\n[5]\r\nTitle=Taken\r\n");
  EXPECT_EQ(General(file, "4", "brown trout"), 2);
  EXPECT_EQ(ReadFile(file),
            "[Header]\r\nTitle=Fishing\r\n[5]\r\nTitle=Taken\r\n\r\n[4]\r\n"
            "Title=Metasearch-brown trout\r\n"
            "Type=GET\r\n"
            "Scheme=https\r\n"
            "Server=meta.example\r\n"
            "URL=/search?q=brown+trout&format=html\r\n"
            "Read=page\r\n"
            "Follow=1\r\n"
            "E0=Shttps://meta.example/\r\n"
            "E1=TNext page\r\n"
            "Keywords=brown trout\r\n"
            "Service=Metasearch\r\n"
            "\r\n[6]\r\n"
            "Title=Tags-brown trout\r\n"
            "Type=GET\r\n"
            "Scheme=http\r\n"
            "Server=127.0.0.1:8642\r\n"
            "URL=/tag/brown%20trout/feed\r\n"
            "Read=feed\r\n"
            "Follow=1\r\n"
            "Keywords=brown trout\r\n"
            "Service=Tags\r\n");
  EXPECT_EQ(ui.MessageLines(),
            std::vector<std::string>{"[Error] The Web Search service 4 (Broken) cannot be used: it holds a % "
                                     "that is neither %s, %% nor % and two hex digits "
                                     "(Url4=https://broken.example/?q=%s&n=50%)."});
}

TEST_F(WebSearchModuleTest, WhatDoesNotFitIsSaidAndNotWritten) {
  testsupport::ScriptedInteraction ui;
  // Section 299 is the last: the second general service finds no section left.
  WriteFile(SettingsFilePath(),
            "[WebSearch]\r\nServices=2\r\nName1=A\r\nUrl1=http://a.example/?q=%s\r\nGeneral1=1\r\n"
            "Name2=B\r\nUrl2=http://b.example/?q=%s\r\nGeneral2=1\r\n");
  EXPECT_EQ(General(file, "299", "pike"), 1);
  EXPECT_EQ(Key("299", "Service"), "A");
  // Keywords that make the URL longer than 254 bytes: nothing is written for it.
  const std::string before = ReadFile(file);
  EXPECT_EQ(General(file, "7", std::string(251, 'k').c_str()), 0);
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(ui.MessageLines(),
            (std::vector<std::string>{
                "[Error] No search was made for B: the subject has no free search number left up to 299.",
                "[Error] The search for A was not made: its URL would be 255 bytes long, more than 254.\n"
                "The search for B was not made: its URL would be 255 bytes long, more than 254."}));
}

using testsupport::FindControl;

TEST_F(WebSearchModuleTest, TheDialogMakesASearchForAServiceOfTheList) {
  AtTheScreen ui;
  EXPECT_EQ(WhileModal([&] { return Dialog(file, "3"); },
                       [&](QDialog* dialog) {
                         EXPECT_EQ(dialog->windowTitle(), "Web Search");
                         auto* list = FindControl<QComboBox>(dialog, "id103");
                         ASSERT_EQ(list->count(), 3);  // the broken one is left out
                         EXPECT_EQ(list->itemText(2), "Papers");
                         EXPECT_EQ(list->currentIndex(), 0);
                         EXPECT_TRUE(FindControl<QRadioButton>(dialog, "id102")->isChecked());
                         EXPECT_FALSE(FindControl<QLineEdit>(dialog, "id105")->isEnabled());
                         EXPECT_FALSE(FindControl<QLabel>(dialog, "id107")->isVisibleTo(dialog));
                         auto* ok = FindControl<QPushButton>(dialog, "id1");
                         EXPECT_FALSE(ok->isEnabled());  // no title yet
                         FindControl<QLineEdit>(dialog, "id100")->setText("Trout papers");
                         EXPECT_TRUE(ok->isEnabled());
                         FindControl<QLineEdit>(dialog, "id101")->setText("brown trout");
                         list->setCurrentIndex(2);
                         ok->click();
                       }),
            1);
  EXPECT_EQ(ReadFile(file),
            "[Header]\r\nTitle=Fishing\r\n\r\n[3]\r\nTitle=Trout papers\r\nType=GET\r\nScheme=https\r\n"
            "Server=papers.example\r\nURL=/list?q=brown+trout\r\nRead=page\r\nFollow=1\r\n"
            "Keywords=brown trout\r\nService=Papers\r\n");
  // The broken service was said when the dialog opened.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text.rfind("The Web Search service 4 (Broken) cannot be used", 0), 0u);
}

// Editing a search of a typed address: the dialog starts from its keys; a typed address
// that breaks the rules is said and the dialog stays; switching to a service ends the
// reject entries left from before.
TEST_F(WebSearchModuleTest, TheDialogEditsASearchOfATypedAddress) {
  AtTheScreen ui;
  WriteFile(file,
            "[Header]\r\nTitle=Fishing\r\n[2]\r\nTitle=News\r\nKeywords=pike\r\nService=https://news.example/"
            "rss?q=%s\r\nRead=feed\r\nE0=Sold\r\nE1=Sold2\r\nE2=Sold3\r\nDLL=/opt/trawl/websearch.QMX\r\n");
  const std::string before = ReadFile(file);
  EXPECT_EQ(WhileModal(
                [&] { return Dialog(file, "2"); },
                [&](QDialog* dialog) {
                  EXPECT_EQ(FindControl<QLineEdit>(dialog, "id100")->text(), "News");
                  EXPECT_EQ(FindControl<QLineEdit>(dialog, "id101")->text(), "pike");
                  EXPECT_TRUE(FindControl<QRadioButton>(dialog, "id104")->isChecked());
                  EXPECT_EQ(FindControl<QLineEdit>(dialog, "id105")->text(), "https://news.example/rss?q=%s");
                  EXPECT_TRUE(FindControl<QCheckBox>(dialog, "id106")->isChecked());
                  EXPECT_FALSE(FindControl<QComboBox>(dialog, "id103")->isEnabled());
                  auto* ok = FindControl<QPushButton>(dialog, "id1");
                  FindControl<QLineEdit>(dialog, "id105")->clear();
                  EXPECT_FALSE(ok->isEnabled());  // no address
                  FindControl<QLineEdit>(dialog, "id105")->setText("https://news.example/rss?q=%s&n=5%");
                  ok->click();
                  EXPECT_TRUE(dialog->isVisible());
                  FindControl<QPushButton>(dialog, "id2")->click();
                }),
            2);
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(ui.MessageLines().back(),
            "[Error] The address https://news.example/rss?q=%s&n=5% cannot be used: it holds a % that is "
            "neither %s, %% nor % and two hex digits.");
  EXPECT_EQ(WhileModal([&] { return Dialog(file, "2"); },
                       [&](QDialog* dialog) {
                         FindControl<QRadioButton>(dialog, "id102")->click();
                         FindControl<QComboBox>(dialog, "id103")->setCurrentIndex(0);
                         FindControl<QPushButton>(dialog, "id1")->click();
                       }),
            1);
  EXPECT_EQ(Key("2", "Service"), "Metasearch");
  EXPECT_EQ(Key("2", "URL"), "/search?q=pike&format=html");
  EXPECT_EQ(Key("2", "Read"), "page");
  EXPECT_EQ(Key("2", "E1"), "TNext page");
  EXPECT_EQ(Key("2", "E2"), "FIN");
  EXPECT_EQ(Key("2", "DLL"), "/opt/trawl/websearch.QMX");
}

TEST_F(WebSearchModuleTest, WithNoServicesTheDialogSaysHowToAddOne) {
  AtTheScreen ui;
  WriteFile(SettingsFilePath(), "");
  EXPECT_EQ(
      WhileModal([&] { return Dialog(file, "1"); },
                 [&](QDialog* dialog) {
                   EXPECT_EQ(FindControl<QComboBox>(dialog, "id103")->count(), 0);
                   EXPECT_FALSE(FindControl<QRadioButton>(dialog, "id102")->isEnabled());
                   EXPECT_TRUE(FindControl<QRadioButton>(dialog, "id104")->isChecked());
                   auto* howTo = FindControl<QLabel>(dialog, "id107");
                   EXPECT_TRUE(howTo->isVisibleTo(dialog));
                   EXPECT_NE(howTo->text().indexOf("[WebSearch]"), -1);
                   EXPECT_NE(howTo->text().indexOf("Url1=https://host/search?q=%s"), -1);
                   FindControl<QLineEdit>(dialog, "id100")->setText("Fish feed");
                   FindControl<QLineEdit>(dialog, "id105")->setText("https://fish.example:8443/feed.xml");
                   FindControl<QCheckBox>(dialog, "id106")->setChecked(true);
                   FindControl<QPushButton>(dialog, "id1")->click();
                 }),
      1);
  EXPECT_EQ(ReadFile(file),
            "[Header]\r\nTitle=Fishing\r\n\r\n[1]\r\nTitle=Fish feed\r\nType=GET\r\nScheme=https\r\n"
            "Server=fish.example:8443\r\nURL=/feed.xml\r\nRead=feed\r\nFollow=1\r\nKeywords=\r\n"
            "Service=https://fish.example:8443/feed.xml\r\n");
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
