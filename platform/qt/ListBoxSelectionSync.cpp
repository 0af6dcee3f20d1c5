// Two-way selection between a Qt item view and a list-box model.
#include "platform/qt/ListBoxSelectionSync.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include "platform/qt/ListBoxQtModel.h"

namespace platform::qt {

// Copies the selection between a Qt view and a list-box model in both directions. User changes are
// written to the list-box model at once, while program changes and row changes only queue one
// SyncNow for the event loop. m_applying marks a copy in progress, so the signals it causes are
// not taken for new changes and sent back. Changes that arrive while rows are being renumbered are
// not copied by row number but answered with a queued full update.
ListBoxSelectionSync::ListBoxSelectionSync(QAbstractItemView* view, ListBoxQtModel* model)
    : QObject(view), m_view(view), m_model(model) {
  connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &ListBoxSelectionSync::OnViewSelectionChanged);
  // The view's current row is the caret the logic's "selected line" questions prefer.
  connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (!m_model || m_model->InStructuralChange()) return;
            m_model->Model().SetCaretIndex(current.isValid() ? current.row() : -1);
          });
  connect(model, &ListBoxQtModel::SelectionFlagsChanged, this, [this] {
    if (!m_applying) ScheduleSync();
  });
  connect(model, &QAbstractItemModel::rowsInserted, this, &ListBoxSelectionSync::ScheduleSync);
  connect(model, &QAbstractItemModel::rowsRemoved, this, &ListBoxSelectionSync::ScheduleSync);
  connect(model, &QAbstractItemModel::modelReset, this, &ListBoxSelectionSync::ScheduleSync);
  SyncNow();
}

void ListBoxSelectionSync::ScheduleSync() {
  // The two flags do different work: m_posted keeps many calls down to one queued update, and
  // m_dirty lets that update do nothing if the selections were made equal in the meantime.
  m_dirty = true;
  if (m_posted) return;
  m_posted = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_posted = false;
        if (m_dirty) SyncNow();
      },
      Qt::QueuedConnection);
}

void ListBoxSelectionSync::SyncNow() {
  m_dirty = false;
  // By the time a queued update runs, the adapter may be deleted or the view may show another
  // model, whose indexes must not be mixed with this one's.
  if (!m_model || m_view->model() != m_model || !m_view->selectionModel()) return;
  ListBoxModel& lines = m_model->Model();
  if (lines.Mode() == ListBoxModel::SelectionMode::kNone) return;
  // Consecutive selected lines become one range, so "select all" is a single range.
  QItemSelection selection;
  std::vector<int> items = lines.GetSelItems();
  for (size_t i = 0; i < items.size();) {
    size_t j = i;
    while (j + 1 < items.size() && items[j + 1] == items[j] + 1) ++j;
    selection.select(m_model->index(items[i]), m_model->index(items[j]));
    i = j + 1;
  }
  m_applying = true;
  QItemSelectionModel* selectionModel = m_view->selectionModel();
  if (selectionModel->selection() != selection)
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
  // A single-selection view also needs its current row moved, or the keyboard would go on from the
  // old place. NoUpdate leaves the selection set above untouched.
  int current = lines.GetCurSel();
  if (lines.Mode() == ListBoxModel::SelectionMode::kSingle && current >= 0 &&
      selectionModel->currentIndex().row() != current)
    selectionModel->setCurrentIndex(m_model->index(current), QItemSelectionModel::NoUpdate);
  m_applying = false;
}

void ListBoxSelectionSync::OnViewSelectionChanged() {
  if (m_applying || !m_model) return;
  // Mid-change the view's rows and the list-box lines are numbered differently; the
  // change is followed by a full update from the list-box model.
  if (m_model->InStructuralChange()) {
    ScheduleSync();
    return;
  }
  ListBoxModel& lines = m_model->Model();
  QItemSelectionModel* selectionModel = m_view->selectionModel();
  m_applying = true;
  switch (lines.Mode()) {
    case ListBoxModel::SelectionMode::kSingle: {
      QModelIndexList rows = selectionModel->selectedRows();
      lines.SetCurSel(rows.isEmpty() ? -1 : rows.first().row());
      break;
    }
    case ListBoxModel::SelectionMode::kExtended: {
      const QItemSelection selection = selectionModel->selection();
      int rowCount = m_model->rowCount();
      // One range over all rows is written with a single call: for 500 rows, the range 0 to 499
      // becomes SetSel(true, -1) instead of 500 calls.
      if (selection.size() == 1 && selection.first().top() == 0 &&
          selection.first().bottom() == rowCount - 1) {
        lines.SetSel(true, -1);
        break;
      }
      // Only selected rows are written below, so lines the user has deselected must be cleared
      // first.
      lines.SetSel(false, -1);
      for (const QItemSelectionRange& range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row) lines.SetSel(true, row);
      break;
    }
    case ListBoxModel::SelectionMode::kNone:
      break;
  }
  m_applying = false;
  m_dirty = false;  // the list-box model now holds what the view shows
}

}  // namespace platform::qt
