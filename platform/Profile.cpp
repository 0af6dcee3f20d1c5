// The profile (INI file) functions: reading keys with defaults and byte limits, and
// writing, removing keys and removing sections by replacing the whole file atomically
// under a lock shared by every running copy of the program.
#include "platform/Profile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/FileNames.h"
#include "platform/FileReplacement.h"
#include "platform/ProfileFaults.h"
#include "platform/Utf8.h"

namespace platform {

namespace {

constexpr std::string_view kNewLineEnd = "\r\n";

std::function<bool(ProfileStep)>& Faults() {
  static std::function<bool(ProfileStep)> fails;
  return fails;
}

// True when a test made this step fail; errno is then EIO, as from a failing disk.
bool Injected(ProfileStep step) {
  if (!Faults() || !Faults()(step)) return false;
  errno = EIO;
  return true;
}

// One line of the file: its text and the line end that followed it ("\r\n", "\n", or
// "" for a last line with no line end), so a rewrite reproduces every untouched line.
struct Line {
  std::string text;
  std::string end;
};

enum class LineKind { kSection, kKey, kOther };

// What a line means: a section header with its name, a key line with its name and
// value, or anything else (comments, blank lines, lines not understood).
struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;
  std::string_view value;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

ParsedLine ParseLine(std::string_view text) {
  ParsedLine parsed;
  // A line with a NUL byte is binary damage, never a name or a value.
  if (text.find('\0') != std::string_view::npos) return parsed;
  std::string_view s = Trim(text);
  if (s.empty() || s.front() == ';') return parsed;
  if (s.front() == '[') {
    s.remove_prefix(1);
    size_t close = s.find(']');
    parsed.kind = LineKind::kSection;
    parsed.name = Trim(close == std::string_view::npos ? s : s.substr(0, close));
    return parsed;
  }
  size_t eq = s.find('=');
  if (eq == std::string_view::npos) return parsed;
  std::string_view name = Trim(s.substr(0, eq));
  if (name.empty()) return parsed;
  parsed.kind = LineKind::kKey;
  parsed.name = name;
  parsed.value = Trim(s.substr(eq + 1));
  return parsed;
}

std::vector<Line> SplitLines(std::string_view content) {
  std::vector<Line> lines;
  // A byte-order mark some editors put first is not part of the first line's text.
  size_t pos = content.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  std::string bom(content.substr(0, pos));
  while (pos < content.size()) {
    size_t nl = content.find('\n', pos);
    Line line;
    if (nl == std::string_view::npos) {
      line.text = std::string(content.substr(pos));
      pos = content.size();
    } else {
      size_t textEnd = (nl > pos && content[nl - 1] == '\r') ? nl - 1 : nl;
      line.text = std::string(content.substr(pos, textEnd - pos));
      line.end = std::string(content.substr(textEnd, nl + 1 - textEnd));
      pos = nl + 1;
    }
    lines.push_back(std::move(line));
  }
  if (!bom.empty()) {
    if (lines.empty()) lines.push_back(Line{});
    lines.front().text.insert(0, bom);
  }
  return lines;
}

std::string JoinLines(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& line : lines) {
    out += line.text;
    out += line.end;
  }
  return out;
}

std::string_view LineTextForParse(const std::vector<Line>& lines, size_t i) {
  std::string_view text = lines[i].text;
  if (i == 0 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

// Reads the whole file. 0 on success, else the errno of the failure (ENOENT: missing).
int ReadWholeFile(const std::string& path, std::string* content) {
  content->clear();
  // Non-blocking, so that a FIFO planted at the path cannot hang the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int error = errno;
    ::close(fd);
    return error;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      return error;
    }
    if (n == 0) break;
    content->append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return 0;
}

// A name or value that would break the line structure of the file cannot be written.
bool Writable(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool ValidSection(std::string_view section) {
  return Writable(section) && section.find(']') == std::string_view::npos;
}

bool ValidKey(std::string_view key) {
  std::string_view trimmed = Trim(key);
  return Writable(key) && !trimmed.empty() && key.find('=') == std::string_view::npos &&
         trimmed.front() != '[' && trimmed.front() != ';';
}

// Gives the line before a new one a line end, so the new line does not join it.
void EndLine(Line& line) {
  if (line.end.empty()) line.end = std::string(kNewLineEnd);
}

// Edits applied in memory. Each returns true when the lines changed.
bool ApplyWrite(std::vector<Line>& lines, std::string_view section, std::string_view key,
                std::string_view value) {
  std::string_view wantSection = Trim(section);
  std::string_view wantKey = Trim(key);
  size_t header = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    ParsedLine parsed = ParseLine(LineTextForParse(lines, i));
    if (parsed.kind == LineKind::kSection && EqualsIgnoringCase(parsed.name, wantSection)) {
      header = i;
      break;
    }
  }
  if (header == lines.size()) {
    // A new section goes at the end, set off from the lines before it by a blank line.
    if (!lines.empty()) {
      EndLine(lines.back());
      if (!Trim(LineTextForParse(lines, lines.size() - 1)).empty())
        lines.push_back(Line{"", std::string(kNewLineEnd)});
    }
    lines.push_back(Line{"[" + std::string(wantSection) + "]", std::string(kNewLineEnd)});
    lines.push_back(Line{std::string(wantKey) + "=" + std::string(value), std::string(kNewLineEnd)});
    return true;
  }
  size_t lastContent = header;  // the last line of the section that is not blank
  size_t i = header + 1;
  for (; i < lines.size(); ++i) {
    ParsedLine parsed = ParseLine(LineTextForParse(lines, i));
    if (parsed.kind == LineKind::kSection) break;
    if (parsed.kind == LineKind::kKey && EqualsIgnoringCase(parsed.name, wantKey)) {
      std::string replaced = std::string(parsed.name) + "=" + std::string(value);
      if (lines[i].text == replaced) return false;
      lines[i].text = std::move(replaced);
      return true;
    }
    if (!Trim(lines[i].text).empty()) lastContent = i;
  }
  EndLine(lines[lastContent]);
  lines.insert(lines.begin() + static_cast<long>(lastContent) + 1,
               Line{std::string(wantKey) + "=" + std::string(value), std::string(kNewLineEnd)});
  return true;
}

// Drops the lines of section for which dropLine says so (key lines, or every line).
template <typename DropLine>
bool ApplyRemove(std::vector<Line>& lines, std::string_view section, DropLine dropLine) {
  std::string_view wantSection = Trim(section);
  bool inSection = false, changed = false;
  std::vector<Line> kept;
  kept.reserve(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    ParsedLine parsed = ParseLine(LineTextForParse(lines, i));
    if (parsed.kind == LineKind::kSection) inSection = EqualsIgnoringCase(parsed.name, wantSection);
    if (inSection && dropLine(parsed)) {
      changed = true;
      continue;
    }
    kept.push_back(std::move(lines[i]));
  }
  lines = std::move(kept);
  return changed;
}

bool ApplyRemoveKey(std::vector<Line>& lines, std::string_view section, std::string_view key) {
  std::string_view wantKey = Trim(key);
  return ApplyRemove(lines, section, [wantKey](const ParsedLine& parsed) {
    return parsed.kind == LineKind::kKey && EqualsIgnoringCase(parsed.name, wantKey);
  });
}

bool ApplyRemoveSection(std::vector<Line>& lines, std::string_view section) {
  return ApplyRemove(lines, section, [](const ParsedLine&) { return true; });
}

// The profile writer's faults, for the steps of its file replacement.
int ReplacementFault(ReplacementStep step) {
  static constexpr std::pair<ReplacementStep, ProfileStep> kSteps[] = {
      {ReplacementStep::kCreate, ProfileStep::kCreate},
      {ReplacementStep::kWrite, ProfileStep::kWrite},
      {ReplacementStep::kSync, ProfileStep::kSync},
      {ReplacementStep::kClose, ProfileStep::kClose},
      {ReplacementStep::kRename, ProfileStep::kRename}};
  for (const auto& [replacement, profile] : kSteps)
    if (replacement == step) return Injected(profile) ? EIO : 0;
  return 0;
}

// The hidden lock file beside a profile file: ".NAME.lock" in its directory.
std::string ProfileLockPath(const std::string& target) {
  const std::string dir = DirectoryPart(target);
  const std::string name = "." + FileNamePart(target) + ".lock";
  return dir.empty() ? name : JoinPath(dir, name);
}

// Holds the exclusive lock of one profile file for as long as it lives. The lock is a
// hidden file beside the target, there only while a copy of the program writes: the
// holder removes it before it lets go, so none stays beside a project or the settings
// file once the program has ended. Because a copy may have opened the file just before
// the holder removed it, a lock is taken as held only once the file locked is still the
// one at the path; otherwise the path is opened again. Only a holder removes the file,
// so two copies never both take themselves for the holder.
class ProfileLock {
 public:
  explicit ProfileLock(const std::string& target) : m_path(ProfileLockPath(target)) {
    if (Injected(ProfileStep::kLock)) return;
    // Each new attempt follows a write that another copy finished, so this ends.
    for (int attempt = 0; attempt < 1000; ++attempt) {
      int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
      if (fd < 0) fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) return;
      int locked;
      while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
      }
      struct stat held, current;
      if (locked == 0 && ::fstat(fd, &held) == 0 && ::lstat(m_path.c_str(), &current) == 0 &&
          held.st_dev == current.st_dev && held.st_ino == current.st_ino) {
        m_fd = fd;
        return;
      }
      ::close(fd);
      if (locked != 0) return;
    }
  }
  ~ProfileLock() {
    if (m_fd < 0) return;
    // Removed while still held; closing then releases the lock.
    (void)::unlink(m_path.c_str());
    ::close(m_fd);
  }
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;
  bool Held() const { return m_fd >= 0; }

