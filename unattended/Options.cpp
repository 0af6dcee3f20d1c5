// The Options dialog's values, rules and operation.
#include "unattended/Options.h"

#include <cctype>
#include <cstdlib>
#include <optional>

#include "platform/Interaction.h"
#include "platform/SettingsFile.h"
#include "platform/Utf8.h"

namespace {

// The string-table numbers of each value's section and key.
constexpr int kIdsProxySection = 136;
constexpr int kIdsProxyServer = 137;
constexpr int kIdsProxyPort = 138;
constexpr int kIdsRegSection = 139;
constexpr int kIdsRegEMail = 140;
constexpr int kIdsOptionsSection = 144;
constexpr int kIdsBrowser = 145;

// One of the two characters is enough, so a lone "\r" is refused as well as "\r\n".
bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// A port typed as digits with blanks around them, from 1 to 65535.
bool IsPort(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return true;  // blank: no port
  // A non-blank character exists at this point, so last is found and is not before first; the
  // length below cannot wrap around.
  size_t last = text.find_last_not_of(" \t");
  const std::string digits = text.substr(first, last - first + 1);
  // isdigit is undefined for negative values, which a plain char holding a UTF-8 byte can be,
  // hence the cast. Signs and inner blanks are not digits: " 80 " passes as "80", but "+80" and "8
  // 0" fail.
  for (char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  // Five digits are enough for 65535 and keep strtol far from overflow. Leading zeros count:
  // "00080" passes, "000080" does not.
  if (digits.size() > 5) return false;
  const long port = std::strtol(digits.c_str(), nullptr, 10);
  // Five digits still allow 0 and 65536 to 99999, which are refused here.
  return port >= 1 && port <= 65535;
}

}  // namespace

OptionsValues ReadOptions() {
  OptionsValues v;
  v.email = ReadSettingByIds(kIdsRegSection, kIdsRegEMail, "");
  v.browser = ReadSettingByIds(kIdsOptionsSection, kIdsBrowser, "");
  v.proxyHost = ReadSettingByIds(kIdsProxySection, kIdsProxyServer, "");
  v.proxyPort = ReadSettingByIds(kIdsProxySection, kIdsProxyPort, "");
  return v;
}

// Does not check the values itself: a caller runs OptionsProblem first, as OptionsDialog does.
void WriteOptions(const OptionsValues& v) {
  WriteSettingByIds(kIdsRegSection, kIdsRegEMail, platform::CutUtf8(v.email, kOptionsEMailLimit));
  WriteSettingByIds(kIdsOptionsSection, kIdsBrowser, platform::CutUtf8(v.browser, kOptionsBrowserLimit));
  WriteSettingByIds(kIdsProxySection, kIdsProxyServer,
                    platform::CutUtf8(v.proxyHost, kOptionsProxyHostLimit));
  WriteSettingByIds(kIdsProxySection, kIdsProxyPort, platform::CutUtf8(v.proxyPort, kOptionsPortLimit));
}

// Stops at the first problem, so the user is told of one at a time. The port needs no line break
// test of its own, since IsPort skips only blanks and tabs and refuses a "\r" or "\n" as a
// non-digit.
std::string OptionsProblem(const OptionsValues& v) {
  if (HasLineBreak(v.email)) return "The e-mail address may not hold a line break.";
  if (HasLineBreak(v.browser)) return "The browser may not hold a line break.";
  if (HasLineBreak(v.proxyHost)) return "The HTTP proxy may not hold a line break.";
  if (!IsPort(v.proxyPort)) return "The port must be a number from 1 to 65535, or empty.";
  return "";
}

bool BrowseForBrowser(OptionsValues& values) {
  platform::FileDialogRequest request;
  request.title = "Browse With";
  request.filter = "Programs (*)|*||";
  request.executablesOnly = true;
  std::optional<std::string> chosen = platform::CurrentInteraction().OpenFileDialog(request);
  // An empty path is treated like a cancel, so it cannot wipe the browser that was there.
  if (!chosen || chosen->empty()) return false;
  // A path that already holds a double quote is left as it is, because SplitRunLine ends a quoted
  // program at the next double quote. /opt/my app/run becomes "/opt/my app/run" with the quotes
  // stored.
  const bool quote =
      chosen->find_first_of(" \t") != std::string::npos && chosen->find('"') == std::string::npos;
  values.browser = quote ? "\"" + *chosen + "\"" : *chosen;
  return true;
}

int OptionsDialog() {
  OptionsValues values = ReadOptions();
  platform::DialogRules<OptionsValues> rules;
  // The one way this handler ends the dialog is an OK click on values without a problem. Other
  // events, a Browse click and a refused OK return kDialogStaysOpen, so the user can go on
  // editing.
  rules.onEvent = [](const platform::DialogEvent& event, OptionsValues& v, void* window) {
    if (event.kind != platform::DialogEvent::kClicked) return platform::kDialogStaysOpen;
    if (event.control == kIdOptionsBrowse) {
      (void)BrowseForBrowser(v);
    } else if (event.control == std::to_string(platform::kAnswerOk)) {
      const std::string problem = OptionsProblem(v);
      if (problem.empty()) return static_cast<int>(platform::kAnswerOk);
      platform::MessageRequest message;
      message.text = problem;
      message.caption = kOptionsCaption;
      message.ownerWindow = window;
      (void)platform::CurrentInteraction().ShowMessage(message);
    }
    return platform::kDialogStaysOpen;
  };
  // Nothing has been stored up to here; the write depends on the result and on a second check of
  // the values.
  const int result = platform::RunDialog(kDialogOptions, values, rules);
  // OK that reached here through another way than the rule (a scripted answer) is checked too.
  if (result == platform::kAnswerOk && OptionsProblem(values).empty()) WriteOptions(values);
  return result;
}

std::string BrowserCommand() { return ReadSetting(platform::settings::kBrowser); }

std::string EMailAddress() { return ReadSetting(platform::settings::kRegEMailAddress); }
