// A seam for tests of a failing disk: makes the engine's own file calls fail with EIO,
// the nth call of a kind once, or that call and every later one. Every read, write and
// sync the engine makes goes through PosixFile, which consults this seam; the program
// never injects anything, and then each call costs one atomic load.
#pragma once

#include <cstdint>

namespace xbase {

enum class FileCall { kRead, kWrite, kSync };  // pread, pwrite, fdatasync

// From now on the nth call of that kind (1: the next one) fails with EIO; with
// persistent, so does every call of that kind after it. Replaces an earlier fault of the
// kind and starts its count again.
void InjectFileFault(FileCall call, uint64_t nth, bool persistent);
// Removes every injected fault and resets the counts.
void ClearFileFaults();
// Calls of that kind made since its fault was injected or the faults were cleared.
uint64_t FileCallsMade(FileCall call);

}  // namespace xbase
