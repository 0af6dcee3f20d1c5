// What the table's source files share: the lock bytes, finding a file whatever the
// letter case of its name, and the usage error.
#pragma once

#include <cstdint>
#include <string>

#include "xbase/Status.h"

namespace xbase {

// Lock bytes far beyond any real table's end, so locks never cover data a reader wants.
constexpr uint64_t kOpenLockByte = 0x7FFFFFF0ull;   // shared while open; exclusive: the table alone
constexpr uint64_t kWriteLockByte = 0x7FFFFFF1ull;  // exclusive while changing, shared while reading an index
// Exclusive while a handle waits to have the table alone; an opening handle passes it
// shared, so that new readers cannot keep the table from ever being free.
constexpr uint64_t kGateLockByte = 0x7FFFFFF2ull;

// basePath + "." + ext, with the letter case of the existing file's name ignored; empty
// when there is none.
std::string FindFile(const std::string& base, const std::string& ext);

inline Status Usage(const std::string& message) { return Status::InvalidArgument(kErrUsage, message); }

}  // namespace xbase
