// The About box.
#include "ui/AboutDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Dialogs.h"
#include "platform/qt/DialogForm.h"
#include "ui/DialogColours.h"
#include "ui/ProgramIcon.h"

namespace ui {

// Builds the About box and shows it modally. The constructor creates the controls, gives them
// object names derived from their control ids and lays them out; it puts no text into the four
// labels. RunAboutDialog then hands the finished dialog to RunForm together with the request, and
// returns the answer RunForm gives.
AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromUtf8(kDialogAbout));
  setWindowTitle(QStringLiteral("About"));
  ApplyDialogColours(this);

  auto* icon = new QLabel(this);
  icon->setObjectName(platform::qt::ControlName(108));
  icon->setPixmap(ProgramIcon().pixmap(32, 32));
  icon->setFixedSize(32, 32);

  auto* product = new QLabel(this);
  product->setObjectName(platform::qt::ControlName(kIdProductText));
  auto* version = new QLabel(this);
  version->setObjectName(platform::qt::ControlName(kIdVersionText));
  // Below them, smaller: this build and where its settings are kept.
  auto* build = new QLabel(this);
  build->setObjectName(platform::qt::ControlName(kIdBuildText));
  auto* settings = new QLabel(this);
  settings->setObjectName(platform::qt::ControlName(kIdSettingsText));
  settings->setTextInteractionFlags(Qt::TextSelectableByMouse);
  for (QLabel* detail : {build, settings}) {
    // QLabel otherwise guesses the format, and a path holding something like a tag could be shown
    // as rich text.
    detail->setTextFormat(Qt::PlainText);
    QFont font = detail->font();
    // Scaled from the label's own font, so that it follows the user's font size: 10 points become
    // 9.
    font.setPointSizeF(font.pointSizeF() * 0.9);
    detail->setFont(font);
  }

  QPushButton* ok = platform::qt::AddEndButton(this, QStringLiteral("OK"), platform::kAnswerOk);
  ok->setDefault(true);

  auto* texts = new QVBoxLayout;
  texts->addWidget(product);
  texts->addWidget(version);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addSpacing(12);
  top->addLayout(texts, 1);
  top->addSpacing(12);
  top->addWidget(ok, 0, Qt::AlignTop);
  // Constructed with the dialog as parent, this becomes its top layout; the layouts added to it
  // need no parent of their own.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addSpacing(8);
  layout->addWidget(build);
  layout->addWidget(settings);
}

int RunAboutDialog(QWidget* parent, platform::DialogRequest& request) {
  AboutDialog dialog(parent);
  return platform::qt::RunForm(dialog, request);
}

}  // namespace ui
