// Groups of changes to the results table: what one step changes (one page's links, one
// command, one result's check) goes to the table as one change, all of it or none. A
// group holds the table's write lock from its beginning to its commit, so it is opened
// right before the changes and never across a wait (a fetch, a question to the user);
// a walk that changes many records commits every so often (BoundedGroup).
#pragma once

#include <chrono>
#include <optional>

#include "results/ResultsTable.h"

namespace results {

// One group for as long as the object lives: begun when the table is open, committed by
// Commit or at the latest as the object ends. Groups nest (an inner one joins the outer).
class ChangeGroup {
 public:
  explicit ChangeGroup(ResultsTable& table);
  ~ChangeGroup();
  ChangeGroup(const ChangeGroup&) = delete;
  ChangeGroup& operator=(const ChangeGroup&) = delete;

  // Notes the status of a change made in the group; false when it failed (the engine then
  // rolled the whole group back and told its error once).
  bool Took(const xbase::Status& status);
  // Commits the group: true when every change of it is in the table. False when the
  // table is not open, the group could not begin, a change failed or the commit did.
  bool Commit();
  // A change or the beginning failed: nothing of the group reaches the table.
  bool Failed() const { return !m_failure.ok(); }
  // What failed (ok while nothing did).
  const xbase::Status& Failure() const { return m_failure; }

 private:
  xbase::Table* m_data;
  bool m_open = false;
  xbase::Status m_failure;
};

// A walk's changes in groups of a bounded size and age: Open before each change, Changed
// after it, which commits once the group holds maxChanges changes or is maxAge old; Pause
// commits before the walk waits (lets window messages run). Commits as the object ends.
class BoundedGroup {
 public:
  static constexpr long kChanges = 2000;
  static constexpr std::chrono::milliseconds kAge{200};

  explicit BoundedGroup(ResultsTable& table, long maxChanges = kChanges,
                        std::chrono::milliseconds maxAge = kAge);
  ~BoundedGroup() { (void)Pause(); }
  BoundedGroup(const BoundedGroup&) = delete;
  BoundedGroup& operator=(const BoundedGroup&) = delete;

  // A group is open for the next change (begun when none is). False once the table failed.
  bool Open();
  // Counts a change made since Open, with its status; commits when the group reached its
  // bounds. False once the table failed: the walk stops.
  bool Changed(const xbase::Status& status = xbase::Status::Ok());
  // Commits the open group, if any; the next Open begins another. False once the table failed.
  bool Pause();
  // For a walk that holds the table for reading between its groups: the hold (which must
  // outlive this object) is let go as each group begins and taken again at its commit.
  void HoldBetween(ReadHold& hold) { m_hold = &hold; }
  bool Failed() const { return !m_failure.ok(); }
  const xbase::Status& Failure() const { return m_failure; }

 private:
  ResultsTable& m_table;
  long m_maxChanges;
  std::chrono::milliseconds m_maxAge;
  std::optional<ChangeGroup> m_group;
  ReadHold* m_hold = nullptr;
  long m_changes = 0;
  std::chrono::steady_clock::time_point m_begun;
  xbase::Status m_failure;
};

}  // namespace results
