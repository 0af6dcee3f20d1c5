// The trawl program: reads its options, builds the main window over the one document,
// runs start-up and then the event loop, or, with --batch, runs start-up with nobody at
// the screen, without the window, and ends.
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/BatchRun.h"
#include "app/CIsApp.h"
#include "app/CIsDoc.h"
#include "app/CommandLine.h"
#include "app/CommitWaiter.h"
#include "platform/Interaction.h"
#include "platform/Termination.h"
#include "platform/qt/QtInteraction.h"
#include "resources/StringTable.h"
#include "ui/CMainFrame.h"
#include "ui/DialogColours.h"
#include "ui/HelpButton.h"
#include "ui/TrawlDialogs.h"

namespace {

int RunInteractive(QApplication& app, const std::vector<std::string>& args) {
  ui::InstallDialogColours();
  platform::qt::QtInteraction interaction;
  ui::RegisterTrawlDialogs(interaction);
  platform::InstallInteraction(&interaction);
  int exitCode = 0;
  {
    CIsDoc doc;
    CommitWaiter commits(doc);  // the window answers while a commit syncs
    CMainFrame frame(doc);
    interaction.SetMainWindow(&frame);
    interaction.SetStatusSink(
        [&frame](platform::StatusPane pane, const std::string& text) { frame.SetPaneText(pane, text); });
    interaction.SetProgressSink([&frame](long done, long total) { frame.ShowProgress(done, total); });
    // F1 in any dialog opens the dialog's page.
    ui::DialogHelpKey dialogHelp;
    app.installEventFilter(&dialogHelp);
    // A logout or shutdown (SIGTERM), Ctrl+C or a closed terminal writes the table's
    // changes and ends; the signal reaches the window's loop through the wake-up pipe.
    doc.CloseOnTermination();
    QSocketNotifier wake(platform::WakeFd(), QSocketNotifier::Read);
    QObject::connect(&wake, &QSocketNotifier::activated, [] { platform::RunPendingTermination(); });
    frame.show();
    QTimer::singleShot(0, &frame, [&doc, &args] { TheApp().StartUp(doc, args); });
    exitCode = app.exec();
    platform::SetTerminationHandler(nullptr);
    // After an unattended run the status says how it went.
    if (exitCode == 0) exitCode = TheApp().ExitStatus();
    // The document closes its project as it goes; messages it shows then stand alone.
    interaction.SetStatusSink(nullptr);
    interaction.SetProgressSink(nullptr);
    interaction.SetMainWindow(nullptr);
  }
  platform::InstallInteraction(nullptr);
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const CommandLine line = ParseArguments(args);
  if (line.help) {
    std::fputs(CommandLineUsage().c_str(), stdout);
    return 0;
  }
  if (line.version) {
    std::printf("trawl %s\n", resources::kProductVersion);
    return 0;
  }
  if (!line.unknown.empty()) {
    for (const std::string& option : line.unknown)
      std::fprintf(stderr, "trawl: unknown option %s\n", option.c_str());
    std::fputs("Try 'trawl --help'.\n", stderr);
    return 2;
  }

  for (const std::string& extra : line.ignored)
    std::fprintf(stderr, "trawl: only one project can be opened; ignoring %s\n", extra.c_str());

  TheApp().m_bBatch = line.batch;
  // Nobody at the screen: the logic runs without the window and without Qt.
  if (line.batch) return RunBatch(args);

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("trawl"));
  return RunInteractive(app, args);
}
