// Failure injection for output files written through FileReplacement: tests make one
// step of a replacement fail, as the system call would, and check that the old file
// survives whole and the new one is gone.
#pragma once

#include <functional>

namespace platform {

// The steps of one replacement, in order.
enum class ReplacementStep { kCreate, kWrite, kSync, kClose, kRename };

// While set, a step for which fails(step) is true fails with ENOSPC (the full disk these
// faults stand for) instead of running. An empty function removes the faults. Not for use
// outside tests; not thread-safe.
void SetReplacementFaultForTesting(std::function<bool(ReplacementStep)> fails);

}  // namespace platform
