// Finding search modules and loading them for one call.
#include "project/SearchModule.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/FileNames.h"
#include "platform/Interaction.h"
#include "platform/ProgramPaths.h"
#include "platform/Utf8.h"
#include "project/ElfExtents.h"

// Resolves the path first, so the size check, dlopen and Path() all concern the same file.
LoadedModule::LoadedModule(const std::string& path, ModuleUse use) : m_path(ModuleFileFor(path)) {
  // A file cut short is never handed to the loader: mapping it can kill the program.
  if (!m_path.empty() && ElfFileIsWhole(m_path)) m_handle = dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // One report covers an empty name, a file that is not whole and a refused dlopen. For "x/"
  // m_path is empty, so the box shows the path as given, with code 2.
  if (!m_handle)
    platform::ShowMessage(m_path.empty() ? path : m_path, LoadFailureCaption(ModuleLoadError(m_path), use),
                          platform::Buttons::kOk, platform::Owner::kNone);
}

// Pointers obtained through Find end with the object and must not be called after it.
LoadedModule::~LoadedModule() {
  if (m_handle) dlclose(m_handle);
}

int ModuleLoadError(const std::string& path) {
  struct stat info;
  if (path.empty()) return 2;
  // ENOTDIR means a parent in the path is no directory, so nothing can be there either; other
  // errors, such as a denied search, give 11.
  if (::stat(path.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR ? 2 : 11;
  return S_ISREG(info.st_mode) ? 11 : 2;
}

std::string ModuleFileFor(const std::string& path) {
  // Both separators count on every platform: "C:\dir/a.qmx" and "C:\dir\a.qmx" both give "a.qmx".
  const size_t slash = path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return "";
  const std::string inProgramDirectory = platform::JoinPath(platform::ProgramDirectory(), name);
  // Without a match the joined path is still returned, so a failed load can name the file that was
  // looked for.
  return platform::FindFileIgnoringCase(inProgramDirectory).value_or(inProgramDirectory);
}

std::string LoadFailureCaption(int code, ModuleUse use) {
  return "hInst is " + std::to_string(code) + (use == ModuleUse::kListing ? "." : "");
}

std::vector<std::string> ListModuleFiles() {
  const std::string dir = platform::ProgramDirectory();
  // The listing itself cannot tell an empty directory from one that cannot be read.
  DIR* opened = ::opendir(dir.c_str());
  if (!opened) {
    // Saved at once, because building the text and showing the box may change errno.
    const int error = errno;
    platform::ShowMessage("The search modules cannot be listed: the program directory\n" + dir +
                              "\ncannot be read (" + std::strerror(error) + ").",
                          "Error", platform::Buttons::kOk, platform::Owner::kNone);
    return {};
  }
  ::closedir(opened);
  std::vector<std::string> paths;
  for (const std::string& name : platform::ListFiles(dir, "*.QMX"))
    paths.push_back(platform::JoinPath(dir, name));
  return paths;
}

std::vector<char> ModuleTextBuffer(const std::string& text, size_t size) {
  std::vector<char> buffer(text.begin(), text.end());
  // The + 1 guarantees a terminator even with size 0: "12" takes 3 bytes, or 81 when size is 81.
  buffer.resize(std::max(buffer.size() + 1, size), '\0');
  return buffer;
}

std::optional<std::string> CallGetSearchName(const LoadedModule& module) {
  auto entry = module.Find<GetTextEntry>("GETSEARCHNAME");
  if (!entry) return std::nullopt;
  // Zeroed, so a module that writes nothing yields an empty name, distinct from the nullopt of a
  // missing entry point.
  char name[kModuleNameBuffer] = {};
  entry(name);
  name[kModuleNameBuffer - 1] = '\0';
  return platform::CutUtf8(std::string(name, strnlen(name, kModuleNameBuffer)), kModuleNameMax);
}
