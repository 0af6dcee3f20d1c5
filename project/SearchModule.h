// Search modules as the program uses them: finding the module files in the program
// directory, and loading one module file for one operation (dlopen by its full path,
// entry points by their upper-case names, dlclose when the operation is over), with the
// messages a module that cannot be loaded or lacks an entry point gives. Modules are
// loaded from the program directory only, whatever directory a search's DLL key names.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Where a module is loaded from; the caption of a failed load differs.
enum class ModuleUse {
  kListing,  // filling the list of modules: "hInst is %d."
  kCall,     // every other call: "hInst is %d"
};

// The entry points (modules/QmxModule.h states the contract).
using GetTextEntry = int16_t (*)(char* text);
using SearchDialogEntry = int16_t (*)(void* hWnd, char* iniFile, char* section);
using IsGeneralSearchEntry = int16_t (*)();
using GeneralSearchEntry = int16_t (*)(void* hWnd, char* iniFile, char* section, char* title, char* keywords,
                                       int16_t andTogether);

// Buffer sizes the program gives the text entry points, terminator included.
constexpr size_t kModuleNameBuffer = 42;
constexpr size_t kModuleNameMax = 39;
constexpr size_t kModuleTextBuffer = 5121;

// One module file, loaded for as long as the object lives.
class LoadedModule {
 public:
  // Loads the module file that path stands for (ModuleFileFor) with RTLD_NOW, its own
  // symbols kept to itself, once its size holds what its ELF headers describe
  // (project/ElfExtents.h). When that fails, shows a message box whose text is that file's
  // path and whose caption is "hInst is %d." (listing) or "hInst is %d" (a call), %d the
  // code of ModuleLoadError; no owner, task-modal.
  LoadedModule(const std::string& path, ModuleUse use);
  ~LoadedModule();  // unloads the file
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  bool Loaded() const { return m_handle != nullptr; }
  // The module file in the program directory, as loaded (or looked for).
  const std::string& Path() const { return m_path; }

  // The entry point of that name, or nullptr when the module has none (or is not loaded).
  template <class Entry>
  Entry Find(const char* name) const {
    return m_handle ? reinterpret_cast<Entry>(dlsym(m_handle, name)) : nullptr;
  }

 private:
  std::string m_path;
  void* m_handle = nullptr;
};

// The file of the program directory that a module path (a search's DLL key, a listed
// module) stands for: the path's last component, after the last '/' or '\', matched
// ignoring letter case. When none matches, the program directory joined with that name;
// "" when the path ends in a separator. A module is never loaded from anywhere else, so
// a key that names the current directory, a parent or a shared folder cannot bring in
// a library nobody installed.
std::string ModuleFileFor(const std::string& path);

// The loader's error code for a module file that did not load: 2 when no file is at path
// (nothing, or a directory),
// 11 when the file is not a loadable library (empty, text, another architecture, ...).
int ModuleLoadError(const std::string& path);

// Full paths of the module files of the program directory: the regular files whose names
// end in ".QMX" (ignoring case), in listing order. A directory that cannot be listed gives
// none, after a message saying so (caption "Error").
std::vector<std::string> ListModuleFiles();

// Calls GETSEARCHNAME of module with a buffer of 42 bytes. The name is read only within
// the buffer, terminated by the program whatever the module left there, and cut to 39
// bytes (never inside a UTF-8 sequence). Nothing when the entry point is missing.
std::optional<std::string> CallGetSearchName(const LoadedModule& module);

// A zero-terminated copy of text for a module to read (and, as the contract allows, to
// change in place), at least size bytes long.
std::vector<char> ModuleTextBuffer(const std::string& text, size_t size = 0);

// "hInst is %d." or "hInst is %d", as shown for a module that did not load.
std::string LoadFailureCaption(int code, ModuleUse use);
