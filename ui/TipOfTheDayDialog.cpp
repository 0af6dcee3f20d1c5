// The tip of the day.
#include "ui/TipOfTheDayDialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Dialogs.h"
#include "ui/DialogColours.h"

namespace ui {

TipOfTheDayDialog::TipOfTheDayDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromUtf8(kDialogTipOfTheDay));
  setWindowTitle(QStringLiteral("Tip o' the Day"));
  ApplyDialogColours(this);

  m_tip = new QLabel(this);
  m_tip->setObjectName(QStringLiteral("id1000"));
  m_tip->setWordWrap(true);
  m_tip->setMinimumSize(320, 80);
  m_tip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_tip->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  m_tip->setMargin(8);

  m_show = new QCheckBox(QStringLiteral("&Show Tips on Startup"), this);
  m_show->setObjectName(QStringLiteral("id1001"));
  m_show->setChecked(true);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("id1"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(m_show);
  bottom->addStretch();
  bottom->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_tip);
  layout->addLayout(bottom);
}

void TipOfTheDayDialog::Load(const platform::DialogRequest& request) {
  auto tip = request.values.find(kValueTip);
  m_tip->setText(tip == request.values.end() ? QString() : QString::fromStdString(tip->second));
  auto show = request.values.find(kValueShowTips);
  m_show->setChecked(show == request.values.end() || show->second != "0");
}

void TipOfTheDayDialog::Store(platform::DialogRequest& request) const {
  request.values[kValueShowTips].assign(1, m_show->isChecked() ? '1' : '0');
}

int RunTipOfTheDayDialog(QWidget* parent, platform::DialogRequest& request) {
  TipOfTheDayDialog dialog(parent);
  dialog.Load(request);
  const int result = dialog.exec() == QDialog::Accepted ? platform::kAnswerOk : platform::kAnswerCancel;
  dialog.Store(request);
  return result;
}

}  // namespace ui
