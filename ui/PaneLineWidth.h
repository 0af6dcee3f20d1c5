// The width a pane's list scrolls over: as wide as its widest line, so a horizontal scroll
// bar shows whenever a line is wider than the pane, although the list lays its lines out
// as if all were as wide as the first (uniform line sizes keep large panes fast).
#pragma once

#include <QStyledItemDelegate>
#include <QTimer>

class QListView;

namespace platform {
class ListBoxModel;
}

namespace ui {

// The delegate of a pane's list: every line's size hint is at least as wide as the widest
// line found. After the lines change (and have stopped changing for a moment) it looks
// for the widest line again: the longest lines by bytes are measured in the list's font.
// At most kScannedLines lines are looked at, from the top.
class PaneLineWidth : public QStyledItemDelegate {
 public:
  static constexpr int kScannedLines = 200000;

  // Watches view, whose model shows lines (both must outlive this delegate, which view
  // owns once set as its delegate).
  PaneLineWidth(QListView* view, const platform::ListBoxModel& lines);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The width of the widest line found, in pixels with the item's margins.
  int Widest() const { return m_widest; }
  // Looks for the widest line now.
  void Measure();

 private:
  QListView* m_view;
  const platform::ListBoxModel& m_lines;
  QTimer m_due;
  int m_widest = 0;
};

}  // namespace ui
