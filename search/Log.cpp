// The project's log file.
#include "search/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "app/CIsDoc.h"
#include "app/CommandIds.h"
#include "app/ViewSettings.h"
#include "platform/Clock.h"
#include "platform/FileNames.h"
#include "platform/Interaction.h"
#include "platform/Launcher.h"
#include "unattended/LaunchError.h"

namespace {

bool g_errorWritten = false;

}  // namespace

std::optional<std::string> LogFilePath(const CIsDoc& doc) {
  const std::string& project = doc.GetPathName();
  if (project.empty()) return std::nullopt;
  std::string name = platform::FileNamePart(project);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return platform::JoinPath(doc.m_szDataDir, name + ".LOG");
}

std::string FormatLogLine(const std::string& message, int kind, long long when) {
  return platform::FormatLocalDateTime(when) + (kind == kLogError ? " ERROR  " : " DETAIL ") + message +
         "\r\n";
}

int WriteLog(const std::string& message, int kind) {
  CIsDoc* doc = CIsDoc::Current();
  return doc ? WriteLog(*doc, message, kind) : -1;
}

int WriteLog(CIsDoc& doc, const std::string& message, int kind) {
  int64_t now = platform::Now();
  bool on = IsOptionOn(doc, kind == kLogError ? cmd::kErrorLogging : cmd::kDetailLogging);
  if (!on) return 0;
  std::optional<std::string> path = LogFilePath(doc);
  if (!path) return -1;
  std::string line = FormatLogLine(message, kind, now);
  if (kind == kLogError) g_errorWritten = true;

  int fd = ::open(path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    platform::ShowMessage("Error Opening Log", *path, platform::Buttons::kOk, platform::Owner::kNone);
    return 0;
  }
  // One write per line, so lines of other writers never interleave inside it.
  ssize_t written = ::write(fd, line.data(), line.size());
  (void)written;
  ::close(fd);
  return 0;
}

bool OfferErrorLog(CIsDoc& doc) {
  if (!g_errorWritten) return false;
  std::optional<std::string> path = LogFilePath(doc);
  std::string shown = path.value_or("");
  if (platform::ShowMessage("Error(s) written to\n" + shown + "\nView?", "Warning",
                            platform::Buttons::kYesNo) == platform::kAnswerYes &&
      path) {
    ReportLaunchResult(platform::OpenWithDesktop(*path), "xdg-open " + *path);
  }
  return g_errorWritten;
}

bool ErrorWasLogged() { return g_errorWritten; }
