// The log's path and the offer to view it.
#include "app/LogCommands.h"

#include "app/CIsDoc.h"
#include "platform/Interaction.h"
#include "platform/Launcher.h"
#include "search/Log.h"
#include "unattended/LaunchError.h"

std::optional<std::string> LogFilePath(const CIsDoc& doc) {
  return LogFilePath(doc.m_szDataDir, doc.GetPathName());
}

bool OfferErrorLog(CIsDoc& doc) {
  if (!ErrorWasLogged()) return false;
  std::optional<std::string> path = LogFilePath(doc);
  std::string shown = path.value_or("");
  if (platform::ShowMessage("Error(s) written to\n" + shown + "\nView?", "Warning",
                            platform::Buttons::kYesNo) == platform::kAnswerYes &&
      path) {
    ReportLaunchResult(platform::OpenWithDesktop(*path), "xdg-open " + *path);
  }
  return ErrorWasLogged();
}
