// The log's path and the offer to view it.
#include "app/LogCommands.h"

#include "app/CIsApp.h"
#include "app/CIsDoc.h"
#include "platform/FileNames.h"
#include "platform/Interaction.h"
#include "platform/Launcher.h"
#include "search/Log.h"
#include "unattended/LaunchError.h"

std::optional<std::string> LogFilePath(const CIsDoc& doc) {
  return LogFilePath(doc.m_szDataDir, doc.GetPathName());
}

bool OfferErrorLog(CIsDoc& doc) {
  LogTarget& log = doc.m_run.log;
  if (log.errorsWritten == 0) return false;
  log.errorsWritten = 0;
  // Nobody at the screen could answer: the ERROR lines went to standard error already.
  if (TheApp().m_bBatch) return false;
  // A log deleted (or never made) meanwhile has nothing to show.
  std::optional<std::string> path = LogFilePath(doc);
  if (!path || !platform::RegularFileExists(*path)) return false;
  if (platform::ShowMessage("Error(s) written to\n" + *path + "\nView?", "Warning",
                            platform::Buttons::kYesNo) == platform::kAnswerYes)
    ReportLaunchResult(platform::OpenWithDesktop(*path), "xdg-open " + *path);
  return true;
}
