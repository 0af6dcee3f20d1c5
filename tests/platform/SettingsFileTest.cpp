// Where the settings file lives and how its texts are read and written.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/FileNames.h"
#include "platform/ProgramPaths.h"
#include "platform/SettingsFile.h"
#include "resources/StringTable.h"
#include "support/ScriptedInteraction.h"
#include "support/TestSupport.h"

namespace {

TEST(SettingsFile, BesideTheProgramNamedAfterIt) {
  std::string path = SettingsFilePath();
  EXPECT_EQ(platform::DirectoryPart(path), platform::ProgramDirectory());
  EXPECT_EQ(platform::FileNamePart(path), platform::FileNamePart(platform::ExecutablePath()) + ".INI");
  EXPECT_EQ(SettingsSectionName(), platform::ProgramName());
}

TEST(SettingsFile, TextsAndIds) {
  EXPECT_EQ(ReadSettingText("Proxy", "Server", "none yet"), "none yet");
  WriteSettingText("Proxy", "Port", "8080 ");
  EXPECT_EQ(ReadSettingInt("Proxy", "Port", 80), 8080);
  EXPECT_EQ(ReadSettingByIds(136, 138, ""), "8080");  // Proxy / Port from the string table
  WriteSettingByIds(144, 145, "/usr/bin/firefox");
  EXPECT_EQ(ReadSettingText("options", "BROWSER", ""), "/usr/bin/firefox");
  WriteSettingByIds(144, 99999, "dropped");  // no such string: nothing written
  EXPECT_EQ(ReadSettingByIds(144, 99999, "default"), "default");
  EXPECT_TRUE(resources::StringTableIsSorted());
}

TEST(SettingsFile, KeysOfTheTable) {
  using namespace platform::settings;
  // Missing: the default, as text and as a number.
  EXPECT_EQ(ReadSetting(kRegEMail), "None");
  EXPECT_EQ(ReadSettingNumber(kNetworkTimeout), 60);
  EXPECT_EQ(ReadSettingNumber(kViewWarning), 1);
  // A value longer than its limit is cut, never inside a UTF-8 sequence.
  WriteSetting(kProxyServer, std::string(88, 'p') + "\xc3\xa9");
  EXPECT_EQ(ReadSetting(kProxyServer), std::string(88, 'p'));
  // The key without a section of its own lives in the program's.
  WriteSetting(kInstall, "12345");
  EXPECT_EQ(ReadSettingText(SettingsSectionName(), "Install", ""), "12345");
  EXPECT_EQ(ReadSettingNumber(kInstall), 12345);
}

TEST(SettingsFile, FallsBackToTheConfigDirectoryWhenTheProgramDirectoryCannotBeWritten) {
  // A program directory that cannot be written to (here: one that is not there, which
  // holds for root as well).
  std::string home = testsupport::MakeTempDir("gone") + "/not-there";
  std::string config = testsupport::MakeTempDir("config");
  setenv("TRAWL_HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  EXPECT_EQ(platform::DirectoryPart(SettingsFilePath()), config + "/trawl");
  WriteSettingText("View", "Vertical", "0");
  EXPECT_EQ(ReadSettingInt("View", "Vertical", 1), 0);
  EXPECT_TRUE(testsupport::Exists(config + "/trawl/" + platform::FileNamePart(SettingsFilePath())));
}

// Without a usable home, settings are never put in a shared directory: nothing is kept,
// reads give their defaults, and the user is told once.
TEST(SettingsFile, NoHomeKeepsNothing) {
  testsupport::ScriptedInteraction ui;
  std::string home = testsupport::MakeTempDir("nohome") + "/not-there";
  setenv("TRAWL_HOME", home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  EXPECT_EQ(SettingsFilePath(), "");
  WriteSettingText("Reg", "RegEMail", "me@example.org");
  EXPECT_EQ(ReadSettingText("Reg", "RegEMail", "None"), "None");
  EXPECT_FALSE(testsupport::Exists("/tmp/.config/trawl/" +
                                   platform::FileNamePart(platform::ExecutablePath()) + ".INI"));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Warning");
}

}  // namespace
