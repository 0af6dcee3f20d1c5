// The completion step. The write, post-run and notification steps come with the report
// writer and the run preferences; until then a run ends with the error-log offer.
#include "unattended/Completion.h"

#include "search/Log.h"

void CompleteRun(CIsDoc& doc, bool /*selectedOnly*/, bool /*afterSearch*/) { OfferErrorLog(doc); }
