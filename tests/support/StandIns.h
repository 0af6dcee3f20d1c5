// Small programs tests put where the program looks for others: a recorder that writes the
// arguments it was started with to a file (so a test sees exactly what a run line gave a
// program), and a stand-in crontab that keeps the table it is given in a file of its own
// and records every call.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

namespace testsupport {

// Writes an executable shell script at path.
inline void WriteScript(const std::string& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

// A program at dir/name that writes each of its arguments, ended by a NUL byte (so an
// argument may hold any other byte, line breaks included), to dir/name.args (written whole,
// then renamed into place, so a reader never sees half of it).
inline std::string MakeRecorder(const std::string& dir, const std::string& name) {
  const std::string path = dir + "/" + name;
  WriteScript(path,
              "out=\"$0.args\"\n"
              "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.tmp\"\n"
              "mv \"$out.tmp\" \"$out\"\n");
  return path;
}

// The arguments the recorder at path was started with, once it has written them; nothing
// when it was not started within timeoutSeconds. Consumes the record.
inline std::optional<std::vector<std::string>> RecordedArguments(const std::string& recorder,
                                                                 int timeoutSeconds = 10) {
  const std::string file = recorder + ".args";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (!Exists(file)) {
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<std::string> args;
  std::istringstream in(ReadFile(file));
  for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
  std::remove(file.c_str());
  return args;
}

// dir first on PATH while the object lives.
class PathFirst {
 public:
  explicit PathFirst(const std::string& dir) {
    const char* path = std::getenv("PATH");
    m_oldPath = path ? path : "";
    setenv("PATH", (dir + ":" + m_oldPath).c_str(), 1);
  }
  ~PathFirst() { setenv("PATH", m_oldPath.c_str(), 1); }
  PathFirst(const PathFirst&) = delete;
  PathFirst& operator=(const PathFirst&) = delete;

 private:
  std::string m_oldPath;
};

// A stand-in crontab in dir, first on PATH while the object lives: "crontab -l" prints
// dir/table (or says "no crontab for ..." and fails when there is none), "crontab -"
// stores its input there; each call appends its arguments to dir/calls. fail: every call
// says "crontab: not allowed" and fails. After FailListing only "crontab -l" does.
class StandInCrontab {
 public:
  explicit StandInCrontab(const std::string& dir, bool fail = false) : m_dir(dir), m_onPath(dir) {
    Install(fail ? "  *) echo 'crontab: not allowed' >&2; exit 1;;\n" : "");
  }
  void FailListing() const { Install("  -l) echo 'crontab: cannot read the table' >&2; exit 1;;\n"); }
  std::string Table() const { return Exists(m_dir + "/table") ? ReadFile(m_dir + "/table") : "(none)"; }
  void SetTable(const std::string& text) const { WriteFile(m_dir + "/table", text); }
  std::string Calls() const { return Exists(m_dir + "/calls") ? ReadFile(m_dir + "/calls") : ""; }

 private:
  // The script; failing: case branches tried before the working ones.
  void Install(const std::string& failing) const {
    WriteScript(m_dir + "/crontab",
                "d=$(dirname \"$0\")\necho \"$@\" >> \"$d/calls\"\n"
                "case \"$1\" in\n" +
                    failing +
                    "  -l) [ -f \"$d/table\" ] || { echo \"no crontab for $(id -un)\" >&2; exit 1; }\n"
                    "      cat \"$d/table\";;\n"
                    "  -) cat > \"$d/table\";;\n"
                    "  *) exit 2;;\n"
                    "esac\n");
  }
  std::string m_dir;
  PathFirst m_onPath;
};

}  // namespace testsupport
