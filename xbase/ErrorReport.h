// Passes a failed Status to the reporter set with SetErrorReporter and hands it back.
#pragma once

#include "xbase/Status.h"

namespace xbase {

// Returns status unchanged; when it is a failure the error reporter (if any) sees it first.
Status Reported(Status status);

}  // namespace xbase
