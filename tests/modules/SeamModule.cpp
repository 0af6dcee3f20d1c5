// A search module built by the tests to show that a module's questions reach the program's
// own interaction: its name entry point asks the user which name to give and answers with
// what the user said.
#include <cstring>

#include "modules/QmxModule.h"
#include "platform/Interaction.h"

extern "C" int16_t GETSEARCHNAME(char* name) {
  const platform::Answer answer =
      platform::ShowMessage("Use the long name?", "Seam module", platform::Buttons::kYesNo);
  const char* chosen = answer == platform::kAnswerYes ? "Seam module (long)" : "Seam";
  std::strcpy(name, chosen);
  // Whether the module sees the program's batch mode too.
  if (platform::CurrentInteraction().IsBatch()) std::strcat(name, " [batch]");
  return 0;
}
