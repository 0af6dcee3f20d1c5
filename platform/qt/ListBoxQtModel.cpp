// The Qt item model over a list-box model.
#include "platform/qt/ListBoxQtModel.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <algorithm>
#include <vector>

#include "platform/qt/ListBoxSelectionSync.h"

namespace platform {

namespace qt {

namespace {

// Presents the lines of a list-box model to Qt views by turning its change notifications into Qt's
// row and reset signals. The list-box model has already changed when it notifies, so the row count
// the views know is kept apart and catches up between the begin and end calls. During a bulk
// change, inserts and removals only mark the adapter dirty; flushes, timed by one shared clock and
// reached through a shared list of adapters, show the gathered lines in one reset. AttachListModel
// swaps a view's adapter, selection model and selection sync.
QElapsedTimer& Clock() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock;
}

// The adapters in a bulk change.
std::vector<ListBoxQtModel*>& BulkAdapters() {
  static std::vector<ListBoxQtModel*> adapters;
  return adapters;
}

// How long a bulk change may hide its lines from the views at most.
constexpr qint64 kBulkShowMs = 400;

}  // namespace

ListBoxQtModel::ListBoxQtModel(ListBoxModel& model, QObject* parent)
    : QAbstractListModel(parent), m_model(model), m_rows(model.GetCount()) {
  m_model.SetObserver(this);
}

ListBoxQtModel::~ListBoxQtModel() {
  // An adapter can die during its bulk change, so it must also leave the shared list, or
  // FlushAllBulk would call a deleted object.
  Detach();
  std::vector<ListBoxQtModel*>& adapters = BulkAdapters();
  adapters.erase(std::remove(adapters.begin(), adapters.end(), this), adapters.end());
}

void ListBoxQtModel::Detach() {
  // After a handover another adapter is the observer. The flag keeps the old adapter's destructor,
  // which calls this again, from removing that one.
  if (m_observing) m_model.SetObserver(nullptr);
  m_observing = false;
}

int ListBoxQtModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int ListBoxQtModel::LineOfRow(int row) const {
  switch (m_pending) {
    case Pending::kNone:
      return row;
    case Pending::kInsert:
      return row < m_pendingRow ? row : row + 1;
    case Pending::kRemove:
      return row < m_pendingRow ? row : row == m_pendingRow ? -1 : row - 1;
  }
  return row;
}

QVariant ListBoxQtModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.parent().isValid() || index.column() != 0 || index.row() >= m_rows) return {};
  if (role != Qt::DisplayRole) return {};
  int line = LineOfRow(index.row());
  if (line < 0) return {};
  std::string text = m_model.GetText(line);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Qt::ItemFlags ListBoxQtModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  if (m_model.Mode() != ListBoxModel::SelectionMode::kNone) result |= Qt::ItemIsSelectable;
  return result;
}

void ListBoxQtModel::OnReset() {
  // The reset below takes the full current count, so no gathered change is left to flush.
  m_bulkDirty = false;
  m_resetting = true;
  beginResetModel();
  m_rows = m_model.GetCount();
  endResetModel();
  m_resetting = false;
}

void ListBoxQtModel::OnInserted(int index) {
  if (m_bulk) {
    m_bulkDirty = true;
    return;
  }
  m_pending = Pending::kInsert;
  m_pendingRow = index;
  beginInsertRows(QModelIndex(), index, index);
  // From here rows and lines are numbered alike again, so the mapping must end before
  // endInsertRows makes the views ask for the new rows.
  m_pending = Pending::kNone;
  ++m_rows;
  endInsertRows();
}

void ListBoxQtModel::OnRemoved(int index) {
  if (m_bulk) {
    m_bulkDirty = true;
    return;
  }
  m_pending = Pending::kRemove;
  m_pendingRow = index;
  beginRemoveRows(QModelIndex(), index, index);
  m_pending = Pending::kNone;
  --m_rows;
  endRemoveRows();
}

void ListBoxQtModel::OnSelectionChanged() { emit SelectionFlagsChanged(); }

void ListBoxQtModel::OnBulkChange(bool begun) {
  std::vector<ListBoxQtModel*>& adapters = BulkAdapters();
  if (begun) {
    m_bulk = true;
    m_lastFlushMs = Clock().elapsed();
    adapters.push_back(this);
    return;
  }
  adapters.erase(std::remove(adapters.begin(), adapters.end(), this), adapters.end());
  FlushBulk(true);
  m_bulk = false;
}

void ListBoxQtModel::FlushBulk(bool force) {
  if (!m_bulkDirty) return;
  const int lines = m_model.GetCount();
  const qint64 now = Clock().elapsed();
  // With 1000 rows shown, an unforced flush waits for 2100 lines or for 400 ms since the last one;
  // the added 100 keeps a nearly empty pane from resetting at every few lines.
  if (!force && lines < 2 * m_rows + 100 && now - m_lastFlushMs < kBulkShowMs) return;
  m_lastFlushMs = now;
  m_bulkDirty = false;
  m_resetting = true;
  beginResetModel();
  m_rows = lines;
  endResetModel();
  m_resetting = false;
}

void ListBoxQtModel::FlushAllBulk() {
  // A copy: a flush lets the views react, and they may end a bulk change.
  const std::vector<ListBoxQtModel*> adapters = BulkAdapters();
  for (ListBoxQtModel* adapter : adapters) adapter->FlushBulk(false);
}

}  // namespace qt

qt::ListBoxQtModel* AttachListModel(QAbstractItemView* view, ListBoxModel& model) {
  // Fetched before setModel, which gives the view a new selection model and leaves the old one for
  // the caller to delete.
  QItemSelectionModel* oldSelection = view->selectionModel();
  auto* oldAdapter = qobject_cast<qt::ListBoxQtModel*>(view->model());
  for (auto* sync : view->findChildren<qt::ListBoxSelectionSync*>(Qt::FindDirectChildrenOnly)) delete sync;

  // The old adapter lets go of its model before the new one becomes the observer.
  if (oldAdapter) oldAdapter->Detach();
  auto* adapter = new qt::ListBoxQtModel(model, view);
  view->setModel(adapter);
  if (oldSelection && oldSelection != view->selectionModel()) delete oldSelection;
  if (oldAdapter && oldAdapter->parent() == view) delete oldAdapter;

  switch (model.Mode()) {
    case ListBoxModel::SelectionMode::kSingle:
      view->setSelectionMode(QAbstractItemView::SingleSelection);
      break;
    case ListBoxModel::SelectionMode::kExtended:
      view->setSelectionMode(QAbstractItemView::ExtendedSelection);
      break;
    case ListBoxModel::SelectionMode::kNone:
      view->setSelectionMode(QAbstractItemView::NoSelection);
      break;
  }
  // Made last, because its constructor connects to the view's current selection model and copies
  // the selection at once.
  new qt::ListBoxSelectionSync(view, adapter);
  return adapter;
}

}  // namespace platform
