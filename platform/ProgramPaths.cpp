// The running program's paths: executable, program directory and private temporary
// directory.
#include "platform/ProgramPaths.h"

#include <ftw.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/FileNames.h"

namespace platform {

namespace {

std::mutex g_tempMutex;
std::string g_tempDir;  // made on first use; empty until then or when it failed
pid_t g_tempOwner = 0;  // the process that made it: forked children must not remove it
bool g_tempTried = false;
bool g_exitHookSet = false;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  ::remove(path);
  return 0;
}

}  // namespace

void RemovePrivateTempDir() {
  std::lock_guard<std::mutex> lock(g_tempMutex);
  if (g_tempDir.empty() || ::getpid() != g_tempOwner) return;
  // Depth first and without following links, so a link inside removes only the link.
  ::nftw(g_tempDir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  g_tempDir.clear();
  g_tempTried = false;
}

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return "";
    if (static_cast<size_t>(length) < buffer.size()) {
      std::string path(buffer.data(), length);
      // The kernel names an executable replaced while it runs (an upgrade, a rebuild)
      // "PATH (deleted)"; the program still belongs to PATH and its settings file.
      constexpr std::string_view kDeleted = " (deleted)";
      if (path.size() > kDeleted.size() &&
          path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
        path.resize(path.size() - kDeleted.size());
      return path;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string ProgramDirectory() {
  const char* home = std::getenv("TRAWL_HOME");
  std::string dir = (home && *home) ? std::string(home) : DirectoryPart(ExecutablePath());
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string ProgramName() {
  std::string name = FileNamePart(ExecutablePath());
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  if (name.size() > 21) name.erase(21);
  return name;
}

std::string PrivateTempDir() {
  std::lock_guard<std::mutex> lock(g_tempMutex);
  if (!g_tempDir.empty() && g_tempOwner == ::getpid()) return g_tempDir;
  if (g_tempTried && g_tempOwner == ::getpid()) return "";
  // A forked child gets a directory of its own rather than sharing its parent's.
  g_tempTried = true;
  g_tempOwner = ::getpid();
  g_tempDir.clear();
  const char* base = std::getenv("TMPDIR");
  std::string pattern = JoinPath((base && *base) ? base : "/tmp", "trawl-XXXXXX");
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) return "";  // mkdtemp makes it with mode 0700
  g_tempDir = buffer.data();
  if (!g_exitHookSet) g_exitHookSet = std::atexit(RemovePrivateTempDir) == 0;
  return g_tempDir;
}

}  // namespace platform
