// One pane of the main window.
#include "ui/CIsView.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>

#include "app/CIsDoc.h"
#include "app/CommandIds.h"
#include "app/OutputCommands.h"
#include "app/ResultsPane.h"
#include "app/SearchCommands.h"
#include "app/SubjectCommands.h"
#include "app/SubjectPanes.h"
#include "platform/Interaction.h"
#include "platform/qt/ListBoxQtModel.h"
#include "project/CSearch.h"
#include "ui/PaneLineWidth.h"
#include "ui/PaneListView.h"

CIsView::CIsView(CIsDoc& doc, PaneKind kind, QWidget* parent) : QWidget(parent), m_doc(doc), m_kind(kind) {
  const QString name = QString::fromStdString(ThePane().Name());
  setObjectName(name);
  setMinimumSize(60, kCaptionHeight + 40);

  m_list = new PaneListView(this);
  m_list->setObjectName(QStringLiteral("id100"));
  platform::qt::ListBoxQtModel* adapter = platform::AttachListModel(m_list, ThePane().List());
  m_list->setSelectionMode(kind == PaneKind::kSubjects ? QAbstractItemView::SingleSelection
                                                       : QAbstractItemView::ExtendedSelection);
  m_list->setHorizontalScrollBarPolicy(kind == PaneKind::kSubjects ? Qt::ScrollBarAlwaysOff
                                                                   : Qt::ScrollBarAsNeeded);
  m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_list->WatchSelection();
  m_list->installEventFilter(this);
  m_list->viewport()->installEventFilter(this);
  // Lines wider than the pane can be scrolled to (the Subjects pane has no such bar).
  if (kind != PaneKind::kSubjects) m_list->setItemDelegate(new ui::PaneLineWidth(m_list, ThePane().List()));

  connect(m_list, &PaneListView::UserSelectionChanged, this, &CIsView::OnUserSelectionChanged);
  connect(m_list, &PaneListView::EditRequested, this, &CIsView::EditLineRequested);
  connect(m_list, &PaneListView::OpenRequested, this, &CIsView::OpenLineRequested);
  auto selectionState = [this] { emit SelectionStateChanged(m_kind); };
  connect(adapter, &platform::qt::ListBoxQtModel::SelectionFlagsChanged, this, selectionState);
  connect(adapter, &QAbstractItemModel::rowsRemoved, this, selectionState);
  connect(adapter, &QAbstractItemModel::modelReset, this, selectionState);
}

CIsView::~CIsView() = default;

Pane& CIsView::ThePane() const { return m_doc.PaneOf(m_kind); }

void CIsView::SetActive(bool active) {
  m_active = active;
  update(0, 0, width(), kCaptionHeight);
}

QColor CIsView::CaptionColour() const { return m_active ? QColor(0, 0, 255) : QColor(0, 0, 0); }

void CIsView::FocusList() { m_list->setFocus(Qt::OtherFocusReason); }

void CIsView::EditLineRequested(int /*row*/) { emit CommandRequested(cmd::kEdit); }

void CIsView::OpenLineRequested(int row) {
  // The Searches pane shows the search's kept result page, the Results pane the result's
  // address; the Subjects pane opens nothing.
  if (m_kind == PaneKind::kResults) {
    OpenResultLine(m_doc, row);
    return;
  }
  if (m_kind != PaneKind::kSearches) return;
  CSubject* subject = SelectedSubject(m_doc);
  if (!subject) return;
  if (CSearch* search = SelectedSearch(m_doc, *subject)) ViewKeptSource(m_doc, *search);
}

void CIsView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect strip(0, 0, width(), kCaptionHeight);
  painter.fillRect(strip, palette().window());
  painter.setPen(QPen(CaptionColour(), 1));
  painter.drawRect(strip.adjusted(0, 0, -1, -1));
  painter.drawText(strip, Qt::AlignCenter, QString::fromStdString(ThePane().Name()));
}

void CIsView::resizeEvent(QResizeEvent* event) {
  // The list covers the pane below the caption strip, one pixel wider than the pane so
  // its right border stays out of sight.
  const QSize size = event->size();
  m_list->setGeometry(0, kCaptionHeight, size.width() + 1, size.height() - kCaptionHeight + 1);
  QWidget::resizeEvent(event);
}

void CIsView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && event->position().y() < kCaptionHeight) {
    emit CaptionClicked(m_kind);
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

bool CIsView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_list->viewport() && event->type() == QEvent::ToolTip) {
    ShowLineToolTip(static_cast<QHelpEvent*>(event));
    return true;
  }
  if (watched == m_list && event->type() == QEvent::FocusIn) emit ListFocused(m_kind);
  if (watched == m_list && event->type() == QEvent::KeyPress) {
    // Ctrl with a letter, Delete and Insert are the window's command keys. One reaches
    // the list only while its command is disabled (or there is none), and then it does
    // nothing: the list's own meanings (Ctrl+A selects all, Ctrl+C copies the caret
    // line) do not apply.
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool commandLetter =
        (key->modifiers() & Qt::ControlModifier) && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z;
    // Alt+Backspace is the window's too (undo, which does nothing).
    const bool altBackspace = (key->modifiers() & Qt::AltModifier) && key->key() == Qt::Key_Backspace;
    if (commandLetter || altBackspace || key->key() == Qt::Key_Delete || key->key() == Qt::Key_Insert)
      return true;
  }
  return QWidget::eventFilter(watched, event);
}

void CIsView::ShowLineToolTip(QHelpEvent* event) {
  const QModelIndex index = m_list->indexAt(event->pos());
  if (!index.isValid()) {
    QToolTip::hideText();
    return;
  }
  const int row = index.row();
  // The whole line, and in the Results pane both the title and the address.
  QString tip = QString::fromStdString(ThePane().List().GetText(row));
  if (m_kind == PaneKind::kResults && row < ThePane().OtherText().GetCount()) {
    const QString other = QString::fromStdString(ThePane().OtherText().GetText(row));
    const bool showUrls = m_doc.m_bShowUrls;
    const QString& title = showUrls ? other : tip;
    const QString& address = showUrls ? tip : other;
    tip = title + QLatin1Char('\n') + address;
  }
  // Shown as plain text: a title may hold what looks like markup.
  const QString shown = QStringLiteral("<p style='white-space:pre'>") +
                        tip.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                        QStringLiteral("</p>");
  QToolTip::showText(event->globalPos(), shown, m_list->viewport(), m_list->visualRect(index));
}

void CIsView::OnUserSelectionChanged() {
  switch (m_kind) {
    case PaneKind::kSubjects:
      SubjectSelected(m_doc);
      break;
    case PaneKind::kSearches:
      RefreshResults(m_doc);
      break;
    case PaneKind::kResults: {
      // The other one of title and address of the line under the caret.
      const int caret = m_list->currentIndex().row();
      if (caret >= 0)
        platform::SetStatusPaneText(platform::StatusPane::kMessage, ThePane().OtherText().GetText(caret));
      break;
    }
  }
}
