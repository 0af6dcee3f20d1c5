// The Options dialog: what it shows, the order OK writes in, Cancel, the values it refuses
// and how it says so, Browse; and what run lines read of it.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/SettingsFile.h"
#include "support/ScriptedInteraction.h"
#include "support/TestSupport.h"
#include "unattended/Options.h"
#include "unattended/RunLine.h"

namespace {

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { (void)std::remove(SettingsFilePath().c_str()); }
  static std::string Settings() { return testsupport::ReadFile(SettingsFilePath()); }
  // The answer of a person who types values into the dialog and clicks OK once; the
  // dialog then ends as result says (Cancel when OK was refused).
  static testsupport::ScriptedInteraction::DialogAnswer TypeAndOk(std::map<std::string, std::string> typed,
                                                                  int* okAnswer) {
    testsupport::ScriptedInteraction::DialogAnswer answer;
    answer.act = [typed, okAnswer](platform::DialogRequest& r) {
      for (const auto& [id, value] : typed) r.values[id] = value;
      *okAnswer = testsupport::Click(r, "1");
    };
    return answer;
  }
  testsupport::ScriptedInteraction ui;
};

TEST_F(OptionsTest, OkWritesTheFourValuesInOrderAndCancelNothing) {
  int ok = 0;
  testsupport::ScriptedInteraction::DialogAnswer answer =
      TypeAndOk({{"1000", "me@example.org"},
                 {"1003", "\"/opt/my browser/run\" --new"},
                 {"1001", "proxy"},
                 {"1002", "8080 "}},
                &ok);
  answer.result = platform::kAnswerOk;
  ui.dialogAnswers.push_back(answer);
  EXPECT_EQ(OptionsDialog(), platform::kAnswerOk);
  EXPECT_EQ(ok, platform::kAnswerOk);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].name, "OPTIONS");
  // Written in the order e-mail, browser, proxy host, port: a new file keeps that order. The
  // port is stored as typed, and read as the number it begins with.
  const std::string file = Settings();
  size_t at = 0;
  for (const char* line : {"RegEMail=me@example.org\r\n", "Browser=\"/opt/my browser/run\" --new\r\n",
                           "Server=proxy\r\n", "Port=8080 \r\n"}) {
    SCOPED_TRACE(line);
    const size_t found = file.find(line, at);
    ASSERT_NE(found, std::string::npos) << file;
    at = found;
  }
  EXPECT_EQ(BrowserCommand(), "\"/opt/my browser/run\" --new");
  EXPECT_EQ(EMailAddress(), "me@example.org");
  EXPECT_EQ(ReadSettingNumber(platform::settings::kProxyPort), 8080);
  // %b keeps the quoted program one word.
  EXPECT_EQ(ExpandRunLine("%b x", "W", {}), "\"/opt/my browser/run\" --new x");

  // Reopened, it shows what is stored; Cancel after editing writes nothing.
  const std::string before = Settings();
  testsupport::ScriptedInteraction::DialogAnswer cancel;
  cancel.values = {{"1003", "other"}};
  ui.dialogAnswers.push_back(cancel);
  EXPECT_EQ(OptionsDialog(), platform::kAnswerCancel);
  EXPECT_EQ(ui.dialogs[1].values["1003"], "\"/opt/my browser/run\" --new");
  EXPECT_EQ(ui.dialogs[1].values["1002"], "8080");
  EXPECT_EQ(Settings(), before);
}

TEST_F(OptionsTest, RefusedValuesKeepTheDialogUpWithAMessage) {
  struct Case {
    const char* id;
    std::string typed;
    const char* message;  // "" accepted
  } cases[] = {
      {"1002", "abc", "The port must be a number from 1 to 65535, or empty."},
      {"1002", "1234567890", "The port must be a number from 1 to 65535, or empty."},
      {"1002", "0", "The port must be a number from 1 to 65535, or empty."},
      {"1002", "80a", "The port must be a number from 1 to 65535, or empty."},
      {"1002", "   ", ""},
      {"1002", " 65535", ""},
      {"1000", "me@example.org\r\nX-Evil: 1", "The e-mail address may not hold a line break."},
      {"1000", "me\n", "The e-mail address may not hold a line break."},
      {"1003", "browser\nrm", "The browser may not hold a line break."},
      {"1001", "host\r", "The HTTP proxy may not hold a line break."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    (void)std::remove(SettingsFilePath().c_str());
    ui.messages.clear();
    int ok = 0;
    testsupport::ScriptedInteraction::DialogAnswer answer = TypeAndOk({{c.id, c.typed}}, &ok);
    answer.result = *c.message ? platform::kAnswerCancel : platform::kAnswerOk;
    ui.dialogAnswers.push_back(answer);
    (void)OptionsDialog();
    if (*c.message) {
      EXPECT_EQ(ok, platform::kDialogStaysOpen);
      EXPECT_EQ(ui.MessageLines(), std::vector<std::string>{std::string("[Trawl Options] ") + c.message});
      EXPECT_EQ(Settings(), "");  // nothing written
    } else {
      EXPECT_EQ(ok, platform::kAnswerOk);
      EXPECT_TRUE(ui.messages.empty());
      // As typed, but for the blanks around it that the settings file never keeps.
      const size_t first = c.typed.find_first_not_of(' ');
      EXPECT_EQ(ReadSettingText("Proxy", "Port", "(none)"),
                first == std::string::npos ? "" : c.typed.substr(first));
    }
  }
}

TEST_F(OptionsTest, BrowseFillsTheBrowserAndCancelKeepsWhatWasTyped) {
  ui.fileAnswers = {std::string("/opt/my tools/browser"), std::nullopt};
  testsupport::ScriptedInteraction::DialogAnswer answer;
  answer.result = platform::kAnswerCancel;
  std::string afterChoice, afterCancel;
  answer.act = [&](platform::DialogRequest& r) {
    (void)testsupport::Click(r, "3");
    afterChoice = r.values["1003"];
    r.values["1003"] = "typed";
    (void)testsupport::Click(r, "3");
    afterCancel = r.values["1003"];
  };
  ui.dialogAnswers.push_back(answer);
  EXPECT_EQ(OptionsDialog(), platform::kAnswerCancel);
  EXPECT_EQ(afterChoice, "\"/opt/my tools/browser\"");
  EXPECT_EQ(afterCancel, "typed");
  ASSERT_EQ(ui.fileDialogs.size(), 2u);
  EXPECT_EQ(ui.fileDialogs[0].title, "Browse With");
  EXPECT_TRUE(ui.fileDialogs[0].executablesOnly);
  EXPECT_EQ(Settings(), "");
}

}  // namespace
