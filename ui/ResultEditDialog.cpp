// The Add/Edit URL dialog.
#include "ui/ResultEditDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>

#include "platform/qt/DialogForm.h"
#include "results/ResultEditFields.h"
#include "ui/DialogColours.h"
#include "ui/HelpButton.h"

namespace ui {

namespace {

// A text control that shows a value exactly: never as rich text, never with mnemonics.
QLabel* ValueText(const char* id, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(platform::qt::ControlName(id));
  // Without this the label guesses the format, and a value that looks like HTML would be shown as
  // markup instead of its characters.
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// Works for a widget class whose constructor takes a text and a parent, such as the radio buttons
// and check boxes below. The parent owns the result.
template <typename Widget>
Widget* Control(const QString& text, const char* id, QWidget* parent) {
  auto* widget = new Widget(text, parent);
  widget->setObjectName(platform::qt::ControlName(id));
  return widget;
}

}  // namespace

// Builds the form only and puts no values into the controls. The controls are made first and
// placed afterwards: the Tab key follows the order of creation, so moving a control in the layouts
// leaves its Tab position alone, while moving its creation changes it.
ResultEditDialog::ResultEditDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromLatin1(results::kDialogEditResult));
  setWindowTitle(QStringLiteral("Add/Edit URL"));
  ApplyDialogColours(this);

  auto* subjectText = ValueText(results::kIdSubjectText, this);
  auto* searchText = ValueText(results::kIdSearchText, this);
  auto* titleEdit = new QLineEdit(this);
  titleEdit->setObjectName(platform::qt::ControlName(results::kIdTitleEdit));
  auto* urlEdit = new QLineEdit(this);
  urlEdit->setObjectName(platform::qt::ControlName(results::kIdUrlEdit));
  urlEdit->setMinimumWidth(360);
  auto* firstFound = ValueText(results::kIdFirstFoundText, this);
  auto* modifiedTime = ValueText(results::kIdModifiedText, this);
  auto* tagged = ValueText(results::kIdTaggedText, this);

  // The Alt letters N, M, O, R, T and V of the radio buttons and check boxes all differ; a shared
  // letter would only move the focus between its controls instead of choosing one.
  auto* statusNew = Control<QRadioButton>(QStringLiteral("&New"), results::kIdRadioNew, this);
  auto* statusModified = Control<QRadioButton>(QStringLiteral("&Modified"), results::kIdRadioModified, this);
  auto* statusOld = Control<QRadioButton>(QStringLiteral("&Old"), results::kIdRadioOld, this);
  auto* statusRejected = Control<QRadioButton>(QStringLiteral("&Rejected"), results::kIdRadioRejected, this);
  // One group, so checking one status clears the others; it may start with none checked.
  auto* statuses = new QButtonGroup(this);
  for (QRadioButton* radio : {statusNew, statusModified, statusOld, statusRejected})
    statuses->addButton(radio);

  auto* monitor = Control<QCheckBox>(QStringLiteral("Moni&tor"), results::kIdMonitorCheck, this);
  auto* viewed = Control<QCheckBox>(QStringLiteral("&Viewed"), results::kIdViewedCheck, this);

  QPushButton* ok = platform::qt::AddEndButton(this, QStringLiteral("OK"), platform::kAnswerOk);
  // Enter pressed in the title or URL box then counts as OK.
  ok->setDefault(true);
  QPushButton* cancel = platform::qt::AddEndButton(this, QStringLiteral("Cancel"), platform::kAnswerCancel);
  QPushButton* help = HelpButton(this, results::kIdEditResultHelp);

  auto* fields = new QGridLayout;
  int row = 0;
  // Captures row by reference, so each call fills the next grid row: Subject lands in row 0 and
  // URL in row 3. The order of the calls is the order on screen.
  auto addRow = [&](const char* label, QWidget* value) {
    fields->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
    fields->addWidget(value, row, 1);
    ++row;
  };
  addRow("Subject:", subjectText);
  addRow("Search:", searchText);
  addRow("Title:", titleEdit);
  addRow("URL:", urlEdit);
  // Extra width goes to the values, so a wider dialog shows more of a long title or URL while the
  // labels keep their size.
  fields->setColumnStretch(1, 1);

  auto* times = new QVBoxLayout;
  for (QLabel* time : {firstFound, modifiedTime, tagged}) times->addWidget(time);
  // The stretch keeps the three times together at the top, beside the taller column of four radio
  // buttons.
  times->addStretch();
  auto* radios = new QVBoxLayout;
  for (QRadioButton* radio : {statusNew, statusModified, statusOld, statusRejected}) radios->addWidget(radio);
  auto* checks = new QVBoxLayout;
  checks->addWidget(monitor);
  checks->addWidget(viewed);
  checks->addStretch();
  auto* flags = new QHBoxLayout;
  flags->addLayout(times, 1);
  flags->addSpacing(12);
  flags->addLayout(radios);
  flags->addSpacing(12);
  flags->addLayout(checks);

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  buttons->addStretch();

  auto* left = new QVBoxLayout;
  left->addLayout(fields);
  left->addSpacing(8);
  left->addLayout(flags);
  // Built on the dialog itself, this layout becomes its top one and takes ownership of the nested
  // layouts added to it.
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addSpacing(12);
  layout->addLayout(buttons);
}

// The dialog lives on the stack, so its controls are gone once this returns; what the user entered
// survives only in request.
int RunResultEditDialog(QWidget* parent, platform::DialogRequest& request) {
  ResultEditDialog dialog(parent);
  return platform::qt::RunForm(dialog, request);
}

}  // namespace ui
