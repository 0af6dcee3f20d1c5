// The Options dialog's form.
#include "ui/OptionsDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/DialogForm.h"
#include "ui/DialogColours.h"
#include "unattended/Options.h"

namespace ui {

namespace {

// Lays out four text fields, each with its own length limit, beside a column of three buttons.
// Cancel is the one button made to end the dialog by itself; OK and Browse are only named for
// their ids, and no click is connected to them here. The run function hands the form and the
// request to platform::qt::RunForm.
QLineEdit* Edit(const char* id, size_t maxLength, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(platform::qt::ControlName(id));
  // The limit holds for text set by code as well as for typing: QLineEdit cuts a longer value to
  // this length.
  edit->setMaxLength(static_cast<int>(maxLength));
  return edit;
}

// The buddy must exist already, which is why the constructor makes the fields before their labels.
// It ties the label to its field for accessibility tools.
QLabel* Label(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

OptionsDialog::OptionsDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromLatin1(kDialogOptions));
  setWindowTitle(QString::fromLatin1(kOptionsCaption));
  ApplyDialogColours(this);

  QLineEdit* email = Edit(kIdOptionsEMail, kOptionsEMailLimit, this);
  QLineEdit* browser = Edit(kIdOptionsBrowser, kOptionsBrowserLimit, this);
  QLineEdit* host = Edit(kIdOptionsProxyHost, kOptionsProxyHostLimit, this);
  QLineEdit* port = Edit(kIdOptionsProxyPort, kOptionsPortLimit, this);
  email->setMinimumWidth(300);
  // Ten digits in the field's font plus 12 pixels to spare; being fixed, the field leaves extra
  // width to the proxy host.
  port->setFixedWidth(port->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 12);

  // Labels stand in rows 0, 2 and 4, each above its field in the next row. E-mail and browser span
  // both columns, while host and port share row 5, where the stretch of column 0 widens the host.
  auto* fields = new QGridLayout;
  fields->addWidget(Label(QStringLiteral("E-mail Address:"), email, this), 0, 0, 1, 2);
  fields->addWidget(email, 1, 0, 1, 2);
  fields->addWidget(Label(QStringLiteral("Browser:"), browser, this), 2, 0, 1, 2);
  fields->addWidget(browser, 3, 0, 1, 2);
  fields->addWidget(Label(QStringLiteral("HTTP Proxy:"), host, this), 4, 0);
  fields->addWidget(Label(QStringLiteral("Port:"), port, this), 4, 1);
  fields->addWidget(host, 5, 0);
  fields->addWidget(port, 5, 1);
  fields->setColumnStretch(0, 1);

  // OK is no end button: the rules say whether the values may be stored.
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(platform::qt::ControlName(platform::kAnswerOk));
  ok->setDefault(true);
  QPushButton* cancel = platform::qt::AddEndButton(this, QStringLiteral("Cancel"), platform::kAnswerCancel);
  // Buttons in a QDialog are auto-default unless told otherwise and would take over Enter when
  // focused. With this off here and on Browse, OK stays the default.
  cancel->setAutoDefault(false);
  auto* browse = new QPushButton(QStringLiteral("B&rowse..."), this);
  browse->setObjectName(platform::qt::ControlName(kIdOptionsBrowse));
  browse->setAutoDefault(false);

  auto* buttons = new QVBoxLayout;
  for (QPushButton* button : {ok, cancel, browse}) buttons->addWidget(button);
  buttons->addStretch();

  auto* layout = new QHBoxLayout(this);
  layout->addLayout(fields, 1);
  layout->addSpacing(12);
  layout->addLayout(buttons);
}

int RunOptionsDialog(QWidget* parent, platform::DialogRequest& request) {
  OptionsDialog dialog(parent);
  return platform::qt::RunForm(dialog, request);
}

}  // namespace ui
