// Calling a search module as the program does, for the modules' own tests: loaded with
// dlopen for each call, its entry points found by name; someone at the screen for its
// dialog, whose controls are found by their ids; and a subject file of each test's own.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/QmxModule.h"
#include "platform/Profile.h"
#include "support/ScriptedInteraction.h"
#include "support/TestSupport.h"

namespace testsupport {

// Someone at the screen: a module shows its dialog; message boxes are recorded.
class AtTheScreen : public ScriptedInteraction {
 public:
  AtTheScreen() { batch = false; }
};

// The module at path, loaded for as long as the object lives.
class LoadedModule {
 public:
  explicit LoadedModule(const std::string& path) : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    EXPECT_NE(m_handle, nullptr) << dlerror();
  }
  ~LoadedModule() {
    if (m_handle) dlclose(m_handle);
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  template <class Entry>
  Entry Find(const char* name) const {
    auto entry = m_handle ? reinterpret_cast<Entry>(dlsym(m_handle, name)) : nullptr;
    EXPECT_NE(entry, nullptr) << name;
    return entry;
  }

 private:
  void* m_handle;
};

// One call of the entry point name of the module at path; -99 when it cannot be made.
template <class Entry, class... Args>
int16_t CallModule(const std::string& path, const char* name, Args... args) {
  LoadedModule module(path);
  const Entry entry = module.Find<Entry>(name);
  return entry ? entry(args...) : int16_t{-99};
}

// What a text entry point (GETSEARCHNAME, ...) writes into a buffer of size bytes;
// *result (when given) gets what it returned.
inline std::string ModuleText(const std::string& path, const char* name, size_t size,
                              int16_t* result = nullptr) {
  std::vector<char> buffer(size, '\x7f');
  const int16_t got = CallModule<int16_t (*)(char*)>(path, name, buffer.data());
  if (result) *result = got;
  return buffer.data();
}

// DOSEARCHDIALOG of the module at path for section of the subject file file.
inline int16_t ModuleDialog(const std::string& path, const std::string& file, const char* section,
                            void* owner = nullptr) {
  std::string fileText = file, sectionText = section;
  return CallModule<decltype(&DOSEARCHDIALOG)>(path, "DOSEARCHDIALOG", owner, fileText.data(),
                                               sectionText.data());
}

// The control of dialog named name ("id100").
template <class Control>
Control* FindControl(QDialog* dialog, const char* name) {
  auto* control = dialog->findChild<Control*>(QString::fromLatin1(name));
  EXPECT_NE(control, nullptr) << name;
  return control;
}

// Each test's own subject file FISH1.TPK, titled Fishing, in a fresh directory.
class SubjectFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    file = dir + "/FISH1.TPK";
    WriteFile(file, "[Header]\r\nTitle=Fishing\r\n");
  }
  // A key of the subject file, "(missing)" when it has none.
  std::string Key(const char* section, const char* key) {
    return platform::GetProfileString(file, section, key, "(missing)", 4096);
  }
  std::string dir, file;
};

}  // namespace testsupport
