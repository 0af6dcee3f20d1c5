// The Database Status dialog.
#include "ui/DatabaseStatusDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/DialogForm.h"
#include "results/DatabaseCounts.h"
#include "ui/DialogColours.h"

namespace ui {

namespace {

// Builds a read-only form from a table of label and id pairs: the constructor walks the table and
// makes one grid row for each pair. It leaves the count texts empty and only names them for their
// ids. The values come with the request, which the run function hands to platform::qt::RunForm
// together with the finished form.
struct CountRow {
  const char* label;
  const char* id;
};

// The order here is the order on screen, from top to bottom; a further count needs only another
// entry, since the rows are numbered by the loop.
constexpr CountRow kCountRows[] = {
    {"Total Records", results::kIdTotalRecords}, {"New", results::kIdCountNew},
    {"Modified", results::kIdCountModified},     {"Old", results::kIdCountOld},
    {"Rejects", results::kIdCountRejects},       {"Valid", results::kIdCountValid},
    {"Monitored", results::kIdCountMonitored},   {"Non-Monitored", results::kIdCountNonMonitored},
    {"Viewed", results::kIdCountViewed},         {"Non-Viewed", results::kIdCountNonViewed},
};

}  // namespace

DatabaseStatusDialog::DatabaseStatusDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromLatin1(results::kDialogDatabaseStatus));
  setWindowTitle(QStringLiteral("Database Status"));
  ApplyDialogColours(this);

  auto* counts = new QGridLayout;
  counts->setHorizontalSpacing(16);
  int row = 0;
  for (const CountRow& c : kCountRows) {
    auto* label = new QLabel(QString::fromLatin1(c.label), this);
    label->setTextFormat(Qt::PlainText);
    auto* count = new QLabel(this);
    count->setObjectName(platform::qt::ControlName(c.id));
    // Without this a QLabel guesses the format and would draw text that looks like markup as rich
    // text.
    count->setTextFormat(Qt::PlainText);
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for eleven digits in the label's own font, so a ten-digit count such as 4294967295 fits
    // and short counts do not narrow the column.
    count->setMinimumWidth(count->fontMetrics().horizontalAdvance(QStringLiteral("00000000000")));
    counts->addWidget(label, row, 0);
    counts->addWidget(count, row, 1);
    ++row;
  }

  QPushButton* close = platform::qt::AddEndButton(this, QStringLiteral("Close"), platform::kAnswerOk);
  close->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(counts);
  layout->addSpacing(8);
  layout->addLayout(buttons);
}

int RunDatabaseStatusDialog(QWidget* parent, platform::DialogRequest& request) {
  DatabaseStatusDialog dialog(parent);
  return platform::qt::RunForm(dialog, request);
}

}  // namespace ui
