// The Select A Search form.
#include "ui/SelectSearchDialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "platform/qt/DialogForm.h"
#include "project/SelectSearch.h"
#include "ui/DialogColours.h"

namespace ui {

int RunSelectSearchDialog(QWidget* parent, platform::DialogRequest& request) {
  QDialog dialog(parent);
  dialog.setObjectName(QString::fromLatin1(kDialogSelectSearch));
  dialog.setWindowTitle(QStringLiteral("Select A Search"));
  ApplyDialogColours(&dialog);

  auto* names = new QListWidget(&dialog);
  names->setObjectName(platform::qt::ControlName(kIdModuleNames));
  names->setSelectionMode(QAbstractItemView::SingleSelection);
  names->setMinimumSize(180, 200);
  auto* description = new QPlainTextEdit(&dialog);
  description->setObjectName(platform::qt::ControlName(kIdModuleDescription));
  description->setReadOnly(true);
  description->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  description->setMinimumSize(330, 220);
  QPushButton* create =
      platform::qt::AddEventButton(&dialog, request, QStringLiteral("Create Search..."), kIdCreateSearch);
  create->setDefault(true);
  QPushButton* close =
      platform::qt::AddEventButton(&dialog, request, QStringLiteral("Close"), kIdCloseSelectSearch);

  const std::string list = kIdModuleNames;
  QObject::connect(names, &QListWidget::currentRowChanged, &dialog, [&dialog, &request, list] {
    platform::qt::ReportEvent(&dialog, request, {platform::DialogEvent::kSelectionChanged, list});
  });
  QObject::connect(names, &QListWidget::itemDoubleClicked, &dialog, [&dialog, &request, list] {
    platform::qt::ReportEvent(&dialog, request, {platform::DialogEvent::kDoubleClicked, list});
  });

  auto* left = new QVBoxLayout;
  left->addWidget(names, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(create);
  buttons->addWidget(close);
  left->addLayout(buttons);
  auto* layout = new QHBoxLayout(&dialog);
  layout->addLayout(left);
  layout->addWidget(description, 1);
  return platform::qt::RunForm(dialog, request);
}

}  // namespace ui
