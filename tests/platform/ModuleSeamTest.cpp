// A module loaded with dlopen shares the program's interaction seam: its message box is
// asked through the interaction the program installed and answered by it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "support/ScriptedInteraction.h"

namespace {

using NameEntry = int16_t (*)(char*);

std::string CallName(const std::string& path) {
  void* module = dlopen(path.c_str(), RTLD_NOW);
  EXPECT_NE(module, nullptr) << dlerror();
  if (!module) return "";
  auto entry = reinterpret_cast<NameEntry>(dlsym(module, "GETSEARCHNAME"));
  EXPECT_NE(entry, nullptr);
  char name[42] = {};
  if (entry) entry(name);
  dlclose(module);
  return name;
}

TEST(ModuleSeam, AModulesQuestionIsAnsweredByTheProgramsInteraction) {
  testsupport::ScriptedInteraction ui;
  ui.answers.push_back(platform::kAnswerYes);
  EXPECT_EQ(CallName(TRAWL_SEAM_MODULE), "Seam module (long) [batch]");
  ASSERT_EQ(ui.MessageLines(), std::vector<std::string>{"[Seam module] Use the long name?"});
  EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::kYesNo);
  // Unanswered, the program's interaction answers as batch mode does: No.
  EXPECT_EQ(CallName(TRAWL_SEAM_MODULE), "Seam [batch]");
  EXPECT_EQ(ui.messages.size(), 2u);
}

}  // namespace
