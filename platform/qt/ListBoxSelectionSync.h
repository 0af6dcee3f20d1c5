// Keeps the selection of a Qt item view and the selection flags of the list-box model it
// shows the same: what the user selects in the view is written to the list-box model at
// once, and what the program selects in the list-box model reaches the view.
#pragma once

#include <QObject>
#include <QPointer>

class QAbstractItemView;

namespace platform::qt {

class ListBoxQtModel;

class ListBoxSelectionSync : public QObject {
  Q_OBJECT

 public:
  // Becomes a child of view; view must show model. Single-selection lists take the one
  // selected row of the view, extended lists the whole set; lists without selection
  // are left alone.
  ListBoxSelectionSync(QAbstractItemView* view, ListBoxQtModel* model);

  // Makes the view's selection the list-box model's now. Program changes otherwise
  // reach the view the next time events are processed, gathered into one update, so a
  // loop that selects many lines one by one costs one view update, not one per line.
  void SyncNow();

 private:
  void OnViewSelectionChanged();
  void ScheduleSync();

  QAbstractItemView* m_view;
  QPointer<ListBoxQtModel> m_model;
  bool m_applying = false;  // one side is being written from the other
  bool m_dirty = false;     // the list-box model changed since the view was last updated
  bool m_posted = false;    // an update is queued
};

}  // namespace platform::qt
