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
#include <functional>
#include <vector>

#include "app/WizardDialogs.h"
#include "platform/qt/DialogForm.h"
#include "ui/DialogColours.h"
#include "ui/HelpButton.h"

namespace ui {

namespace {

using platform::qt::AddEndButton;
using platform::qt::ControlName;

QLabel* Text(const char* text, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setWordWrap(true);
  return label;
}

// A step: its form, and the enable rule it applies whenever the values it reads change
// and once the values are in (they are loaded without signals).
class StepDialog : public QDialog {
 public:
  StepDialog(const char* name, QWidget* parent) : QDialog(parent) {
    setObjectName(QString::fromLatin1(name));
    ApplyDialogColours(this);
  }
  std::function<void()> applyRules = [] {};

 protected:
  void showEvent(QShowEvent* event) override {
    applyRules();
    QDialog::showEvent(event);
  }
};

QHBoxLayout* ButtonRow(const std::vector<QPushButton*>& buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QPushButton* button : buttons) row->addWidget(button);
  return row;
}

QLineEdit* Edit(const char* id, QLabel* label, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(ControlName(id));
  label->setBuddy(edit);
  edit->setFocus();
  return edit;
}

// The buttons of a step that leads on: Help, Stop, Finish and Next (the default).
struct StepButtons {
  QPushButton* help;
  QPushButton* stop;
  QPushButton* finish;
  QPushButton* next;
  QHBoxLayout* Row() const { return ButtonRow({help, stop, finish, next}); }
};

StepButtons AddStepButtons(QDialog* dialog) {
  StepButtons buttons{HelpButton(dialog, kIdWizardHelp),
                      AddEndButton(dialog, QStringLiteral("S&top"), kIdWizardStop),
                      AddEndButton(dialog, QStringLiteral("&Finish"), kIdWizardFinish),
                      AddEndButton(dialog, QStringLiteral("&Next >"), kIdWizardNext)};
  buttons.next->setDefault(true);
  return buttons;
}

// A labelled edit on a row of its own, the edit taking the room.
QHBoxLayout* FieldRow(QLabel* label, QLineEdit* edit) {
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(edit, 1);
  return row;
}

}  // namespace

int RunWizardSubjectDialog(QWidget* parent, platform::DialogRequest& request) {
  StepDialog dialog(kDialogWizardSubject, parent);
  dialog.setWindowTitle(QStringLiteral("Enter Subject"));
  auto* label = new QLabel(QStringLiteral("&Subject"), &dialog);
  QLineEdit* title = Edit(kIdWizardTitleEdit, label, &dialog);
  title->setMinimumWidth(300);
  const StepButtons buttons = AddStepButtons(&dialog);

  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(Text(kWizardSubjectText, &dialog));
  layout->addLayout(FieldRow(label, title));
  layout->addLayout(buttons.Row());

  dialog.applyRules = [=] {
    const bool on = SubjectStepCanGoOn(title->text().toStdString());
    buttons.finish->setEnabled(on);
    buttons.next->setEnabled(on);
  };
  QObject::connect(title, &QLineEdit::textChanged, &dialog, [&dialog] { dialog.applyRules(); });
  return platform::qt::RunForm(dialog, request, platform::qt::StoreOn::kAnyEnd);
}

int RunWizardKeywordsDialog(QWidget* parent, platform::DialogRequest& request) {
  StepDialog dialog(kDialogWizardKeywords, parent);
  dialog.setWindowTitle(QStringLiteral("Enter Keywords"));
  auto* label = new QLabel(QStringLiteral("&Keywords"), &dialog);
  QLineEdit* keywords = Edit(kIdWizardKeywordsEdit, label, &dialog);
  keywords->setMinimumWidth(300);
  auto* allWords = new QCheckBox(QStringLiteral("&AND Words Together"), &dialog);
  allWords->setObjectName(ControlName(kIdWizardAllWords));
  QPushButton* more = AddEndButton(&dialog, QStringLiteral("&Create More Searches - Different Keywords"),
                                   kIdWizardCreateMore);
  auto* subject = new QLabel(QStringLiteral("No Subject"), &dialog);
  subject->setObjectName(ControlName(kIdWizardSubjectText));
  subject->setTextFormat(Qt::PlainText);
  const StepButtons buttons = AddStepButtons(&dialog);

  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(Text(kWizardKeywordsText, &dialog));
  layout->addLayout(FieldRow(label, keywords));
  layout->addWidget(Text("Note: Put the most important keywords first.", &dialog));
  auto* options = new QHBoxLayout;
  options->addWidget(allWords);
  options->addStretch();
  options->addWidget(more);
  layout->addLayout(options);
  auto* shown = new QHBoxLayout;
  shown->addWidget(new QLabel(QStringLiteral("Your subject is:"), &dialog));
  shown->addWidget(subject, 1);
  layout->addLayout(shown);
  layout->addLayout(buttons.Row());

  dialog.applyRules = [=] {
    const bool on = KeywordsStepCanGoOn(keywords->text().toStdString());
    for (QPushButton* button : {buttons.finish, buttons.next, more}) button->setEnabled(on);
  };
  QObject::connect(keywords, &QLineEdit::textChanged, &dialog, [&dialog] { dialog.applyRules(); });
  return platform::qt::RunForm(dialog, request, platform::qt::StoreOn::kAnyEnd);
}

int RunWizardSearchNowDialog(QWidget* parent, platform::DialogRequest& request) {
  StepDialog dialog(kDialogWizardSearchNow, parent);
  dialog.setWindowTitle(QStringLiteral("Search Now"));
  auto* startNow = new QCheckBox(QStringLiteral("&Start Search Immediately"), &dialog);
  startNow->setObjectName(ControlName(kIdWizardStartNow));
  auto* thisSubject = new QRadioButton(QStringLiteral("&This Subject Only"), &dialog);
  thisSubject->setObjectName(ControlName(kIdWizardThisSubject));
  auto* allSubjects = new QRadioButton(QStringLiteral("&All Subjects"), &dialog);
  allSubjects->setObjectName(ControlName(kIdWizardAllSubjects));
  auto* choices = new QButtonGroup(&dialog);
  choices->addButton(thisSubject);
  choices->addButton(allSubjects);
  auto* note = Text("Note: You must be connected to the Internet to search now.", &dialog);
  note->setAlignment(Qt::AlignCenter);
  QPushButton* help = HelpButton(&dialog, kIdWizardHelp);
  QPushButton* finish = AddEndButton(&dialog, QStringLiteral("&Finish"), kIdWizardFinish);
  finish->setDefault(true);

  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(startNow);
  auto* radios = new QVBoxLayout;
  radios->setContentsMargins(20, 0, 0, 0);
  radios->addWidget(thisSubject);
  radios->addWidget(allSubjects);
  layout->addLayout(radios);
  layout->addWidget(note);
  layout->addLayout(ButtonRow({help, finish}));

  dialog.applyRules = [=] {
    const bool on = SearchNowChoicesEnabled(startNow->isChecked());
    thisSubject->setEnabled(on);
    allSubjects->setEnabled(on);
  };
  QObject::connect(startNow, &QCheckBox::toggled, &dialog, [&dialog] { dialog.applyRules(); });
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
  for (const char* step : kWalkMeSteps) layout->addWidget(Text(step, &dialog));
  QPushButton* ok = AddEndButton(&dialog, QStringLiteral("OK"), platform::kAnswerOk);
  ok->setDefault(true);
  layout->addLayout(ButtonRow({ok}));
  return platform::qt::RunForm(dialog, request);
}

}  // namespace ui
