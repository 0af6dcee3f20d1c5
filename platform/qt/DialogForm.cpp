// Moving dialog values in and out of Qt controls by control kind.
#include "platform/qt/DialogForm.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "platform/DialogBinder.h"

namespace platform::qt {

namespace {

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The list or combo box whose selected position a value id names ("1000.sel"); nullptr
// when the id names no selection or the form has no such control.
QWidget* SelectionControl(const QWidget* form, std::string_view id) {
  constexpr std::string_view kSuffix = ".sel";
  if (id.size() <= kSuffix.size() || id.substr(id.size() - kSuffix.size()) != kSuffix) return nullptr;
  return FindControl(form, id.substr(0, id.size() - kSuffix.size()));
}

void ShowLines(QListWidget* list, const std::string& value) {
  QStringList lines;
  if (!value.empty()) lines = ToQString(value).split(QLatin1Char('\n'));
  QStringList shown;
  for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
  if (shown == lines) return;  // unchanged: keep the list's scroll position and current line
  list->clear();
  list->addItems(lines);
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
    if (id == kIdCaption) {
      form->window()->setWindowTitle(ToQString(value));
      continue;
    }
    if (QWidget* control = SelectionControl(form, id)) {
      const QSignalBlocker quiet(control);
      const int position = ToQString(value).toInt();
      if (auto* list = qobject_cast<QListWidget*>(control)) {
        list->setCurrentRow(position);
        if (position < 0) list->clearSelection();
      } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->setCurrentIndex(position);
      }
      continue;
    }
    QWidget* control = FindControl(form, id);
    if (!control) continue;
    const QSignalBlocker quiet(control);
    if (auto* list = qobject_cast<QListWidget*>(control)) {
      ShowLines(list, value);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      // An edit whose text is unchanged keeps its cursor and undo steps, so that values
      // shown again after each key typed do not move the cursor under the user.
      if (const QString shown = ToQString(value); edit->text() != shown) edit->setText(shown);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
      if (const QString shown = ToQString(value); text->toPlainText() != shown) text->setPlainText(shown);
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
    if (QWidget* control = SelectionControl(form, id)) {
      if (auto* list = qobject_cast<QListWidget*>(control)) {
        const int row = list->currentRow();
        value = std::to_string(row >= 0 && list->item(row)->isSelected() ? row : -1);
      } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        value = std::to_string(combo->currentIndex());
      }
      continue;
    }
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

// One event of the open form, reported to the request's handler: the controls into the
// values, the handler, and then the end of the form or the values and enabled states back
// into the controls.
void Report(QDialog* form, DialogRequest& request, const DialogEvent& event) {
  StoreControls(form, request);
  const int result = request.onEvent(event, request, static_cast<QWidget*>(form));
  if (result != kDialogStaysOpen) {
    form->done(result);
    return;
  }
  LoadControls(form, request);
  ShowEnabledStates(form, request);
}

// Reports every change of the text of an edit of kind Edit named for an id. Values are
// shown with the controls' signals blocked, so only the user's changes are reported.
template <class Edit, class Changed>
void ReportEdits(QDialog* form, DialogRequest& request, Changed changed) {
  for (Edit* edit : form->findChildren<Edit*>()) {
    const std::string id = IdOf(edit);
    if (id.empty()) continue;
    QObject::connect(edit, changed, form, [form, &request, id] {
      Report(form, request, {DialogEvent::kEdited, id});
    });
  }
}

// The one place where a form's controls are tied to the request's event handler.
void ConnectEvents(QDialog* form, DialogRequest& request) {
  for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
    const std::string id = IdOf(button);
    if (id.empty() || button->property(kEndsDialog).toBool()) continue;
    QObject::connect(button, &QAbstractButton::clicked, form, [form, &request, id] {
      Report(form, request, {DialogEvent::kClicked, id});
    });
  }
  for (QListWidget* list : form->findChildren<QListWidget*>()) {
    const std::string id = IdOf(list);
    if (id.empty()) continue;
    // A click makes its line current before it marks it selected: the change is reported
    // once the list has marked it, so the handler reads the line the user chose.
    QObject::connect(list, &QListWidget::itemSelectionChanged, form, [form, &request, id] {
      Report(form, request, {DialogEvent::kSelectionChanged, id});
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, form, [form, &request, id] {
      Report(form, request, {DialogEvent::kDoubleClicked, id});
    });
  }
  ReportEdits<QLineEdit>(form, request, &QLineEdit::textChanged);
  ReportEdits<QPlainTextEdit>(form, request, &QPlainTextEdit::textChanged);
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
  if (request.onEvent || !request.disabled.empty()) ShowEnabledStates(&form, request);
  if (request.onEvent) ConnectEvents(&form, request);
  const int ended = form.exec();
  // QDialog's own ends: Rejected (Escape, closed) and Accepted (accept()).
  const int result = ended == QDialog::Rejected   ? kAnswerCancel
                     : ended == QDialog::Accepted ? kAnswerOk
                                                  : ended;
  if (storeOn == StoreOn::kAnyEnd || result == kAnswerOk) StoreControls(&form, request);
  return result;
}

}  // namespace platform::qt
