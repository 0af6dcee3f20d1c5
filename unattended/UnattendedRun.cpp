// The unattended run, which arrives with the search run.
#include "unattended/UnattendedRun.h"

void StartUnattendedRun(CIsDoc&, bool) {}
