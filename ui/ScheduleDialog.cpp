// The Schedule dialog.
#include "ui/ScheduleDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/DialogColours.h"
#include "ui/FormControls.h"
#include "unattended/ScheduleDialog.h"

namespace ui {

namespace {

// Two digits, as a clock shows them.
class ClockSpinBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

 protected:
  QString textFromValue(int value) const override {
    // Pads to a width of 2 in base 10: 7 is shown as "07" and 12 stays "12". Only the display
    // changes; the box's value is still the plain number.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
  }
};

QSpinBox* TimePart(const char* id, int maximum, QWidget* parent) {
  auto* spin = new ClockSpinBox(parent);
  spin->setObjectName(platform::qt::ControlName(id));
  // The maximum is included, so callers pass 23 for hours and 59 for minutes.
  spin->setRange(0, maximum);
  // Stepping up from the maximum goes to 0 and stepping down from 0 goes to the maximum. Nothing
  // is carried over: minutes going from 59 to 0 leave the hour as it is.
  spin->setWrapping(true);
  spin->setAlignment(Qt::AlignRight);
  return spin;
}

}  // namespace

ScheduleDialog::ScheduleDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromLatin1(kDialogSchedule));
  setWindowTitle(QStringLiteral("Schedule"));
  ApplyDialogColours(this);

  auto* current = new QLabel(this);
  current->setObjectName(platform::qt::ControlName("1208"));
  current->setTextFormat(Qt::PlainText);
  // A long text breaks into several lines instead of forcing the dialog wider.
  current->setWordWrap(true);

  auto* time = new QHBoxLayout;
  QSpinBox* hour = TimePart("1201", 23, this);
  auto* timeLabel = new QLabel(QStringLiteral("Run the project unattended &at"), this);
  // Alt+A goes to the hour box, since a label can't take the focus itself.
  timeLabel->setBuddy(hour);
  time->addWidget(timeLabel);
  time->addWidget(hour);
  time->addWidget(new QLabel(QStringLiteral(":"), this));
  time->addWidget(TimePart("1202", 59, this));
  time->addWidget(new QLabel(QStringLiteral("(24-hour clock)"), this));
  time->addStretch();

  auto* daily = NamedControl<QRadioButton>(QStringLiteral("Every &day"), "1203", this);
  auto* weekdays = NamedControl<QRadioButton>(QStringLiteral("On &these days:"), "1204", this);
  auto* once = NamedControl<QRadioButton>(QStringLiteral("&Once on"), "1205", this);
  // Only the three kinds of schedule exclude each other. The day check boxes stay out of the
  // group, so several days can be ticked.
  auto* when = new QButtonGroup(this);
  for (QRadioButton* radio : {daily, weekdays, once}) when->addButton(radio);

  auto* days = new QHBoxLayout;
  const char* const names[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  const char* const ids[7] = {"1210", "1211", "1212", "1213", "1214", "1215", "1216"};
  // Names and ids are paired by index, Monday first: d = 0 gives "Mon" with 1210 and d = 6 gives
  // "Sun" with 1216. A change of order in one array must be made in the other too.
  for (int d = 0; d < 7; ++d)
    days->addWidget(NamedControl<QCheckBox>(QString::fromLatin1(names[d]), ids[d], this));
  days->addStretch();

  auto* date = new QLineEdit(this);
  date->setObjectName(platform::qt::ControlName("1206"));
  date->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
  // Exactly the length of YYYY-MM-DD (4 + 1 + 2 + 1 + 2). This and the placeholder only guide
  // typing; neither checks the date.
  date->setMaxLength(10);

  auto* choices = new QGridLayout;
  choices->addWidget(daily, 0, 0, 1, 2);
  choices->addWidget(weekdays, 1, 0);
  choices->addLayout(days, 1, 1);
  choices->addWidget(once, 2, 0);
  choices->addWidget(date, 2, 1, Qt::AlignLeft);
  choices->setColumnStretch(1, 1);

  auto* close =
      NamedControl<QCheckBox>(QStringLiteral("&Close Trawl when the run is done (/E)"), "1207", this);

  QPushButton* ok = platform::qt::AddEndButton(this, QStringLiteral("&Schedule"), platform::kAnswerOk);
  ok->setDefault(true);
  // Has its own id as the answer, instead of the OK or Cancel one.
  QPushButton* remove = platform::qt::AddEndButton(this, QStringLiteral("&Remove"), kIdScheduleRemove);
  // Keeps Enter for Schedule: even with the focus on Remove or Cancel, Enter presses the default
  // button, while Space presses the focused one.
  remove->setAutoDefault(false);
  QPushButton* cancel = platform::qt::AddEndButton(this, QStringLiteral("Cancel"), platform::kAnswerCancel);
  cancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(remove);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(current);
  layout->addSpacing(6);
  layout->addLayout(time);
  layout->addLayout(choices);
  layout->addWidget(close);
  layout->addSpacing(8);
  layout->addLayout(buttons);
}

int RunScheduleDialog(QWidget* parent, platform::DialogRequest& request) {
  ScheduleDialog dialog(parent);
  // Unlike the other forms, this one passes kAnyEnd, so storing the controls isn't tied to the OK
  // answer; Remove ends the dialog with a different one.
  return platform::qt::RunForm(dialog, request, platform::qt::StoreOn::kAnyEnd);
}

}  // namespace ui
