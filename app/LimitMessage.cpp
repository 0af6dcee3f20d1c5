// The "Limit Exceeded" message box.
#include "app/LimitMessage.h"

#include "platform/Interaction.h"
#include "resources/StringTable.h"

void ShowLimitExceeded(int stringId) {
  platform::ShowMessage(resources::ResourceString(stringId), "Limit Exceeded");
}
