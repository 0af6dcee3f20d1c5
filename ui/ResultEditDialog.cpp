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

#include "results/ResultDialogs.h"
#include "ui/DialogColours.h"

namespace ui {

namespace {

QString ObjectNameOf(const char* id) { return QStringLiteral("id") + QString::fromLatin1(id); }

std::string ValueOf(const platform::DialogRequest& request, const char* id) {
  auto it = request.values.find(id);
  return it == request.values.end() ? std::string() : it->second;
}

// A text control that shows a value exactly: never as rich text, never with mnemonics.
QLabel* ValueText(const char* id, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(ObjectNameOf(id));
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

template <typename Widget>
Widget* Control(const QString& text, const char* id, QWidget* parent) {
  auto* widget = new Widget(text, parent);
  widget->setObjectName(ObjectNameOf(id));
  return widget;
}

}  // namespace

ResultEditDialog::ResultEditDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromLatin1(results::kDialogEditResult));
  setWindowTitle(QStringLiteral("Add/Edit URL"));
  ApplyDialogColours(this);

  m_subject = ValueText(results::kIdSubjectText, this);
  m_search = ValueText(results::kIdSearchText, this);
  m_title = new QLineEdit(this);
  m_title->setObjectName(ObjectNameOf(results::kIdTitleEdit));
  m_url = new QLineEdit(this);
  m_url->setObjectName(ObjectNameOf(results::kIdUrlEdit));
  m_url->setMinimumWidth(360);
  m_firstFound = ValueText(results::kIdFirstFoundText, this);
  m_modified = ValueText(results::kIdModifiedText, this);
  m_tagged = ValueText(results::kIdTaggedText, this);

  m_new = Control<QRadioButton>(QStringLiteral("&New"), results::kIdRadioNew, this);
  m_modifiedStatus = Control<QRadioButton>(QStringLiteral("&Modified"), results::kIdRadioModified, this);
  m_old = Control<QRadioButton>(QStringLiteral("&Old"), results::kIdRadioOld, this);
  m_rejected = Control<QRadioButton>(QStringLiteral("&Rejected"), results::kIdRadioRejected, this);
  // One group, so checking one status clears the others; it may start with none checked.
  auto* statuses = new QButtonGroup(this);
  for (QRadioButton* radio : {m_new, m_modifiedStatus, m_old, m_rejected}) statuses->addButton(radio);

  m_monitor = Control<QCheckBox>(QStringLiteral("Moni&tor"), results::kIdMonitorCheck, this);
  m_viewed = Control<QCheckBox>(QStringLiteral("&Viewed"), results::kIdViewedCheck, this);

  auto* ok = Control<QPushButton>(QStringLiteral("OK"), "1", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = Control<QPushButton>(QStringLiteral("Cancel"), "2", this);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The help pages are not part of this program yet: the button is there and does nothing.
  auto* help = new QPushButton(QStringLiteral("&Help"), this);
  help->setObjectName(QStringLiteral("id%1").arg(results::kIdEditResultHelp));

  auto* fields = new QGridLayout;
  int row = 0;
  auto addRow = [&](const char* label, QWidget* value) {
    fields->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
    fields->addWidget(value, row, 1);
    ++row;
  };
  addRow("Subject:", m_subject);
  addRow("Search:", m_search);
  addRow("Title:", m_title);
  addRow("URL:", m_url);
  fields->setColumnStretch(1, 1);

  auto* times = new QVBoxLayout;
  for (QLabel* time : {m_firstFound, m_modified, m_tagged}) times->addWidget(time);
  times->addStretch();
  auto* radios = new QVBoxLayout;
  for (QRadioButton* radio : {m_new, m_modifiedStatus, m_old, m_rejected}) radios->addWidget(radio);
  auto* checks = new QVBoxLayout;
  checks->addWidget(m_monitor);
  checks->addWidget(m_viewed);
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
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addSpacing(12);
  layout->addLayout(buttons);
}

void ResultEditDialog::Load(const platform::DialogRequest& request) {
  auto text = [&](const char* id) { return QString::fromStdString(ValueOf(request, id)); };
  m_subject->setText(text(results::kIdSubjectText));
  m_search->setText(text(results::kIdSearchText));
  m_title->setText(text(results::kIdTitleEdit));
  m_url->setText(text(results::kIdUrlEdit));
  m_firstFound->setText(text(results::kIdFirstFoundText));
  m_modified->setText(text(results::kIdModifiedText));
  m_tagged->setText(text(results::kIdTaggedText));
  for (auto [radio, id] :
       {std::pair{m_new, results::kIdRadioNew}, std::pair{m_modifiedStatus, results::kIdRadioModified},
        std::pair{m_old, results::kIdRadioOld}, std::pair{m_rejected, results::kIdRadioRejected}})
    if (ValueOf(request, id) == "1") radio->setChecked(true);
  m_monitor->setChecked(ValueOf(request, results::kIdMonitorCheck) == "1");
  m_viewed->setChecked(ValueOf(request, results::kIdViewedCheck) == "1");
}

void ResultEditDialog::Store(platform::DialogRequest& request) const {
  auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
  request.values[results::kIdTitleEdit] = m_title->text().toStdString();
  request.values[results::kIdUrlEdit] = m_url->text().toStdString();
  request.values[results::kIdRadioNew] = flag(m_new->isChecked());
  request.values[results::kIdRadioModified] = flag(m_modifiedStatus->isChecked());
  request.values[results::kIdRadioOld] = flag(m_old->isChecked());
  request.values[results::kIdRadioRejected] = flag(m_rejected->isChecked());
  request.values[results::kIdMonitorCheck] = flag(m_monitor->isChecked());
  request.values[results::kIdViewedCheck] = flag(m_viewed->isChecked());
}

int RunResultEditDialog(QWidget* parent, platform::DialogRequest& request) {
  ResultEditDialog dialog(parent);
  dialog.Load(request);
  if (dialog.exec() != QDialog::Accepted) return platform::kAnswerCancel;
  dialog.Store(request);
  return platform::kAnswerOk;
}

}  // namespace ui
