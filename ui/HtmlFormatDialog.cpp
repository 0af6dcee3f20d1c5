// The Write HTML Format dialog.
#include "ui/HtmlFormatDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "output/HtmlFormat.h"
#include "ui/DialogColours.h"
#include "ui/FormControls.h"
#include "ui/HelpButton.h"

namespace ui {

namespace {

// Builds the form from lists of text and id pairs, each list becoming a titled column of check
// boxes, with two radio buttons for the order beside them. The constructor sets no box or button
// and connects no rule between them; it only names the controls for their ids. The run function
// then passes form and request to platform::qt::RunForm.
struct Box {
  const char* text;
  const char* id;
};

// A null id leaves the group itself without a name, as for Exclude; its boxes are named all the
// same. The stretch at the end keeps the boxes at the top when a neighbour is taller: Include has
// four boxes beside the six of Exclude.
QGroupBox* BoxGroup(const QString& title, const char* id, std::initializer_list<Box> boxes, QWidget* parent) {
  auto* group = new QGroupBox(title, parent);
  if (id) group->setObjectName(platform::qt::ControlName(id));
  auto* layout = new QVBoxLayout(group);
  for (const Box& box : boxes)
    layout->addWidget(NamedControl<QCheckBox>(QString::fromUtf8(box.text), box.id, group));
  layout->addStretch();
  return group;
}

}  // namespace

HtmlFormatDialog::HtmlFormatDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromLatin1(kDialogHtmlFormat));
  setWindowTitle(QStringLiteral("Write HTML Format"));
  ApplyDialogColours(this);

  // Both sort groups show the same two texts, so only the ids tell the boxes apart: Subject is
  // 1017 here and 1019 in the secondary sort.
  QGroupBox* primary =
      BoxGroup(QStringLiteral("&Primary Sort"), "1021", {{"Subject", "1017"}, {"Type", "1018"}}, this);
  QGroupBox* secondary =
      BoxGroup(QStringLiteral("&Secondary Sort"), "1022", {{"Subject", "1019"}, {"Type", "1020"}}, this);
  QGroupBox* include =
      BoxGroup(QStringLiteral("&Include"), "1023",
               {{"&New", "1007"}, {"&Modified", "1009"}, {"&Old", "1008"}, {"&Rejects", "1010"}}, this);
  QGroupBox* exclude = BoxGroup(QStringLiteral("&Exclude"), nullptr,
                                {{"Duplicate &Titles", "1011"},
                                 {"Duplicate &URLs", "1012"},
                                 {"&Monitored", "1013"},
                                 {"Non-Monitor&ed", "1014"},
                                 {"&Viewed", "1015"},
                                 {"Non-Vie&wed", "1016"}},
                                this);

  auto* alphabetical = NamedControl<QRadioButton>(QStringLiteral("Alphabetical"), "1024", this);
  auto* byDate = NamedControl<QRadioButton>(QStringLiteral("By Date"), "1025", this);
  // A QButtonGroup is exclusive by default, so checking one order clears the other. It is no
  // widget and takes no part in the layout; the dialog owns it.
  auto* order = new QButtonGroup(this);
  order->addButton(alphabetical);
  order->addButton(byDate);

  QPushButton* ok = platform::qt::AddEndButton(this, QStringLiteral("OK"), platform::kAnswerOk);
  ok->setDefault(true);
  QPushButton* cancel = platform::qt::AddEndButton(this, QStringLiteral("Cancel"), platform::kAnswerCancel);
  // Not an end button: a click opens the help page and the dialog stays up with its choices.
  QPushButton* help = HelpButton(this, kHtmlFormatHelp);

  // The controls were made before any layout, and Qt's default Tab order follows their creation,
  // so rearranging the layouts below does not change it.
  auto* sorts = new QVBoxLayout;
  sorts->addWidget(primary);
  sorts->addWidget(secondary);
  auto* orders = new QVBoxLayout;
  orders->addWidget(alphabetical);
  orders->addWidget(byDate);
  orders->addStretch();
  auto* boxes = new QHBoxLayout;
  boxes->addLayout(sorts);
  boxes->addWidget(include);
  boxes->addWidget(exclude);
  boxes->addLayout(orders);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(boxes);
  layout->addSpacing(8);
  layout->addLayout(buttons);
}

int RunHtmlFormatDialog(QWidget* parent, platform::DialogRequest& request) {
  // The form lives only for this call, so the user's choices reach the caller through request
  // alone.
  HtmlFormatDialog dialog(parent);
  return platform::qt::RunForm(dialog, request);
}

}  // namespace ui
