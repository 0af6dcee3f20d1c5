// Groups of changes to the results table, and the bounded groups of a walk.
#include "results/ChangeGroup.h"

namespace results {

ChangeGroup::ChangeGroup(ResultsTable& table) : m_data(table.Data()) {
  if (!m_data) return;
  m_failure = m_data->BeginGroup();
  m_open = m_failure.ok();
}

ChangeGroup::~ChangeGroup() { (void)Commit(); }

bool ChangeGroup::Took(const xbase::Status& status) {
  if (!status.ok() && m_failure.ok()) m_failure = status;
  return status.ok();
}

bool ChangeGroup::Commit() {
  if (m_open) {
    m_open = false;
    // A failed group was rolled back already; its commit gives that failure, told once.
    (void)Took(m_data->CommitGroup());
  }
  return m_data && m_failure.ok();
}

BoundedGroup::BoundedGroup(ResultsTable& table, long maxChanges, std::chrono::milliseconds maxAge)
    : m_table(table), m_maxChanges(maxChanges), m_maxAge(maxAge) {}

bool BoundedGroup::Open() {
  if (Failed()) return false;
  if (!m_group) {
    // A hold would refuse the group's changes.
    if (m_hold) m_hold->Release();
    m_group.emplace(m_table);
    m_changes = 0;
    m_begun = std::chrono::steady_clock::now();
    if (m_group->Failed()) m_failure = m_group->Failure();
  }
  return !Failed();
}

bool BoundedGroup::Changed(const xbase::Status& status) {
  if (Failed()) return false;
  if (!status.ok()) {
    if (m_group) (void)m_group->Took(status);
    m_failure = status;
    (void)Pause();
    return false;
  }
  if (++m_changes >= m_maxChanges || std::chrono::steady_clock::now() - m_begun >= m_maxAge) return Pause();
  return true;
}

bool BoundedGroup::Pause() {
  if (m_group) {
    if (!m_group->Commit() && m_failure.ok()) m_failure = m_group->Failure();
    m_group.reset();
    if (m_hold) m_hold->Take();
  }
  return !Failed();
}

}  // namespace results
