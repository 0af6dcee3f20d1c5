// The unattended run that /U starts once the project is open.
#pragma once

#include "unattended/RunHost.h"

// Does nothing: start-up simply ends.
void StartUnattendedRun(RunHost& host, bool exitWhenDone);
