// The search wizard's steps and the walk-through overview.
#include "ui/WizardDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "app/WizardDialogs.h"
#include "platform/qt/DialogForm.h"
#include "ui/DialogColours.h"
#include "ui/FormControls.h"
#include "ui/HelpButton.h"

namespace ui {

namespace {

using platform::qt::AddEndButton;

// Builds the three wizard steps and the walk-through overview, each as a stack dialog whose
// children are named for their control ids and which RunForm runs against the request. The steps
// use StepDialog, so one rule sets their enabled state both when the form is shown and on each
// later change; the overview has no such rule and uses a plain QDialog. A button made with
// AddEndButton ends the form with its id, and that id tells the caller where to go next. Text,
// ButtonRow and Edit hold what the forms share.
QLabel* Text(const char* text, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setWordWrap(true);
  return label;
}

QHBoxLayout* ButtonRow(const std::vector<QPushButton*>& buttons) {
  auto* row = new QHBoxLayout;
  // The leading stretch pushes the buttons to the right edge, in the order given.
  row->addStretch();
  for (QPushButton* button : buttons) row->addWidget(button);
  return row;
}

// Widgets side by side; a nullptr stands for the room left over, and in a row without one
// the last widget takes it.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  const bool stretches = std::find(widgets.begin(), widgets.end(), nullptr) != widgets.end();
  for (QWidget* widget : widgets) {
    if (!widget)
      row->addStretch();
    else
      row->addWidget(widget, !stretches && widget == *(widgets.end() - 1) ? 1 : 0);
  }
  return row;
}

// A labelled edit of id, the edit taking the room; it has the focus when the step opens.
QHBoxLayout* FieldRow(const char* label, const char* id, QWidget* parent) {
  auto* name = new QLabel(QString::fromUtf8(label), parent);
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(platform::qt::ControlName(id));
  edit->setMinimumWidth(300);
  edit->setFocus();
  name->setBuddy(edit);
  return Row({name, edit});
}

// A control's text and id.
struct Named {
  const char* text;
  const char* id;
};

// A check box with the choices it governs, radio buttons of which one is chosen at a
// time, indented under it.
QVBoxLayout* CheckGroup(Named box, std::initializer_list<Named> choices, QWidget* parent) {
  auto* group = new QVBoxLayout;
  group->addWidget(NamedControl<QCheckBox>(QString::fromUtf8(box.text), box.id, parent));
  auto* exclusive = new QButtonGroup(parent);
  auto* indented = new QVBoxLayout;
  indented->setContentsMargins(20, 0, 0, 0);
  for (const Named& choice : choices) {
    auto* radio = NamedControl<QRadioButton>(QString::fromUtf8(choice.text), choice.id, parent);
    exclusive->addButton(radio);
    indented->addWidget(radio);
  }
  group->addLayout(indented);
  return group;
}

// The buttons that end a step: Help, Stop, Finish and Next (the default) for a step that
// leads on; Help and Finish (the default) for the last.
enum class StepEnd { kLeadsOn, kLast };

// Makes dialog the step name with caption: its text (none: nullptr), its rows top to
// bottom, and its buttons on a row of their own at the right. The buttons come after the
// rows' controls in the tab order.
void BuildStep(QDialog& dialog, const char* name, const char* caption, const char* text,
               std::initializer_list<QLayout*> rows, StepEnd end) {
  dialog.setObjectName(QString::fromLatin1(name));
  dialog.setWindowTitle(QString::fromUtf8(caption));
  ApplyDialogColours(&dialog);
  auto* layout = new QVBoxLayout(&dialog);
  if (text) layout->addWidget(Text(text, &dialog));
  for (QLayout* row : rows) layout->addLayout(row);
  std::vector<QPushButton*> buttons{HelpButton(&dialog, kIdWizardHelp)};
  if (end == StepEnd::kLeadsOn)
    buttons.push_back(AddEndButton(&dialog, QStringLiteral("S&top"), kIdWizardStop));
  buttons.push_back(AddEndButton(&dialog, QStringLiteral("&Finish"), kIdWizardFinish));
  if (end == StepEnd::kLeadsOn)
    buttons.push_back(AddEndButton(&dialog, QStringLiteral("&Next >"), kIdWizardNext));
  buttons.back()->setDefault(true);
  layout->addLayout(ButtonRow(buttons));
}

QLabel* SubjectShown(QWidget* parent) {
  auto* subject = NamedControl<QLabel>(QStringLiteral("No Subject"), kIdWizardSubjectText, parent);
  subject->setTextFormat(Qt::PlainText);
  return subject;
}

QLabel* CentredText(const char* text, QWidget* parent) {
  QLabel* label = Text(text, parent);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

int RunWizardSubjectDialog(QWidget* parent, platform::DialogRequest& request) {
  QDialog dialog(parent);
  BuildStep(dialog, kDialogWizardSubject, "Enter Subject", kWizardSubjectText,
            {FieldRow("&Subject", kIdWizardTitleEdit, &dialog)}, StepEnd::kLeadsOn);
  return platform::qt::RunForm(dialog, request, platform::qt::StoreOn::kAnyEnd);
}

int RunWizardKeywordsDialog(QWidget* parent, platform::DialogRequest& request) {
  QDialog dialog(parent);
  BuildStep(dialog, kDialogWizardKeywords, "Enter Keywords", kWizardKeywordsText,
            {FieldRow("&Keywords", kIdWizardKeywordsEdit, &dialog),
             Row({Text("Note: Put the most important keywords first.", &dialog)}),
             Row({NamedControl<QCheckBox>(QStringLiteral("&AND Words Together"), kIdWizardAllWords, &dialog),
                  nullptr,
                  AddEndButton(&dialog, QStringLiteral("&Create More Searches - Different Keywords"),
                               kIdWizardCreateMore)}),
             Row({new QLabel(QStringLiteral("Your subject is:"), &dialog), SubjectShown(&dialog)})},
            StepEnd::kLeadsOn);
  return platform::qt::RunForm(dialog, request, platform::qt::StoreOn::kAnyEnd);
}

int RunWizardSearchNowDialog(QWidget* parent, platform::DialogRequest& request) {
  QDialog dialog(parent);
  BuildStep(
      dialog, kDialogWizardSearchNow, "Search Now", nullptr,
      {CheckGroup({"&Start Search Immediately", kIdWizardStartNow},
                  {{"&This Subject Only", kIdWizardThisSubject}, {"&All Subjects", kIdWizardAllSubjects}},
                  &dialog),
       Row({CentredText("Note: You must be connected to the Internet to search now.", &dialog)})},
      StepEnd::kLast);
  return platform::qt::RunForm(dialog, request, platform::qt::StoreOn::kAnyEnd);
}

int RunWalkMeDialog(QWidget* parent, platform::DialogRequest& request) {
  QDialog dialog(parent);
  dialog.setObjectName(QString::fromLatin1(kDialogWalkMe));
  dialog.setWindowTitle(QStringLiteral("Walk Me Through - Steps"));
  ApplyDialogColours(&dialog);
  auto* layout = new QVBoxLayout(&dialog);
  QLabel* intro = Text(kWalkMeText, &dialog);
  intro->setMinimumWidth(360);
  layout->addWidget(intro);
  // One wrapped label per step, in the table's order, so a step added to the table appears without
  // a change here.
  for (const char* step : kWalkMeSteps) layout->addWidget(Text(step, &dialog));
  QPushButton* ok = AddEndButton(&dialog, QStringLiteral("OK"), platform::kAnswerOk);
  ok->setDefault(true);
  layout->addLayout(ButtonRow({ok}));
  // The overview has no input to keep, so it needs no kAnyEnd.
  return platform::qt::RunForm(dialog, request);
}

}  // namespace ui
