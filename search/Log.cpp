// The project's log file.
#include "search/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Clock.h"
#include "platform/FileNames.h"
#include "platform/Interaction.h"

std::optional<std::string> LogFilePath(const std::string& dataDir, const std::string& projectPath) {
  if (projectPath.empty()) return std::nullopt;
  std::string name = platform::FileNamePart(projectPath);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return platform::JoinPath(dataDir, name + ".LOG");
}

std::string FormatLogLine(const std::string& message, int kind, long long when) {
  return platform::FormatLocalDateTime(when) + (kind == kLogError ? " ERROR  " : " DETAIL ") + message +
         "\r\n";
}

int WriteLog(LogTarget& log, const std::string& message, int kind) {
  int64_t now = platform::Now();
  if (kind == kLogError) {
    ++log.errorsRaised;
    platform::CurrentInteraction().ShowErrorLine("ERROR  " + message);
  }
  const bool on = kind == kLogError ? log.errorLogging : log.detailLogging;
  if (!on) return 0;
  if (log.path.empty()) return -1;
  std::string line = FormatLogLine(message, kind, now);

  // Non-blocking, so that a FIFO at the path cannot hang the open; only a regular file
  // is a log.
  int fd = ::open(log.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  struct stat st;
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) {
    platform::ShowMessage("Error Opening Log", log.path, platform::Buttons::kOk, platform::Owner::kNone);
    return 0;
  }
  // One write per line, so lines of other writers never interleave inside it.
  const ssize_t written = ::write(fd, line.data(), line.size());
  if (kind == kLogError && written > 0) ++log.errorsWritten;
  ::close(fd);
  return 0;
}
