// One pane of the main window: a caption strip with the pane's name (blue while the
// pane is active) above the list that shows the pane's lines, and what the pane does
// when the user selects, clicks or opens a line.
#pragma once

#include <QWidget>

#include "app/Pane.h"

class CIsDoc;
class PaneListView;
class QHelpEvent;

class CIsView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCaptionHeight = 20;

  // A view of doc's pane of that kind; doc must outlive the view.
  CIsView(CIsDoc& doc, PaneKind kind, QWidget* parent = nullptr);
  ~CIsView() override;

  PaneKind Kind() const { return m_kind; }
  Pane& ThePane() const;
  PaneListView* List() const { return m_list; }

  // The caption is drawn blue (0, 0, 255) while active, black otherwise.
  void SetActive(bool active);
  bool IsActive() const { return m_active; }
  QColor CaptionColour() const;

  void FocusList();

  // What a right click on a line asks for after selecting it: the Edit command.
  void EditLineRequested(int row);
  // What a double click or Enter on a line asks for: in the Searches pane, the search's
  // kept page; in the Results pane, the result's address in the browser; nothing in the
  // Subjects pane.
  void OpenLineRequested(int row);

 signals:
  // A left click on the caption strip.
  void CaptionClicked(PaneKind kind);
  // The pane's list got the keyboard focus.
  void ListFocused(PaneKind kind);
  // The pane asks for a command to run as its menu item would (the frame runs it when
  // it is enabled).
  void CommandRequested(int id);
  // Which lines are selected may have changed (the user's or the program's doing, or
  // lines went away): the enable rules that read the selection are due again.
  void SelectionStateChanged(PaneKind kind);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnUserSelectionChanged();
  // A line's tool tip: its whole text; in the Results pane its title and its address.
  void ShowLineToolTip(QHelpEvent* event);

  CIsDoc& m_doc;
  PaneKind m_kind;
  PaneListView* m_list = nullptr;
  bool m_active = false;
};
