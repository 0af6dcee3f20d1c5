// The Select A Search form.
#include "ui/SelectSearchDialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/DialogForm.h"
#include "project/SelectSearch.h"
#include "ui/DialogColours.h"

namespace ui {

// Builds the form on the stack, names the list, the description and both buttons for their ids,
// and hands the dialog to RunForm, whose result is the answer given to the dialog runner. The
// widgets are children of the dialog, so they go with it when the function returns. Neither button
// gets an answer here: they are plain push buttons, not made with AddEndButton, because the
// dialog's logic decides whether a press ends the form.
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
  // Both buttons, the list's selection and a double click on a line are reported to the
  // dialog's logic, which creates a search or ends the dialog.
  auto* create = new QPushButton(QStringLiteral("Create Search..."), &dialog);
  create->setObjectName(platform::qt::ControlName(kIdCreateSearch));
  create->setDefault(true);
  auto* close = new QPushButton(QStringLiteral("Close"), &dialog);
  close->setObjectName(platform::qt::ControlName(kIdCloseSelectSearch));

  auto* left = new QVBoxLayout;
  left->addWidget(names, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(create);
  buttons->addWidget(close);
  left->addLayout(buttons);
  auto* layout = new QHBoxLayout(&dialog);
  layout->addLayout(left);
  // With the stretch on the description, extra width beyond the left column goes to the text;
  // extra height goes to the list above the buttons.
  layout->addWidget(description, 1);
  return platform::qt::RunForm(dialog, request);
}

}  // namespace ui
