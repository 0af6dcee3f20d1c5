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

// The fault seam one kind of replacement answers to: the errno a step then fails with, or 0
// to run it. Output files answer to SetReplacementFaultForTesting (OutputFileFaults); the
// profile writer to its own seam.
using ReplacementFaults = int (*)(ReplacementStep);
int OutputFileFaults(ReplacementStep step);

}  // namespace platform
