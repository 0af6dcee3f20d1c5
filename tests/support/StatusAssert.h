// ASSERT_OK: a test assertion on a Status-like result (ok() and message()), printing the
// message when it fails.
#pragma once

#include <gtest/gtest.h>

#define ASSERT_OK(expr)                             \
  do {                                              \
    const auto _status = (expr);                    \
    ASSERT_TRUE(_status.ok()) << _status.message(); \
  } while (0)
