// The list of a pane as the user sees it. Beyond a plain list view it tells apart the
// selection changes the user makes (clicks, keys) from those the program makes, since
// only the user's own changes fill the next pane, and it turns a right click, a double
// click and Enter into requests of the pane.
#pragma once

#include <QListView>

class PaneListView : public QListView {
  Q_OBJECT

 public:
  explicit PaneListView(QWidget* parent = nullptr);

  // Call after the model (and so the selection model) is set: watches its selection.
  void WatchSelection();

 signals:
  // The user changed the selection; sent once per click or key, after the change.
  void UserSelectionChanged();
  // A right click on a line, after the line was selected as a left click selects it.
  void EditRequested(int row);
  // A double click on a line, or Enter on the caret line.
  void OpenRequested(int row);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // A single-selection list keeps its one line selected: a Ctrl+click (or Ctrl+Space) on
  // it selects it again instead of clearing it.
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event = nullptr) const override;

 private:
  // Runs one user event; reports a selection change it caused once it is over.
  template <typename Handle>
  void AsUserInput(Handle handle);

  int m_userInputDepth = 0;
  bool m_userChanged = false;
  bool m_pressIgnored = false;  // the button went down below the last line
};
