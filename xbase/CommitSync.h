// The syncs that make a group of changes stand, and the hook that lets a program's window
// go on answering while they run. Without a waiter the commit syncs on the calling thread.
// With one (SetSyncWaiter), the table's and the index's fdatasync run on a thread that
// touches nothing but their two descriptors, while the calling thread calls the waiter
// (which lets the window's messages run) until they are done; then the commit goes on as
// it would have.
//
// A message handled meanwhile may call the same table handle (reload a pane, change a
// result). Such a call first completes the waiting commit itself: it waits for the syncs,
// and the rest of the commit (the journal removed, or the group rolled back when a sync
// failed, and the lock let go) runs there; the call then goes on with the group standing,
// and the commit that waited returns the status that was recorded. The group is never
// joined by a change made while it waits. The waiter must not destroy the handle (Close
// is fine); another handle on the same table would wait for the lock the group holds.
#pragma once

#include <functional>

#include "xbase/PosixFile.h"
#include "xbase/Status.h"

namespace xbase {

using SyncWaiter = std::function<void()>;

// Called over and over while a commit's syncs run on their own thread (nullptr: commits
// sync on the calling thread).
void SetSyncWaiter(SyncWaiter waiter);

// For tests of what runs while a commit's syncs are under way: from HoldCommitSyncs on, a
// commit's sync thread waits before it syncs until ReleaseCommitSyncs; CommitSyncsHeld
// tells how many wait. The program never holds them.
void HoldCommitSyncs();
void ReleaseCommitSyncs();
int CommitSyncsHeld();

// The commit syncs of one table handle.
class CommitSync {
 public:
  using Finish = std::function<Status(Status synced)>;

  CommitSync() = default;
  ~CommitSync();
  CommitSync(const CommitSync&) = delete;
  CommitSync& operator=(const CommitSync&) = delete;

  // Syncs table, then index (when not null, and when the table's sync worked), hands the
  // outcome to finish (the rest of the commit) and gives back what finish gave, whether
  // finish ran here or in a Settle called meanwhile.
  Status Run(PosixFile& table, PosixFile* index, const Finish& finish);
  // Completes a commit whose syncs are under way (waits for them and runs its finish);
  // nothing when none is. Every call on the table handle settles before it acts.
  void Settle();
  // Whether a commit's syncs are under way.
  bool Waiting() const { return m_job != nullptr; }

 private:
  struct Job;
  Job* m_job = nullptr;
};

}  // namespace xbase
