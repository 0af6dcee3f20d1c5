// The list of a pane as the user sees it.
#include "ui/PaneListView.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>

PaneListView::PaneListView(QWidget* parent) : QListView(parent) {
  setUniformItemSizes(true);
  // A pane of a million lines is laid out a batch at a time between other events, so the
  // window keeps answering while it catches up.
  setLayoutMode(QListView::Batched);
  setBatchSize(20000);
  // Scrolling by pixels: by items, the view counts every line's place again at each
  // change of the scroll range.
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setTextElideMode(Qt::ElideNone);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::Box);
}

void PaneListView::WatchSelection() {
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (m_userInputDepth > 0) m_userChanged = true;
  });
}

template <typename Handle>
void PaneListView::AsUserInput(Handle handle) {
  ++m_userInputDepth;
  handle();
  --m_userInputDepth;
  if (m_userInputDepth == 0 && m_userChanged) {
    m_userChanged = false;
    emit UserSelectionChanged();
  }
}

void PaneListView::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (!index.isValid()) {
    // The empty room below the last line selects nothing and clears nothing: a pane
    // keeps its selection until a line is chosen.
    setFocus(Qt::MouseFocusReason);
    m_pressIgnored = true;
    event->accept();
    return;
  }
  m_pressIgnored = false;
  if (event->button() == Qt::RightButton) {
    // Select the line exactly as a left click there would, then ask for the edit.
    QMouseEvent left(QEvent::MouseButtonPress, event->position(), event->scenePosition(),
                     event->globalPosition(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    AsUserInput([&] { QListView::mousePressEvent(&left); });
    QMouseEvent release(QEvent::MouseButtonRelease, event->position(), event->scenePosition(),
                        event->globalPosition(), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    AsUserInput([&] { QListView::mouseReleaseEvent(&release); });
    event->accept();
    emit EditRequested(index.row());
    return;
  }
  AsUserInput([&] { QListView::mousePressEvent(event); });
}

void PaneListView::mouseMoveEvent(QMouseEvent* event) {
  if (m_pressIgnored && event->buttons() != Qt::NoButton) {
    event->accept();
    return;
  }
  AsUserInput([&] { QListView::mouseMoveEvent(event); });
}

void PaneListView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton || m_pressIgnored) {
    m_pressIgnored = false;
    event->accept();
    return;
  }
  AsUserInput([&] { QListView::mouseReleaseEvent(event); });
}

void PaneListView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->accept();
    return;
  }
  AsUserInput([&] { QListView::mouseDoubleClickEvent(event); });
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid()) emit OpenRequested(index.row());
}

void PaneListView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    if (currentIndex().isValid()) emit OpenRequested(currentIndex().row());
    return;
  }
  AsUserInput([&] { QListView::keyPressEvent(event); });
}

QItemSelectionModel::SelectionFlags PaneListView::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const {
  QItemSelectionModel::SelectionFlags flags = QListView::selectionCommand(index, event);
  if (selectionMode() == QAbstractItemView::SingleSelection && (flags & QItemSelectionModel::Deselect) &&
      index.isValid())
    flags = QItemSelectionModel::ClearAndSelect;
  return flags;
}
