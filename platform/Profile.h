// The profile (INI file) functions that hold the project file, the subject files and the
// settings file: sections in brackets, key=value lines, names compared ignoring case.
//
// Reading never changes a file and accepts CR LF or LF line ends, a missing final newline,
// blanks around names, values and '=', and lines of any length. A missing file, section
// or key reads as the caller's default. Comments (lines starting with ';'), blank lines
// and lines the reader does not understand are kept by every write.
//
// A write never loses or half-writes a file: the new contents go to a new file in the
// same directory, which is synced and renamed over the old one, all under an exclusive
// lock (a hidden lock file beside the target, there only while a write lasts), because
// every running copy of the program shares the settings file. The file and the section are created as needed;
// new lines end with CR LF, as the files were written on the original platform, and the line ends already in
// a file are kept as they are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/SettingsKeys.h"

namespace platform {

// The value of key in section of the file at path, or defaultValue when the file, the
// section or the key is missing. Leading and trailing blanks and tabs of the value are
// removed. The result is cut to at most maxLength bytes (never inside a UTF-8 sequence).
// When a section or key appears more than once, the first one counts.
std::string GetProfileString(const std::string& path, std::string_view section, std::string_view key,
                             std::string_view defaultValue, size_t maxLength);

// The value read as a decimal integer the way the platform did: optional blanks, an
// optional sign, then digits up to the first non-digit ("8080 " is 8080, "12ab" is 12);
// a value with no leading digits reads as 0; a missing key reads as defaultValue.
long GetProfileInt(const std::string& path, std::string_view section, std::string_view key,
                   long defaultValue);

// Writes key=value into section, the value exactly as given (blanks around it too, which
// every read drops), replacing the first existing line of that key (the key's spelling in
// the file is kept) or appending one at the end of the section, and creating the section
// at the end of the file and the file itself when missing. Returns false when the file
// could not be written; the old file is then untouched.
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

// Writes every key=value of keys into section, in their order, as WriteProfileString
// would one after the other, but in one replacement of the file: either all of them are
// written or none (false, the old file untouched).
bool WriteProfileStrings(const std::string& path, std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& keys);
// Removes every line of key from section. A missing file, section or key is no error
// and writes nothing. Returns false only when the file could not be written.
bool RemoveProfileKey(const std::string& path, std::string_view section, std::string_view key);

// Removes the whole section (its header and every line up to the next section).
// A missing file or section is no error and writes nothing.
bool RemoveProfileSection(const std::string& path, std::string_view section);

// Deletes a profile file, under the lock its writes take. False when the file could not be
// deleted.
bool DeleteProfileFile(const std::string& path);

// The keys of one file as read at one moment, for callers that read many keys of one
// file in a row (a subject file's 299 search titles): Get answers exactly as
// GetProfileString would have at the moment the snapshot was taken.
class ProfileSnapshot {
 public:
  explicit ProfileSnapshot(const std::string& path);
  std::string Get(std::string_view section, std::string_view key, std::string_view defaultValue,
                  size_t maxLength) const;
  // A key of the settings table that names its section (platform/SettingsKeys.h).
  std::string Get(const SettingKey& key) const {
    return Get(key.section, key.key, key.defaultValue, key.maxLength);
  }
  // The value as read (blanks around it removed), or nullptr when missing.
  const std::string* Find(std::string_view section, std::string_view key) const;

 private:
  static std::string FoldedName(std::string_view name);
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> m_sections;
};

}  // namespace platform
