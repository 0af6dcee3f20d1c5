// The shared pieces of the search modules' dialogs.
#include "modules/shared/ModuleDialog.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Interaction.h"
#include "platform/Utf8.h"

namespace modules {

std::optional<int16_t> DialogCannotRun(void* hWnd, const char* resource) {
  // Tested before anything is shown, so a batch run gets its answer without a message box that
  // would wait for someone.
  if (platform::CurrentInteraction().IsBatch()) return 2;
  // Widgets need a QApplication. With no application object, or a plain QCoreApplication, the cast
  // gives null and the message is sent instead.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) return std::nullopt;
  platform::MessageRequest request;
  request.text = resource;
  request.caption = " Cannot Create Dialog Box";
  request.modality = platform::Modality::kSystem;
  request.ownerWindow = hWnd;
  platform::CurrentInteraction().ShowMessage(request);
  return -1;
}

void ShowError(const std::string& text, void* owner) {
  platform::MessageRequest request;
  request.text = text;
  request.caption = "Error";
  request.ownerWindow = owner;
  platform::CurrentInteraction().ShowMessage(request);
}

QString ToQString(const std::string& text) {
  // Passing the length keeps any text that follows an embedded zero byte.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ReadEdit(const QLineEdit* edit, size_t maxBytes) {
  // toStdString gives UTF-8, so the limit applies to the encoded bytes and not to the characters
  // on screen.
  return platform::CutUtf8(edit->text().toStdString(), maxBytes);
}

// Both buttons are children of dialog, so the returned pointers last only as long as it does. OK
// does nothing until the caller connects it.
DialogButtons OkAndCancel(QDialog& dialog) {
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ok->setObjectName(QStringLiteral("id1"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
  cancel->setObjectName(QStringLiteral("id2"));
  QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(2); });
  return {ok, cancel};
}

QLabel* RightLabel(const char* text, QWidget* parent) {
  // The text is read as Latin-1, so a UTF-8 literal with bytes above 127 would come out garbled.
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

}  // namespace modules
