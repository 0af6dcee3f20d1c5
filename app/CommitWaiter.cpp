// The window's wait for a commit's syncs.
#include "app/CommitWaiter.h"

#include "app/CIsDoc.h"
#include "platform/Interaction.h"
#include "xbase/CommitSync.h"

// Registers a callback that holds doc by reference, so doc must outlive this object; the
// destructor clears the callback.
CommitWaiter::CommitWaiter(CIsDoc& doc) {
  xbase::SetSyncWaiter([&doc] {
    CIsDoc::BusyScope busy(doc, "Still saving results.  Please wait until they are saved.");
    platform::DispatchPendingMessages();
  });
}

CommitWaiter::~CommitWaiter() { xbase::SetSyncWaiter(nullptr); }
