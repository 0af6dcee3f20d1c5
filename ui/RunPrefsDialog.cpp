// The run-preference dialogs.
#include "ui/RunPrefsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/DialogColours.h"
#include "ui/FormControls.h"
#include "ui/HelpButton.h"
#include "unattended/RunPrefsDialog.h"

namespace ui {

namespace {

// Builds the two run-preference forms from one constructor, whose flag decides which rows,
// captions and names are used. A running row counter places the controls on a shared grid: the
// rows common to both forms start at row 0 in the attended form and at row 4 in the unattended
// one, after its pre-run part. The common controls keep the same ids in both forms. The two
// functions at the end each pick a form, run it on the caller's request and return the answer.
QLineEdit* Edit(const char* id, int maxLength, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(platform::qt::ControlName(id));
  edit->setMaxLength(maxLength);
  edit->setMinimumWidth(260);
  return edit;
}

QLabel* Heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Starts from the label's own font, so the heading keeps its family and size and only the weight
  // changes.
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

}  // namespace

RunPrefsDialog::RunPrefsDialog(bool unattended, QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromLatin1(unattended ? kDialogUnattendedPrefs : kDialogAttendedPrefs));
  setWindowTitle(unattended ? QStringLiteral("Unattended Preferences (when using /U option)")
                            : QStringLiteral("Attended Preferences"));
  ApplyDialogColours(this);
  const int textLimit = static_cast<int>(kRunPrefsTextLimit);

  auto* grid = new QGridLayout;
  int row = 0;
  if (unattended) {
    grid->addWidget(Heading(QStringLiteral("Before search begins:"), this), row++, 0, 1, 3);
    // A plain row keeps the next control on the same line, and row++ on the last one moves down.
    // Here the check box, edit and button go to columns 0, 1 and 2 of row 1, and Delay starts at
    // row 2.
    grid->addWidget(NamedControl<QCheckBox>(QStringLiteral("&Run Program"), "1006", this), row, 0);
    grid->addWidget(Edit("1007", textLimit, this), row, 1);
    grid->addWidget(NamedControl<QPushButton>(QStringLiteral("Browse-&1"), kIdBrowsePreRun, this), row++, 2);
    grid->addWidget(NamedControl<QCheckBox>(QStringLiteral("&Delay"), "1009", this), row, 0);
    auto* delay = new QHBoxLayout;
    QLineEdit* delayEdit = Edit("1011", static_cast<int>(kDelayEditLimit), this);
    delayEdit->setMinimumWidth(0);
    // Wide enough for five digits in the edit's own font plus 12 pixels, so it follows the font
    // size. This replaces the wide minimum that Edit sets; how much can be typed is limited
    // separately by kDelayEditLimit.
    delayEdit->setFixedWidth(delayEdit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    delay->addWidget(delayEdit);
    auto* seconds = new QLabel(QStringLiteral("&seconds."), this);
    // A label's Alt letter works only through its buddy: Alt+S puts the focus in the delay box.
    seconds->setBuddy(delayEdit);
    delay->addWidget(seconds);
    delay->addStretch();
    grid->addLayout(delay, row++, 1);
    grid->addWidget(Heading(QStringLiteral("After search is complete:"), this), row++, 0, 1, 3);
  }

  auto* nothing = NamedControl<QRadioButton>(QStringLiteral("Write out &nothing"), "1012", this);
  auto* html = NamedControl<QRadioButton>(QStringLiteral("Wr&ite out HTML to"), "1001", this);
  auto* dated = NamedControl<QRadioButton>(
      QStringLiteral("&Write out <date>.HTM file   Example: 072595.HTM for July 25, 1995"), "1000", this);
  auto* urls = NamedControl<QRadioButton>(QStringLiteral("Write o&ut URLs to"), "1005", this);
  // Ties the four output choices together so that one at most is checked. It is not a widget and
  // takes no place in the grid.
  auto* kinds = new QButtonGroup(this);
  for (QRadioButton* radio : {nothing, html, dated, urls}) kinds->addButton(radio);

  grid->addWidget(nothing, row++, 0, 1, 3);
  grid->addWidget(html, row, 0);
  grid->addWidget(Edit("1021", textLimit, this), row, 1);
  // The number in the caption counts the Browse buttons from the top: the pre-run program takes 1
  // in the unattended form, so this one is 2 there and 1 in the attended form. The id doesn't
  // change with the caption.
  grid->addWidget(
      NamedControl<QPushButton>(unattended ? QStringLiteral("Browse-&2") : QStringLiteral("Browse-&1"),
                                kIdBrowseHtml, this),
      row++, 2);
  grid->addWidget(dated, row++, 0, 1, 3);
  grid->addWidget(urls, row, 0);
  grid->addWidget(Edit("1020", textLimit, this), row, 1);
  grid->addWidget(
      NamedControl<QPushButton>(unattended ? QStringLiteral("&Browse-&3") : QStringLiteral("Browse-&2"),
                                kIdBrowseUrls, this),
      row++, 2);
  grid->addWidget(NamedControl<QCheckBox>(QStringLiteral("Run &Program"), "1002", this), row, 0);
  grid->addWidget(Edit("1003", textLimit, this), row, 1);
  grid->addWidget(
      NamedControl<QPushButton>(unattended ? QStringLiteral("Browse-&4") : QStringLiteral("Browse-&3"),
                                kIdBrowsePostRun, this),
      row++, 2);
  // The attended form alone has this box, in row 5 below the shared rows 0 to 4.
  if (!unattended)
    grid->addWidget(NamedControl<QCheckBox>(QStringLiteral("Notify when &complete"), "1035", this), row++, 0,
                    1, 3);
  grid->setColumnStretch(1, 1);

  QPushButton* ok = platform::qt::AddEndButton(this, QStringLiteral("OK"), platform::kAnswerOk);
  ok->setDefault(true);
  QPushButton* cancel = platform::qt::AddEndButton(this, QStringLiteral("Cancel"), platform::kAnswerCancel);
  QPushButton* help = HelpButton(this, 1023);
  // Must be made before the loop below, which only reaches buttons that already exist; one added
  // later would keep its auto-default state.
  auto* format = NamedControl<QPushButton>(QStringLiteral("HTML &Format"), kIdHtmlFormat, this);
  // Enter in an edit means OK, never a Browse button.
  for (QPushButton* button : findChildren<QPushButton*>())
    if (button != ok) button->setAutoDefault(false);

  auto* buttons = new QVBoxLayout;
  for (QPushButton* button : {ok, cancel, help, format}) buttons->addWidget(button);
  buttons->addStretch();

  // The grid has the only stretch factor, so widening the dialog widens the edits and not the
  // button column.
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(grid, 1);
  layout->addSpacing(12);
  layout->addLayout(buttons);
}

// The flag passed to the constructor is the only difference between this function and the next, so
// both forms are stored and answered alike.
int RunAttendedPrefsDialog(QWidget* parent, platform::DialogRequest& request) {
  RunPrefsDialog dialog(false, parent);
  return platform::qt::RunForm(dialog, request);
}

int RunUnattendedPrefsDialog(QWidget* parent, platform::DialogRequest& request) {
  RunPrefsDialog dialog(true, parent);
  return platform::qt::RunForm(dialog, request);
}

}  // namespace ui
