// The completion step.
#include "unattended/Completion.h"

void CompleteRun(RunHost& host, bool /*selectedOnly*/, bool /*afterSearch*/) { host.OfferErrorLog(); }
