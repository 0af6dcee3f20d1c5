// The Qt item model over a list-box model, so a Qt list view shows the lines of a pane,
// and AttachListModel, which connects a view to a list-box model with its selection.
#pragma once

#include <QAbstractListModel>
#include <QElapsedTimer>

#include "platform/ListBoxModel.h"

class QAbstractItemView;

namespace platform {

namespace qt {

// One column, one row per line, the line's text as the display role (UTF-8). The adapter
// becomes the list-box model's observer for its lifetime, turns its changes into Qt's
// row signals, and the list-box model must outlive it. Not editable.
class ListBoxQtModel : public QAbstractListModel, private ListBoxObserver {
  Q_OBJECT

 public:
  explicit ListBoxQtModel(ListBoxModel& model, QObject* parent = nullptr);
  ~ListBoxQtModel() override;

  ListBoxModel& Model() const { return m_model; }

  // Stops observing the list-box model (for handing it to another adapter); the adapter
  // then shows no further change.
  void Detach();

  // True while the row signals of one change are being sent: the list-box model has
  // already changed, the views have not yet caught up.
  bool InStructuralChange() const { return m_pending != Pending::kNone || m_resetting; }

  // Shows the changes a bulk change gathered so far, in one reset of the views, when they
  // are due: when the lines have doubled since they were last shown, or some time has
  // passed (so a growing pane costs its views a number of layouts that grows with the
  // logarithm of its size). force: whenever there are any.
  void FlushBulk(bool force);
  // FlushBulk(false) for every adapter in a bulk change; the event dispatch calls it
  // before it lets the views run.
  static void FlushAllBulk();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // Some selection flag of the list-box model changed.
  void SelectionFlagsChanged();

 private:
  void OnReset() override;
  void OnInserted(int index) override;
  void OnRemoved(int index) override;
  void OnSelectionChanged() override;
  void OnBulkChange(bool begun) override;

  // The list-box line that a row of the view's current numbering shows (-1: gone).
  int LineOfRow(int row) const;

  enum class Pending { kNone, kInsert, kRemove };
  ListBoxModel& m_model;
  int m_rows = 0;  // the row count the views know; differs from the lines only mid-change
  Pending m_pending = Pending::kNone;
  int m_pendingRow = 0;
  bool m_resetting = false;
  bool m_observing = true;
  // A bulk change: the line changes are gathered (m_rows stays what the views know, and row
  // i shows the line now at i) and shown by FlushBulk.
  bool m_bulk = false;
  bool m_bulkDirty = false;
  qint64 m_lastFlushMs = 0;
};

}  // namespace qt

// Shows model in view: sets a new ListBoxQtModel (a child of view) as the view's model,
// deleting an adapter and selection model an earlier call left there, sets the view's
// selection mode from the model's, and keeps the two selections the same
// (ListBoxSelectionSync). model must outlive view. Returns the adapter.
qt::ListBoxQtModel* AttachListModel(QAbstractItemView* view, ListBoxModel& model);

}  // namespace platform
