// The About box.
#include "ui/AboutDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "app/Dialogs.h"
#include "resources/StringTable.h"
#include "ui/DialogColours.h"
#include "ui/ProgramIcon.h"

namespace ui {

namespace {

QString ValueOr(const platform::DialogRequest& request, const char* key, const std::string& fallback) {
  auto it = request.values.find(key);
  return QString::fromStdString(it == request.values.end() ? fallback : it->second);
}

}  // namespace

AboutDialog::AboutDialog(const platform::DialogRequest& request, QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromUtf8(kDialogAbout));
  setWindowTitle(QStringLiteral("About"));
  ApplyDialogColours(this);

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("id108"));
  icon->setPixmap(ProgramIcon().pixmap(32, 32));
  icon->setFixedSize(32, 32);

  auto* product = new QLabel(ValueOr(request, kValueProduct, resources::kProductName), this);
  product->setObjectName(QStringLiteral("id100"));
  auto* version =
      new QLabel(ValueOr(request, kValueVersion, std::string("Version ") + resources::kProductVersion), this);
  version->setObjectName(QStringLiteral("id101"));

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("id1"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* texts = new QVBoxLayout;
  texts->addWidget(product);
  texts->addWidget(version);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addSpacing(12);
  top->addLayout(texts, 1);
  top->addSpacing(12);
  top->addWidget(ok, 0, Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
}

platform::DialogRequest AboutRequest() {
  platform::DialogRequest request;
  request.name = kDialogAbout;
  request.values[kValueProduct] = resources::kProductName;
  request.values[kValueVersion] = std::string("Version ") + resources::kProductVersion;
  return request;
}

int RunAboutDialog(QWidget* parent, platform::DialogRequest& request) {
  AboutDialog dialog(request, parent);
  return dialog.exec() == QDialog::Accepted ? platform::kAnswerOk : platform::kAnswerCancel;
}

}  // namespace ui
