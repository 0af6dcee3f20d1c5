// The first-run dialog.
#include "ui/FirstRunDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Dialogs.h"
#include "resources/StringTable.h"
#include "ui/DialogColours.h"

namespace ui {

FirstRunDialog::FirstRunDialog(QWidget* parent) : QDialog(parent), m_choice(kIdDontWalkMeThrough) {
  setObjectName(QString::fromUtf8(kDialogFirstRun));
  setWindowTitle(QString::fromUtf8(resources::kProductName));
  ApplyDialogColours(this);

  auto* text = new QLabel(QString::fromUtf8(kFirstRunText), this);
  text->setObjectName(QStringLiteral("text"));
  text->setWordWrap(true);
  text->setMinimumWidth(320);

  auto* walk = new QPushButton(QStringLiteral("&Walk Me Through"), this);
  walk->setObjectName(QStringLiteral("id%1").arg(kIdWalkMeThrough));
  walk->setDefault(true);
  auto* dont = new QPushButton(QStringLiteral("&Don't Walk Me Through"), this);
  dont->setObjectName(QStringLiteral("id%1").arg(kIdDontWalkMeThrough));

  connect(walk, &QPushButton::clicked, this, [this] {
    m_choice = kIdWalkMeThrough;
    accept();
  });
  connect(dont, &QPushButton::clicked, this, [this] {
    m_choice = kIdDontWalkMeThrough;
    accept();
  });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(walk);
  buttons->addWidget(dont);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addLayout(buttons);
}

int RunFirstRunDialog(QWidget* parent, platform::DialogRequest& /*request*/) {
  FirstRunDialog dialog(parent);
  dialog.exec();
  return dialog.Choice();
}

}  // namespace ui