 private:
  std::string m_path;
  int m_fd = -1;
};

// Reads the file, applies edit (which says whether the lines changed) and, when anything
// changed, replaces the file with a synced new copy. A missing file is created only when
// createsFile is set. False when the file could not be read or written; it is then
// untouched.
bool ModifyProfile(const std::string& path, bool createsFile,
                   const std::function<bool(std::vector<Line>&)>& edit) {
  if (path.empty()) return false;
  std::string target = FollowLinks(path);
  ProfileLock lock(target);
  if (!lock.Held()) return false;

  std::string content;
  int readError = Injected(ProfileStep::kRead) ? EIO : ReadWholeFile(target, &content);
  bool exists = readError == 0;
  if (readError != 0 && readError != ENOENT) return false;
  if (!exists && !createsFile) return true;

  std::vector<Line> lines = SplitLines(content);
  bool changed = edit(lines);
  if (!changed && exists) return true;

  // A new copy beside the file, with its owner and permissions, renamed over it.
  FileReplacement file(target, ReplacementFault);
  if (!file.Open()) return false;
  file.Write(JoinLines(lines));
  return file.Commit();
}

}  // namespace

void SetProfileFaultForTesting(std::function<bool(ProfileStep)> fails) { Faults() = std::move(fails); }

ProfileSnapshot::ProfileSnapshot(const std::string& path) {
  std::string content;
  if (ReadWholeFile(path, &content) != 0) return;
  std::vector<Line> lines = SplitLines(content);
  // Only the first section of a name counts, and within it the first line of a key.
  std::unordered_map<std::string, std::string>* current = nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    ParsedLine parsed = ParseLine(LineTextForParse(lines, i));
    if (parsed.kind == LineKind::kSection) {
      auto [it, inserted] = m_sections.try_emplace(FoldedName(parsed.name));
      current = inserted ? &it->second : nullptr;
    } else if (parsed.kind == LineKind::kKey && current) {
      current->try_emplace(FoldedName(parsed.name), std::string(parsed.value));
    }
  }
}

