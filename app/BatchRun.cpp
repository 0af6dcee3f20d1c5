// The batch run.
#include "app/BatchRun.h"

#include "app/CIsApp.h"
#include "app/CIsDoc.h"
#include "platform/Interaction.h"
#include "platform/Termination.h"

// Runs start-up once on a document confined to an inner block, so its project closes while the
// batch interaction is still installed.
int RunBatch(const std::vector<std::string>& args) {
  platform::BatchInteraction batch;
  platform::InstallInteraction(&batch);
  {
    CIsDoc doc;
    doc.CloseOnTermination();
    TheApp().StartUp(doc, args);
    platform::SetTerminationHandler(nullptr);
  }
  platform::InstallInteraction(nullptr);
  return TheApp().ExitStatus();
}
