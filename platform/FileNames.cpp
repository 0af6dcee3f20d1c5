// File-name helpers: joining and splitting paths, and lookups of existing files that
// ignore letter case.
#include "platform/FileNames.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/Utf8.h"

namespace platform {

namespace {

// Glob match of name against pattern ('*' any run, '?' one character), ignoring case.
// Iterative with one backtrack point, so long names cost at most name times pattern.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
  size_t n = 0, p = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Every entry name of dir that names a regular file, unsorted.
std::vector<std::string> RegularFileNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return names;
  while (dirent* entry = ::readdir(d)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // d_type saves a stat for plain files; links and unknown types are followed.
    if (entry->d_type == DT_REG || ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
                                    IsRegularFile(JoinPath(dir.empty() ? "." : dir, name))))
      names.push_back(std::move(name));
  }
  ::closedir(d);
  return names;
}

}  // namespace

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string result(dir);
  if (!result.empty() && result.back() != '/') result += '/';
  result += name;
  return result;
}

std::string FileNamePart(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string DirectoryPart(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string AbsolutePath(std::string_view path) {
  if (!path.empty() && path[0] == '/') return std::string(path);
  char buffer[4096];
  const std::string current = getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
  // "./" and "x/../" parts of the name are resolved as text, never through links.
  std::vector<std::string_view> parts;
  std::string_view rest = path;
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string absolute = current;
  for (std::string_view part : parts) absolute = JoinPath(absolute, part);
  return absolute;
}

std::vector<std::string> ListFiles(const std::string& dir, std::string_view pattern) {
  // "*.*" meant every file on the original platform, names without a dot included.
  if (pattern == "*.*") pattern = "*";
  std::vector<std::string> names;
  for (std::string& name : RegularFileNames(dir))
    if (MatchesPattern(name, pattern)) names.push_back(std::move(name));
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> FindFileIgnoringCase(const std::string& path) {
  if (path.empty()) return std::nullopt;
  if (IsRegularFile(path)) return path;
  std::string dir = DirectoryPart(path);
  std::string wanted = FileNamePart(path);
  if (wanted.empty()) return std::nullopt;
  std::vector<std::string> names = RegularFileNames(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names)
    if (EqualsIgnoringCase(name, wanted)) return dir.empty() ? name : JoinPath(dir, name);
  return std::nullopt;
}

bool RegularFileExists(const std::string& path) { return FindFileIgnoringCase(path).has_value(); }

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectory(const std::string& path) { return !path.empty() && ::mkdir(path.c_str(), 0777) == 0; }

bool DeleteFile(const std::string& path) { return !path.empty() && ::unlink(path.c_str()) == 0; }

std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(current.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return current;
    const std::string next(target, static_cast<size_t>(n));
    current = next[0] == '/' ? next : JoinPath(DirectoryPart(current), next);
  }
  return current;
}

}  // namespace platform
