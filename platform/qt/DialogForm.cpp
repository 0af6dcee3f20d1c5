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
      value = button->isChecked() ? "1" : "0";
    }
  }
}

QPushButton* AddEndButton(QDialog* dialog, const QString& text, int id) {
  auto* button = new QPushButton(text, dialog);
  button->setObjectName(ControlName(id));
  QObject::connect(button, &QPushButton::clicked, dialog, [dialog, id] { dialog->done(id); });
  return button;
}

int RunForm(QDialog& form, DialogRequest& request, StoreOn storeOn) {
  LoadControls(&form, request);
  const int ended = form.exec();
  // QDialog's own ends: Rejected (Escape, closed) and Accepted (accept()).
  const int result = ended == QDialog::Rejected   ? kAnswerCancel
                     : ended == QDialog::Accepted ? kAnswerOk
                                                  : ended;
  if (storeOn == StoreOn::kAnyEnd || result == kAnswerOk) StoreControls(&form, request);
  return result;
}

}  // namespace platform::qt
