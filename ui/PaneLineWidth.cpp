// Measuring a pane's widest line.
#include "ui/PaneLineWidth.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QListView>
#include <algorithm>
#include <queue>
#include <string>
#include <vector>

#include "platform/ListBoxModel.h"

namespace ui {

namespace {

// How many of the longest lines (by bytes) are measured in the font.
constexpr size_t kMeasured = 32;
// The quiet time after the last change before the lines are looked at again.
constexpr int kSettleMs = 150;

}  // namespace

PaneLineWidth::PaneLineWidth(QListView* view, const platform::ListBoxModel& lines)
    : QStyledItemDelegate(view), m_view(view), m_lines(lines) {
  m_due.setSingleShot(true);
  m_due.setInterval(kSettleMs);
  connect(&m_due, &QTimer::timeout, this, &PaneLineWidth::Measure);
  QAbstractItemModel* model = view->model();
  auto due = [this] { m_due.start(); };
  connect(model, &QAbstractItemModel::modelReset, this, due);
  connect(model, &QAbstractItemModel::rowsInserted, this, due);
  connect(model, &QAbstractItemModel::rowsRemoved, this, due);
  connect(model, &QAbstractItemModel::dataChanged, this, due);
}

QSize PaneLineWidth::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  size.setWidth(std::max(size.width(), m_widest));
  return size;
}

void PaneLineWidth::Measure() {
  m_due.stop();
  const int count = std::min(m_lines.GetCount(), kScannedLines);
  // The longest lines by bytes, kept in a small heap whose top is the shortest of them.
  using Candidate = std::pair<size_t, int>;
  std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> longest;
  m_lines.VisitTexts(0, count, [&](int i, std::string_view text) {
    const size_t length = text.size();
    if (longest.size() < kMeasured) {
      longest.emplace(length, i);
    } else if (length > longest.top().first) {
      longest.pop();
      longest.emplace(length, i);
    }
  });
  const QFontMetrics metrics(m_view->font());
  int widest = 0;
  for (; !longest.empty(); longest.pop())
    widest = std::max(
        widest, metrics.horizontalAdvance(QString::fromStdString(m_lines.GetText(longest.top().second))));
  // The item's own margins, as the style draws them.
  if (widest > 0)
    widest += 2 * m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 8;
  if (widest == m_widest) return;
  m_widest = widest;
  // The view lays its lines out again with the new width.
  emit sizeHintChanged(m_view->model()->index(0, 0));
}

}  // namespace ui
