// The tip of the day.
#include "ui/TipOfTheDayDialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Dialogs.h"
#include "platform/qt/DialogForm.h"
#include "ui/DialogColours.h"

namespace ui {

// The constructor builds the label, the check box and the OK button under their control names, and
// RunTipOfTheDayDialog runs that form modally against the request and returns its answer.
TipOfTheDayDialog::TipOfTheDayDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromUtf8(kDialogTipOfTheDay));
  setWindowTitle(QStringLiteral("Tip o' the Day"));
  ApplyDialogColours(this);

  auto* tip = new QLabel(this);
  tip->setObjectName(platform::qt::ControlName(kIdTipText));
  tip->setWordWrap(true);
  tip->setMinimumSize(320, 80);
  tip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  tip->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  tip->setMargin(8);

  auto* show = new QCheckBox(QStringLiteral("&Show Tips on Startup"), this);
  show->setObjectName(platform::qt::ControlName(kIdShowTips));
  // Set before RunForm gets the dialog, so tips stay on unless the request brings another value.
  show->setChecked(true);

  QPushButton* ok = platform::qt::AddEndButton(this, QStringLiteral("OK"), platform::kAnswerOk);
  ok->setDefault(true);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(show);
  bottom->addStretch();
  bottom->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tip);
  layout->addLayout(bottom);
}

int RunTipOfTheDayDialog(QWidget* parent, platform::DialogRequest& request) {
  TipOfTheDayDialog dialog(parent);
  // With kAnyEnd a cleared box also counts when the user leaves by Escape or the window's close
  // button, not just by OK.
  return platform::qt::RunForm(dialog, request, platform::qt::StoreOn::kAnyEnd);
}

}  // namespace ui
