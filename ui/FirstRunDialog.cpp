// The first-run dialog.
#include "ui/FirstRunDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Dialogs.h"
#include "platform/qt/DialogForm.h"
#include "resources/StringTable.h"
#include "ui/DialogColours.h"

namespace ui {

// Puts one question with two answers: each button ends the dialog with its own id, and the run
// function turns a dismissed dialog into the second answer. The caller therefore has no separate
// cancel case to handle.
FirstRunDialog::FirstRunDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromUtf8(kDialogFirstRun));
  setWindowTitle(QString::fromUtf8(resources::kProductName));
  ApplyDialogColours(this);

  auto* text = new QLabel(QString::fromUtf8(kFirstRunText), this);
  text->setObjectName(QStringLiteral("text"));
  text->setWordWrap(true);
  // A word-wrapped label can shrink to a narrow, tall column; this keeps the lines at least 320
  // pixels wide.
  text->setMinimumWidth(320);

  QPushButton* walk = platform::qt::AddEndButton(this, QStringLiteral("&Walk Me Through"), kIdWalkMeThrough);
  walk->setDefault(true);
  QPushButton* dont =
      platform::qt::AddEndButton(this, QStringLiteral("&Don't Walk Me Through"), kIdDontWalkMeThrough);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(walk);
  buttons->addWidget(dont);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addLayout(buttons);
}

int RunFirstRunDialog(QWidget* parent, platform::DialogRequest& request) {
  FirstRunDialog dialog(parent);
  const int result = platform::qt::RunForm(dialog, request);
  // Escape and the window's close button arrive as kAnswerCancel, which belongs to neither button;
  // a button's own id passes through unchanged.
  return result == platform::kAnswerCancel ? kIdDontWalkMeThrough : result;
}

}  // namespace ui
