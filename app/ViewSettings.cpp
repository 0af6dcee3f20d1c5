// View settings, which arrive with the results database.
#include "app/ViewSettings.h"

void ApplyViewSettings(CIsDoc&) {}
