// An X server of the test's own: Xvfb on a free display, started before the test program
// makes its QApplication and stopped when it ends, for the checks that need a real X
// server (the clipboard's owner, tool tips, the print dialog, screenshots).
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace testsupport {

class XvfbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    for (int display = 90; display < 200 && m_pid <= 0; ++display) {
      const std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
      struct stat st;
      if (stat(lock.c_str(), &st) == 0) continue;  // taken
      const std::string name = ":" + std::to_string(display);
      pid_t pid = fork();
      if (pid == 0) {
        execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
      }
      // Ready once its socket is there; gone when the display was taken meanwhile.
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      int status = 0;
      while (stat(socket.c_str(), &st) != 0 && waitpid(pid, &status, WNOHANG) == 0 &&
             std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (stat(socket.c_str(), &st) == 0 && waitpid(pid, &status, WNOHANG) == 0) {
        m_pid = pid;
        m_display = name;
      } else {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
      }
    }
    ASSERT_GT(m_pid, 0) << "Xvfb could not be started (Debian package xvfb)";
    setenv("DISPLAY", m_display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  void TearDown() override {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
  }
  const std::string& Display() const { return m_display; }

 private:
  pid_t m_pid = -1;
  std::string m_display;
};

}  // namespace testsupport
