// The unattended run.
#include "unattended/UnattendedRun.h"

void StartUnattendedRun(RunHost&, bool) {}
