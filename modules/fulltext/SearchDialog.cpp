// The full-text module's search dialog.
#include "modules/fulltext/SearchDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "modules/shared/ModuleDialog.h"

namespace fulltext {

using modules::OkAndCancel;
using modules::ReadEdit;
using modules::RightLabel;
using modules::ToQString;

namespace {

// Counted in UTF-8 bytes, not characters: 40 two-byte letters make 80 bytes, so ReadEdit keeps 39
// of them, 78 bytes.
constexpr size_t kTitleMax = 79;
constexpr size_t kKeywordsMax = 512;

}  // namespace

// parms is the working copy throughout: LoadDefaults fills it from the section, the handlers
// overwrite it from the controls, and WriteOutSearch writes it out. After Cancel it may still hold
// an edited title, though the file is untouched.
int RunSearchDialog(QWidget* owner, Params& parms) {
  QDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("SEARCH"));
  dialog.setWindowTitle(QStringLiteral("WebCrawler Search"));

  auto* title = new QLineEdit(&dialog);
  title->setObjectName(QStringLiteral("id100"));
  title->setMinimumWidth(340);
  auto* keywords = new QLineEdit(&dialog);
  keywords->setObjectName(QStringLiteral("id101"));
  auto* hits = new QComboBox(&dialog);
  hits->setObjectName(QStringLiteral("id108"));
  hits->setEditable(false);
  auto* all = new QCheckBox(QStringLiteral("And"), &dialog);
  all->setObjectName(QStringLiteral("id109"));
  // Created after the input controls because Qt's default tab order follows creation. Cancel is
  // already connected here; OK gets its handler below.
  const auto [ok, cancel] = OkAndCancel(dialog);

  auto* layout = new QGridLayout(&dialog);
  layout->addWidget(RightLabel("Title:", &dialog), 0, 0);
  layout->addWidget(title, 0, 1, 1, 5);
  layout->addWidget(RightLabel("Keywords:", &dialog), 1, 0);
  layout->addWidget(keywords, 1, 1, 1, 5);
  layout->addWidget(RightLabel("Hits:", &dialog), 2, 0);
  layout->addWidget(hits, 2, 1);
  layout->addWidget(all, 2, 2);
  layout->setColumnStretch(3, 1);
  layout->addWidget(ok, 2, 4);
  layout->addWidget(cancel, 2, 5);

  LoadDefaults(parms);
  title->setText(ToQString(parms.Title));
  keywords->setText(ToQString(parms.Keywords));
  // The title was filled before textChanged is connected, so the starting state of OK has to be
  // set by hand.
  ok->setEnabled(!parms.Title.empty());
  for (const char* entry : kHitsEntries) hits->addItem(QString::fromLatin1(entry));
  // A stored number that matches no entry, such as "200", gives -1 and leaves the list without a
  // selection.
  hits->setCurrentIndex(HitsEntryFor(parms.maxHits));
  all->setChecked(parms.And);
  title->setFocus();

  QObject::connect(title, &QLineEdit::textChanged, &dialog, [&] {
    parms.Title = ReadEdit(title, kTitleMax);
    ok->setEnabled(!parms.Title.empty());
  });
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
    parms.Title = ReadEdit(title, kTitleMax);
    parms.Keywords = ReadEdit(keywords, kKeywordsMax);
    parms.And = all->isChecked();
    // No entry selected: the stored number of hits stays.
    if (hits->currentIndex() >= 0) parms.maxHits = hits->currentText().toStdString();
    // A failed write returns without done(), so the dialog keeps its texts and OK can be pressed
    // again.
    if (WriteOutSearch(parms) == 0) {
      modules::ShowError("The search could not be written to\n" + parms.IniFile, &dialog);
      return;
    }
    dialog.done(1);
  });

  const int result = dialog.exec();
  // Escape or the window's close button makes exec() return 0; the caller gets 2 for that, as for
  // Cancel.
  return result == 1 ? 1 : 2;
}

}  // namespace fulltext
