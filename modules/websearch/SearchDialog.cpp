// The web search module's search dialog.
#include "modules/websearch/SearchDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "modules/shared/ModuleDialog.h"
#include "modules/websearch/WebSearch.h"

namespace websearch {

using modules::OkAndCancel;
using modules::ReadEdit;
using modules::RightLabel;
using modules::ShowError;
using modules::ToQString;

// Services are read once, when the dialog opens. The full list goes to LoadSearch, while the combo
// box and WriteOutSearch get just the usable ones. The handlers capture local variables by
// reference, which holds because exec() returns before those variables go away.
int RunSearchDialog(QWidget* owner, const std::string& iniFile, const std::string& section) {
  std::string countProblem;
  const std::vector<Service> all = ReadServices(&countProblem);
  std::vector<Service> usable;
  std::string problems = countProblem;
  for (const Service& service : all) {
    if (service.problem.empty())
      usable.push_back(service);
    else
      problems += (problems.empty() ? "" : "\n") + service.problem;
  }
  // One message carries every problem, a line each, with the one about the count first. The dialog
  // does not exist yet, so the message belongs to owner.
  if (!problems.empty()) ShowError(problems, owner);
  const SearchChoice stored = LoadSearch(iniFile, section, all);

  QDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("WEBSEARCH"));
  dialog.setWindowTitle(QStringLiteral("Web Search"));

  auto* title = new QLineEdit(&dialog);
  title->setObjectName(QStringLiteral("id100"));
  title->setMinimumWidth(380);
  auto* keywords = new QLineEdit(&dialog);
  keywords->setObjectName(QStringLiteral("id101"));
  auto* fromList = new QRadioButton(QStringLiteral("&Service:"), &dialog);
  fromList->setObjectName(QStringLiteral("id102"));
  auto* list = new QComboBox(&dialog);
  list->setObjectName(QStringLiteral("id103"));
  list->setEditable(false);
  // Radio buttons with the same parent exclude each other in Qt, so fromList and typed need no
  // button group. That would change if either were moved into another container.
  auto* typed = new QRadioButton(QStringLiteral("A&ddress:"), &dialog);
  typed->setObjectName(QStringLiteral("id104"));
  auto* address = new QLineEdit(&dialog);
  address->setObjectName(QStringLiteral("id105"));
  address->setPlaceholderText(QStringLiteral("https://host/search?q=%s"));
  auto* feed = new QCheckBox(QStringLiteral("Read as &feed"), &dialog);
  feed->setObjectName(QStringLiteral("id106"));
  auto* howTo = new QLabel(ToQString(HowToAddServices()), &dialog);
  howTo->setObjectName(QStringLiteral("id107"));
  howTo->setWordWrap(true);
  howTo->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // OK and Cancel come last in creation and so in the default tab order.
  const auto [ok, cancel] = OkAndCancel(dialog);

  auto* layout = new QGridLayout(&dialog);
  layout->addWidget(RightLabel("Title:", &dialog), 0, 0);
  layout->addWidget(title, 0, 1, 1, 4);
  layout->addWidget(RightLabel("Keywords:", &dialog), 1, 0);
  layout->addWidget(keywords, 1, 1, 1, 4);
  layout->addWidget(fromList, 2, 0);
  layout->addWidget(list, 2, 1, 1, 4);
  layout->addWidget(typed, 3, 0);
  layout->addWidget(address, 3, 1, 1, 4);
  layout->addWidget(feed, 4, 1, 1, 4);
  layout->addWidget(howTo, 5, 0, 1, 5);
  layout->setColumnStretch(2, 1);
  layout->addWidget(ok, 6, 3);
  layout->addWidget(cancel, 6, 4);

  for (const Service& service : usable) list->addItem(ToQString(service.name));
  title->setText(ToQString(stored.Title));
  keywords->setText(ToQString(stored.Keywords));
  const bool none = usable.empty();
  howTo->setVisible(none);
  fromList->setEnabled(!none);
  // With no usable service the address is the only choice left, even when the stored search names
  // a service.
  if (stored.typed || none) {
    typed->setChecked(true);
    // Service holds an address only when typed is set. Otherwise it is a service's name, which
    // must not turn up in the address box.
    address->setText(ToQString(stored.typed ? stored.Service : ""));
    feed->setChecked(stored.typed && stored.feed);
    // The first service is selected in advance, so switching from the address to the list has a
    // valid choice ready.
    list->setCurrentIndex(none ? -1 : 0);
  } else {
    fromList->setChecked(true);
    // A new search starts on the first service; a stored one on its own, or on none when
    // it can no longer be used.
    list->setCurrentIndex(stored.Service.empty() ? 0 : list->findText(ToQString(stored.Service)));
  }
  title->setFocus();

  // Brings the enabled states in line with the controls. For OK it asks only for a title and for a
  // selected service or some address text; whether a typed address is well formed comes out when
  // OK calls WriteOutSearch.
  auto follow = [&] {
    list->setEnabled(fromList->isChecked());
    address->setEnabled(typed->isChecked());
    feed->setEnabled(typed->isChecked());
    const bool service = fromList->isChecked() ? list->currentIndex() >= 0 : !address->text().isEmpty();
    ok->setEnabled(!title->text().isEmpty() && service);
  };
  // The controls were filled before any signal is connected, so the first pass is called directly.
  follow();
  QObject::connect(title, &QLineEdit::textChanged, &dialog, follow);
  QObject::connect(address, &QLineEdit::textChanged, &dialog, follow);
  // Checking either radio button toggles the other, so this one signal covers both directions.
  QObject::connect(fromList, &QRadioButton::toggled, &dialog, follow);
  QObject::connect(list, &QComboBox::currentIndexChanged, &dialog, follow);
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
    SearchChoice choice;
    choice.Title = ReadEdit(title, kTitleMax);
    choice.Keywords = ReadEdit(keywords, kKeywordsMax);
    choice.typed = typed->isChecked();
    // A typed address is cut to kServiceMax here. A name from the list needs no cut, as
    // ReadServices already asked for it with the limit kNameMax.
    choice.Service = choice.typed ? ReadEdit(address, kServiceMax) : list->currentText().toStdString();
    // The check mark stays in the disabled box after a switch to the list, so it counts only for a
    // typed address. A listed service has its own feed setting.
    choice.feed = choice.typed && feed->isChecked();
    // Here an empty string means success; any other result is the text to show, and the dialog
    // stays open for a correction.
    const std::string problem = WriteOutSearch(iniFile, section, choice, usable);
    if (!problem.empty()) {
      ShowError(problem, &dialog);
      return;
    }
    dialog.done(1);
  });

  const int result = dialog.exec();
  // Escape and the close button end exec() with 0, which is reported as 2 like Cancel.
  return result == 1 ? 1 : 2;
}

}  // namespace websearch
