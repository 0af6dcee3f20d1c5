// Failure injection for the profile writer: tests make one step of a rewrite fail, as the
// system call would, and check that the old file survives whole.
#pragma once

#include <functional>

namespace platform {

// The steps of one rewrite, in order.
enum class ProfileStep { kLock, kRead, kCreate, kWrite, kSync, kClose, kRename };

// While set, a step for which fails(step) is true fails with EIO instead of running.
// An empty function removes the faults. Not for use outside tests; not thread-safe.
void SetProfileFaultForTesting(std::function<bool(ProfileStep)> fails);

}  // namespace platform