std::string ProfileSnapshot::FoldedName(std::string_view name) {
  std::string folded(Trim(name));
  for (char& c : folded) c = FoldCase(c);
  return folded;
}

const std::string* ProfileSnapshot::Find(std::string_view section, std::string_view key) const {
  auto s = m_sections.find(FoldedName(section));
  if (s == m_sections.end()) return nullptr;
  auto k = s->second.find(FoldedName(key));
  return k == s->second.end() ? nullptr : &k->second;
}

std::string ProfileSnapshot::Get(std::string_view section, std::string_view key,
                                 std::string_view defaultValue, size_t maxLength) const {
  const std::string* value = Find(section, key);
  return CutUtf8(value ? std::string_view(*value) : defaultValue, maxLength);
}

std::string GetProfileString(const std::string& path, std::string_view section, std::string_view key,
                             std::string_view defaultValue, size_t maxLength) {
  return ProfileSnapshot(path).Get(section, key, defaultValue, maxLength);
}

long GetProfileInt(const std::string& path, std::string_view section, std::string_view key,
                   long defaultValue) {
  ProfileSnapshot file(path);
  const std::string* value = file.Find(section, key);
  if (!value) return defaultValue;
  std::string_view s = *value;
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long result = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    int digit = s[i] - '0';
    // Too many digits stay at the largest value rather than wrapping round.
    if (result > (LONG_MAX - digit) / 10) {
      result = LONG_MAX;
      break;
    }
    result = result * 10 + digit;
  }
  return negative ? -result : result;
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
  if (!ValidSection(section) || !ValidKey(key) || !Writable(value)) return false;
  return ModifyProfile(path, true,
                       [&](std::vector<Line>& lines) { return ApplyWrite(lines, section, key, value); });
}

bool WriteProfileStrings(const std::string& path, std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& keys) {
  if (!ValidSection(section)) return false;
  for (const auto& [key, value] : keys)
    if (!ValidKey(key) || !Writable(value)) return false;
  return ModifyProfile(path, true, [&](std::vector<Line>& lines) {
    bool changed = false;
    for (const auto& [key, value] : keys) changed = ApplyWrite(lines, section, key, value) || changed;
    return changed;
  });
}

bool RemoveProfileKey(const std::string& path, std::string_view section, std::string_view key) {
  if (!ValidSection(section) || !ValidKey(key)) return false;
  return ModifyProfile(path, false,
                       [&](std::vector<Line>& lines) { return ApplyRemoveKey(lines, section, key); });
}

bool RemoveProfileSection(const std::string& path, std::string_view section) {
  if (!ValidSection(section)) return false;
  return ModifyProfile(path, false,
                       [&](std::vector<Line>& lines) { return ApplyRemoveSection(lines, section); });
}

bool DeleteProfileFile(const std::string& path) {
  // Under the lock, so no copy writes the file again while it goes.
  ProfileLock lock(FollowLinks(path));
  return ::unlink(path.c_str()) == 0;
}

}  // namespace platform
