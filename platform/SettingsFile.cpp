// The settings file beside the executable, or in the user's configuration directory when
// the program directory cannot be written.
#include "platform/SettingsFile.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/FileNames.h"
#include "platform/Interaction.h"
#include "platform/Profile.h"
#include "platform/ProgramPaths.h"
#include "resources/StringTable.h"

namespace {

// Finds the path of the INI file that holds the settings and hands reads and writes of it to the
// profile functions. Callers name a value by section and key text, by two string-table ids or by a
// SettingKey, and each form leads to a call that asks SettingsFilePath for the path afresh. An
// empty path is passed on unchecked: reads then give the default, and the failed result of a write
// is dropped.
constexpr size_t kMaxSettingText = 2047;

// The executable's file name with its extension replaced by "INI" ("trawl" -> "trawl.INI").
std::string SettingsFileName() {
  std::string name = platform::FileNamePart(platform::ExecutablePath());
  // The cut is at the last '.', while SettingsSectionName cuts at the first: "trawl.1.bin" gives
  // the file "trawl.1.INI" but the section "trawl".
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name + ".INI" : name.substr(0, dot + 1) + "INI";
}

// The user's configuration directory for the program; "" when the user has none (no
// absolute XDG_CONFIG_HOME or HOME). Never a shared directory: the file holds the user's
// e-mail address and proxy.
std::string ConfigDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is passed over for HOME, since it would name another place in each
  // working directory.
  if (xdg && *xdg == '/') return platform::JoinPath(xdg, "trawl");
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') return "";
  return platform::JoinPath(platform::JoinPath(home, ".config"), "trawl");
}

bool g_toldNoSettings = false;

}  // namespace

std::string SettingsFilePath() {
  std::string dir = platform::ProgramDirectory();
  if (access(dir.c_str(), W_OK) == 0) return platform::JoinPath(dir, SettingsFileName());
  std::string config = ConfigDirectory();
  if (config.empty()) {
    if (!g_toldNoSettings) {
      // Set before the message is shown, so that a settings read made while it is open does not
      // bring up a second one.
      g_toldNoSettings = true;
      platform::ShowMessage("The program directory " + dir +
                                " cannot be written and there is no home directory: settings are not kept.",
                            "Warning", platform::Buttons::kOk, platform::Owner::kNone);
    }
    return "";
  }
  if (!platform::DirectoryExists(config)) {
    // The parent goes first, as .config may be missing too. Failures are not checked: the path is
    // returned anyway, and reads of the missing file give defaults.
    platform::MakeDirectory(platform::DirectoryPart(config));
    platform::MakeDirectory(config);
  }
  return platform::JoinPath(config, SettingsFileName());
}

std::string ReadSettingText(const std::string& section, const std::string& key,
                            const std::string& defaultValue) {
  return platform::GetProfileString(SettingsFilePath(), section, key, defaultValue, kMaxSettingText);
}

long ReadSettingInt(const std::string& section, const std::string& key, long defaultValue) {
  return platform::GetProfileInt(SettingsFilePath(), section, key, defaultValue);
}

// The text is not cut to kMaxSettingText here: a longer one is passed on whole and comes back
// shortened by ReadSettingText.
void WriteSettingText(const std::string& section, const std::string& key, const std::string& text) {
  (void)platform::WriteProfileString(SettingsFilePath(), section, key, text);
}

std::string ReadSettingByIds(int sectionId, int keyId, const std::string& defaultValue) {
  auto section = resources::LoadResourceString(sectionId);
  auto key = resources::LoadResourceString(keyId);
  if (!section || !key) return defaultValue;
  return ReadSettingText(*section, *key, defaultValue);
}

void WriteSettingByIds(int sectionId, int keyId, const std::string& text) {
  auto section = resources::LoadResourceString(sectionId);
  auto key = resources::LoadResourceString(keyId);
  if (section && key) WriteSettingText(*section, *key, text);
}

std::string SettingsSectionName() { return platform::ProgramName(); }

namespace {

// A std::string must not be built from a null pointer, so a null section is replaced before the
// profile functions see it.
std::string SectionOf(const platform::SettingKey& key) {
  return key.section ? key.section : SettingsSectionName();
}

}  // namespace

std::string ReadSetting(const platform::SettingKey& key) {
  return platform::GetProfileString(SettingsFilePath(), SectionOf(key), key.key, key.defaultValue,
                                    key.maxLength);
}

long ReadSettingNumber(const platform::SettingKey& key) {
  return platform::GetProfileInt(SettingsFilePath(), SectionOf(key), key.key,
                                 std::strtol(key.defaultValue, nullptr, 10));
}

// With the default "60", a stored "0", "-5" or "abc" gives 60; "abc" has no leading digits and so
// reads as 0.
long ReadPositiveSettingNumber(const platform::SettingKey& key) {
  const long value = ReadSettingNumber(key);
  return value > 0 ? value : std::strtol(key.defaultValue, nullptr, 10);
}

void WriteSetting(const platform::SettingKey& key, const std::string& text) {
  (void)platform::WriteProfileString(SettingsFilePath(), SectionOf(key), key.key, text);
}
