// A commit's syncs on a thread of their own while the waiter runs.
#include "xbase/CommitSync.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace xbase {

namespace {
SyncWaiter g_waiter;
// How long the calling thread waits for the syncs between two calls of the waiter.
constexpr std::chrono::milliseconds kWaiterInterval{1};

// The tests' hold on commit syncs.
std::mutex g_holdMutex;
std::condition_variable g_holdReleased;
bool g_holding = false;
int g_held = 0;

void WaitWhileHeld() {
  std::unique_lock<std::mutex> lock(g_holdMutex);
  if (!g_holding) return;
  ++g_held;
  g_holdReleased.wait(lock, [] { return !g_holding; });
  --g_held;
}

}  // namespace

void SetSyncWaiter(SyncWaiter waiter) { g_waiter = std::move(waiter); }

void HoldCommitSyncs() {
  std::lock_guard<std::mutex> lock(g_holdMutex);
  g_holding = true;
}

void ReleaseCommitSyncs() {
  std::lock_guard<std::mutex> lock(g_holdMutex);
  g_holding = false;
  g_holdReleased.notify_all();
}

int CommitSyncsHeld() {
  std::lock_guard<std::mutex> lock(g_holdMutex);
  return g_held;
}

struct CommitSync::Job {
  PosixFile::DetachedSync table;
  PosixFile::DetachedSync index;
  bool withIndex = false;
  const Finish* finish = nullptr;
  std::thread worker;
  std::mutex mutex;
  std::condition_variable doneSignal;
  bool done = false;     // the worker has run the syncs
  bool settled = false;  // finish has run; result holds what it gave
  Status result;
};

CommitSync::~CommitSync() {
  // The table completes a waiting commit when it closes; no thread outlives the files.
  if (m_job && m_job->worker.joinable()) m_job->worker.join();
}

Status CommitSync::Run(PosixFile& table, PosixFile* index, const Finish& finish) {
  Settle();
  const SyncWaiter waiter = g_waiter;
  if (!waiter) {
    Status s = table.Sync();
    if (s.ok() && index) s = index->Sync();
    return finish(s);
  }
  Job job;
  job.table = table.PrepareSync();
  job.withIndex = index != nullptr;
  if (index) job.index = index->PrepareSync();
  job.finish = &finish;
  job.worker = std::thread([&job] {
    // Only the two descriptors: everything else stays with the calling thread.
    WaitWhileHeld();
    job.table.Run();
    if (job.withIndex && !job.table.Failed()) job.index.Run();
    std::lock_guard<std::mutex> lock(job.mutex);
    job.done = true;
    job.doneSignal.notify_one();
  });
  m_job = &job;
  while (!job.settled) {
    {
      std::unique_lock<std::mutex> lock(job.mutex);
      if (job.doneSignal.wait_for(lock, kWaiterInterval, [&job] { return job.done; })) break;
    }
    waiter();
  }
  if (!job.settled) Settle();
  return job.result;
}

void CommitSync::Settle() {
  Job* job = m_job;
  if (!job) return;
  m_job = nullptr;
  job->worker.join();
  Status synced = job->table.Result();
  if (synced.ok() && job->withIndex) synced = job->index.Result();
  job->result = (*job->finish)(synced);
  job->settled = true;
}

}  // namespace xbase
