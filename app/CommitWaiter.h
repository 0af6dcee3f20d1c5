// While the window runs, a commit of the results table syncs its files on a thread of its
// own and the window's messages run meanwhile (xbase/CommitSync.h), the document held busy
// as a walk holds it, so that nothing closes the table under the commit. Batch runs have
// no waiter and sync as they go.
#pragma once

class CIsDoc;

class CommitWaiter {
 public:
  explicit CommitWaiter(CIsDoc& doc);
  ~CommitWaiter();  // commits sync on the calling thread again
  CommitWaiter(const CommitWaiter&) = delete;
  CommitWaiter& operator=(const CommitWaiter&) = delete;
};
