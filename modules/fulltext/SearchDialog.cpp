// The full-text module's search dialog.
#include "modules/fulltext/SearchDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Interaction.h"
#include "platform/Utf8.h"

namespace fulltext {

namespace {

constexpr size_t kTitleMax = 79;
constexpr size_t kKeywordsMax = 512;

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The limit counts UTF-8 bytes, not characters: with 79, a title of two-byte letters keeps 39 of
// them.
std::string Read(const QLineEdit* edit, size_t maxBytes) {
  return platform::CutUtf8(edit->text().toStdString(), maxBytes);
}

QLabel* Label(const char* text, QWidget* parent) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

}  // namespace

// parms is the working record that the handlers below change through references, so its Title
// follows the typing even when the dialog is then cancelled; only the file stays as it was. The
// references hold because the handlers run inside exec, while the locals still exist. The widgets
// are children of the dialog and go with it on return.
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
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ok->setObjectName(QStringLiteral("id1"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
  cancel->setObjectName(QStringLiteral("id2"));

  auto* layout = new QGridLayout(&dialog);
  layout->addWidget(Label("Title:", &dialog), 0, 0);
  layout->addWidget(title, 0, 1, 1, 5);
  layout->addWidget(Label("Keywords:", &dialog), 1, 0);
  layout->addWidget(keywords, 1, 1, 1, 5);
  layout->addWidget(Label("Hits:", &dialog), 2, 0);
  layout->addWidget(hits, 2, 1);
  layout->addWidget(all, 2, 2);
  layout->setColumnStretch(3, 1);
  layout->addWidget(ok, 2, 4);
  layout->addWidget(cancel, 2, 5);

  LoadDefaults(parms);
  title->setText(ToQString(parms.Title));
  keywords->setText(ToQString(parms.Keywords));
  // Set by hand because textChanged is connected only further down, so filling the title box above
  // does not reach that handler.
  ok->setEnabled(!parms.Title.empty());
  for (const char* entry : kHitsEntries) hits->addItem(QString::fromLatin1(entry));
  // The entries must be in the list already. A stored number that matches none gives -1 and leaves
  // the list without a selection.
  hits->setCurrentIndex(HitsEntryFor(parms.maxHits));
  all->setChecked(parms.And);
  title->setFocus();

  QObject::connect(title, &QLineEdit::textChanged, &dialog, [&] {
    parms.Title = Read(title, kTitleMax);
    ok->setEnabled(!parms.Title.empty());
  });
  QObject::connect(cancel, &QPushButton::clicked, &dialog, [&] { dialog.done(2); });
  // Reads the boxes afresh, since only the title is tracked while typing. The record is complete
  // before WriteOutSearch builds the form data from it.
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
    parms.Title = Read(title, kTitleMax);
    parms.Keywords = Read(keywords, kKeywordsMax);
    parms.And = all->isChecked();
    // No entry selected: the stored number of hits stays.
    if (hits->currentIndex() >= 0) parms.maxHits = hits->currentText().toStdString();
    if (WriteOutSearch(parms) == 0) {
      platform::MessageRequest request;
      request.text = "The search could not be written to\n" + parms.IniFile;
      request.caption = "Error";
      request.ownerWindow = &dialog;
      platform::CurrentInteraction().ShowMessage(request);
      // Leaves the dialog open with the entries intact, so the user can try again or cancel.
      return;
    }
    dialog.done(1);
  });

  const int result = dialog.exec();
  // Escape or the window's close button ends exec with QDialog's own rejected code, 0, which is
  // turned into 2 here like Cancel.
  return result == 1 ? 1 : 2;
}

}  // namespace fulltext
