// Moving dialog values in and out of Qt controls by control kind.
#include "platform/qt/DialogForm.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace platform::qt {

namespace {

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString ControlName(std::string_view id) {
  return QStringLiteral("id") + QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size()));
}

QString ControlName(int id) { return QStringLiteral("id%1").arg(id); }

QWidget* FindControl(const QWidget* form, std::string_view id) {
  return form->findChild<QWidget*>(ControlName(id));
}

void LoadControls(QWidget* form, const DialogRequest& request) {
  for (const auto& [id, value] : request.values) {
    QWidget* control = FindControl(form, id);
    if (!control) continue;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      edit->setText(ToQString(value));
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
      text->setPlainText(ToQString(value));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
      label->setText(ToQString(value));
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
      spin->setValue(ToQString(value).toInt());
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
      combo->setCurrentText(ToQString(value));
    } else if (auto* button = qobject_cast<QAbstractButton*>(control); button && button->isCheckable()) {
      // Setting a radio button off cannot uncheck it within its group: only "1" is applied
      // to radio buttons, which start unchecked.
      if (value == "1")
        button->setChecked(true);
      else if (!button->autoExclusive())
        button->setChecked(false);
    }
  }
}

void StoreControls(const QWidget* form, DialogRequest& request) {
  for (auto& [id, value] : request.values) {
    QWidget* control = FindControl(form, id);
    if (!control) continue;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      value = edit->text().toStdString();
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
      value = text->toPlainText().toStdString();
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
      value = std::to_string(spin->value());
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
      value = combo->currentText().toStdString();
    } else if (auto* button = qobject_cast<QAbstractButton*>(control); button && button->isCheckable()) {
      value.assign(1, button->isChecked() ? '1' : '0');
    }
  }
}

namespace {

// Marks the buttons that end their dialog: a click on one is no click for the rules.
constexpr char kEndsDialog[] = "trawlEndsDialog";

// The id of a control named "idN"; empty for other names.
std::string IdOf(const QObject* control) {
  const QString name = control->objectName();
  if (!name.startsWith(QStringLiteral("id")) || name.size() < 3) return {};
  return name.mid(2).toStdString();
}

void ShowEnabledStates(QWidget* form, const DialogRequest& request) {
  for (QWidget* control : form->findChildren<QWidget*>()) {
    const std::string id = IdOf(control);
    if (!id.empty()) control->setEnabled(request.disabled.count(id) == 0);
  }
}

// A click on a control that does not end the dialog: the controls into the values, the
// rules, and the values and enabled states back into the controls.
void ConnectRules(QWidget* form, DialogRequest& request) {
  for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
    const std::string id = IdOf(button);
    if (id.empty() || button->property(kEndsDialog).toBool()) continue;
    QObject::connect(button, &QAbstractButton::clicked, form, [form, &request, id] {
      StoreControls(form, request);
      request.onClick(id, request);
      LoadControls(form, request);
      ShowEnabledStates(form, request);
    });
  }
}

}  // namespace

QPushButton* AddEndButton(QDialog* dialog, const QString& text, int id) {
  auto* button = new QPushButton(text, dialog);
  button->setObjectName(ControlName(id));
  button->setProperty(kEndsDialog, true);
  QObject::connect(button, &QPushButton::clicked, dialog, [dialog, id] { dialog->done(id); });
  return button;
}

int RunForm(QDialog& form, DialogRequest& request, StoreOn storeOn) {
  LoadControls(&form, request);
  if (request.onClick || !request.disabled.empty()) ShowEnabledStates(&form, request);
  if (request.onClick) ConnectRules(&form, request);
  const int ended = form.exec();
  // QDialog's own ends: Rejected (Escape, closed) and Accepted (accept()).
  const int result = ended == QDialog::Rejected   ? kAnswerCancel
                     : ended == QDialog::Accepted ? kAnswerOk
                                                  : ended;
  if (storeOn == StoreOn::kAnyEnd || result == kAnswerOk) StoreControls(&form, request);
  return result;
}

}  // namespace platform::qt
