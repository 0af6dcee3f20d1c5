// The settings file, shared by every project and every running copy of the program:
// trawl.INI beside the executable (or in TRAWL_HOME), or, when that directory cannot be
// written, $XDG_CONFIG_HOME/trawl/trawl.INI. Nothing is cached: every read opens the file.
#pragma once

#include <string>

#include "platform/SettingsKeys.h"

// The settings file's full path; "" when there is nowhere to keep it (the program
// directory cannot be written and the user has no home directory): then every read gives
// its default and every write fails, and the first call says so once.
std::string SettingsFilePath();

// Reads a text of at most 2047 bytes; defaultValue when the file or key is missing.
std::string ReadSettingText(const std::string& section, const std::string& key,
                            const std::string& defaultValue);
// Reads an integer as the profile functions do; defaultValue when missing.
long ReadSettingInt(const std::string& section, const std::string& key, long defaultValue);
// Writes a text; a write that fails is not reported.
void WriteSettingText(const std::string& section, const std::string& key, const std::string& text);

// As above with the section and key names taken from the string table; when either
// string is missing a read gives defaultValue and a write does nothing.
std::string ReadSettingByIds(int sectionId, int keyId, const std::string& defaultValue);
void WriteSettingByIds(int sectionId, int keyId, const std::string& text);

// Section of the first-run key: the program's name ("trawl").
std::string SettingsSectionName();

// A key of the settings table (platform/SettingsKeys.h): its text (its default when missing,
// cut to its limit), the text read as an integer as the profile functions read one, and a
// write (not reported when it fails).
std::string ReadSetting(const platform::SettingKey& key);
long ReadSettingNumber(const platform::SettingKey& key);
// A limit or interval of the settings table: its number, or its default when the setting is
// not above 0.
long ReadPositiveSettingNumber(const platform::SettingKey& key);
void WriteSetting(const platform::SettingKey& key, const std::string& text);
