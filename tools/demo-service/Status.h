// The result of a demo service operation that can fail: ok, or a message naming what
// failed and why (a file and its cause, a request and what is wrong with it).
#pragma once

#include <string>
#include <utility>

namespace demo {

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(std::string message) { return Status(std::move(message)); }

  bool ok() const { return !m_failed; }
  const std::string& message() const { return m_message; }

 private:
  explicit Status(std::string message) : m_failed(true), m_message(std::move(message)) {}
  bool m_failed = false;
  std::string m_message;
};

}  // namespace demo
