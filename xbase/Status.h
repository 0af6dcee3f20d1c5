// The result of every engine operation: ok, or a kind of failure with the engine's error
// code and a message that names the file and the cause.
#pragma once

#include <string>
#include <utility>

namespace xbase {

// Error codes the program relies on; the others are the engine's own.
constexpr int kErrOpen = -60;        // a file could not be opened or created
constexpr int kErrRead = -70;        // a file could not be read, or what was read is damaged
constexpr int kErrWrite = -80;       // a file could not be written
constexpr int kErrExpression = -90;  // an expression could not be parsed or evaluated
constexpr int kErrUsage = -100;      // a call that the current state does not allow
constexpr int kErrDuplicate = 20;    // a duplicate key in a unique tag
constexpr int kErrLocked = 50;       // the table is locked by another process

class [[nodiscard]] Status {
 public:
  enum class Kind { kOk, kCorruption, kIoError, kInvalidArgument, kLocked, kDuplicate };

  Status() = default;
  static Status Ok() { return Status(); }
  static Status Corruption(std::string message) {
    return Status(Kind::kCorruption, kErrRead, std::move(message));
  }
  static Status IoError(int code, std::string message) {
    return Status(Kind::kIoError, code, std::move(message));
  }
  static Status InvalidArgument(int code, std::string message) {
    return Status(Kind::kInvalidArgument, code, std::move(message));
  }
  static Status Locked(std::string message) { return Status(Kind::kLocked, kErrLocked, std::move(message)); }
  static Status Duplicate(std::string message) {
    return Status(Kind::kDuplicate, kErrDuplicate, std::move(message));
  }

  // The same failure, marked as one the error reporter has seen (Reported passes it on
  // quietly): a group's later calls fail with the failure that ended it, told once.
  Status AlreadyReported() const {
    Status s = *this;
    s.m_reported = true;
    return s;
  }
  bool reported() const { return m_reported; }

  bool ok() const { return m_kind == Kind::kOk; }
  Kind kind() const { return m_kind; }
  int code() const { return m_code; }  // 0 when ok
  const std::string& message() const { return m_message; }

 private:
  Status(Kind kind, int code, std::string message)
      : m_kind(kind), m_code(code), m_message(std::move(message)) {}
  Kind m_kind = Kind::kOk;
  int m_code = 0;
  std::string m_message;
  bool m_reported = false;
};

}  // namespace xbase
