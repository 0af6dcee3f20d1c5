// The program's own dialogs, run modally as the program runs them: which button gives
// which answer, what they show, and what they hand back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <string>

#include "app/Dialogs.h"
#include "output/HtmlFormat.h"
#include "platform/DialogBinder.h"
#include "platform/qt/QtInteraction.h"
#include "results/DatabaseCounts.h"
#include "results/ResultEditFields.h"
#include "support/QtTestApp.h"
#include "support/WhileModal.h"
#include "ui/AboutDialog.h"
#include "ui/DatabaseStatusDialog.h"
#include "ui/DialogColours.h"
#include "ui/FirstRunDialog.h"
#include "ui/ResultEditDialog.h"
#include "ui/TipOfTheDayDialog.h"
#include "ui/TrawlDialogs.h"
#include "unattended/RunPrefsDialog.h"
#include "unattended/ScheduleDialog.h"

namespace {

using testsupport::App;
using testsupport::WhileModal;

void Click(QDialog* dialog, const char* objectName) {
  // Searching for the common button base class finds push buttons, radio buttons and check boxes
  // alike. The assertion leaves only this helper, so a wrong name is reported by that name and the
  // null pointer is never used.
  auto* button = dialog->findChild<QAbstractButton*>(objectName);
  ASSERT_NE(button, nullptr) << objectName;
  button->click();
}

// Expects a grey window with black text. For disabled button text any colour but black passes,
// since only the difference from a usable button matters.
void ExpectDialogColours(QWidget* dialog) {
  EXPECT_EQ(dialog->palette().color(QPalette::Window), QColor(192, 192, 192));
  EXPECT_EQ(dialog->palette().color(QPalette::WindowText), QColor(0, 0, 0));
  // A button that cannot be pressed looks it.
  EXPECT_NE(dialog->palette().color(QPalette::Disabled, QPalette::ButtonText), QColor(0, 0, 0));
}

struct FirstRunCase {
  const char* name;
  const char* button;  // nullptr: closed without a button
  int expected;
};

// Closing the window must give the same answer as declining, so a user who dismisses the question
// is not led into the walk-through.
TEST(FirstRunDialog, EachWayOutGivesItsAnswer) {
  const FirstRunCase cases[] = {
      {"walk", "id1001", kIdWalkMeThrough},
      {"dont", "id1002", kIdDontWalkMeThrough},
      {"closed", nullptr, kIdDontWalkMeThrough},
  };
  for (const FirstRunCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::DialogRequest request{kDialogFirstRun, {}};
    // The first function blocks in the dialog's own event loop while the second acts on the open
    // dialog. The second must therefore end the dialog, or the first never returns its answer.
    const int result = WhileModal(
        [&] { return ui::RunFirstRunDialog(nullptr, request); },
        [&](QDialog* dialog) {
          // Everything shown is checked before the button is pressed, while the dialog is still
          // up. The & in a button's text marks its keyboard shortcut and is part of what text()
          // returns.
          EXPECT_EQ(dialog->windowTitle(), "Trawl Jr. 16");
          EXPECT_EQ(dialog->findChild<QLabel*>("text")->text().toStdString(), kFirstRunText);
          EXPECT_EQ(dialog->findChild<QAbstractButton*>("id1001")->text(), "&Walk Me Through");
          EXPECT_EQ(dialog->findChild<QAbstractButton*>("id1002")->text(), "&Don't Walk Me Through");
          ExpectDialogColours(dialog);
          if (c.button)
            Click(dialog, c.button);
          else
            dialog->close();  // the window's close button
        });
    EXPECT_EQ(result, c.expected);
  }
}

// One run of the tip dialog: the value handed in, what the user does, and what must come back. "1"
// stands for a checked box and "0" for a cleared one.
struct TipCase {
  const char* name;
  const char* showIn;   // the check box's value handed in; nullptr: none
  bool checkedShown;    // the check box as the dialog comes up
  bool toggle;          // the user clicks the check box once
  bool viaOk;           // ended with OK, or closed
  const char* showOut;  // nullptr: not handed back (none came in)
  int expected;
};

TEST(TipOfTheDayDialog, ShowsTheTipAndHandsBackTheCheckBox) {
  // The box's state is handed back however the dialog ends: in the third case "0" comes up
  // cleared, one click sets it, and closing still returns "1" along with the cancel answer. With
  // no value handed in, the box comes up checked and nothing is returned.
  const TipCase cases[] = {
      {"cleared then OK", "1", true, true, true, "0", platform::kAnswerOk},
      {"kept then closed", "1", true, false, false, "1", platform::kAnswerCancel},
      {"off, set, closed", "0", false, true, false, "1", platform::kAnswerCancel},
      {"no value", nullptr, true, false, true, nullptr, platform::kAnswerOk},
  };
  for (const TipCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::DialogRequest request{kDialogTipOfTheDay, {{kIdTipText, "Ctrl+L opens the selected result."}}};
    // The key is added only when there is a value, because a missing key is a case of its own and
    // differs from an empty text.
    if (c.showIn) request.values[kIdShowTips] = c.showIn;
    const int result = WhileModal([&] { return ui::RunTipOfTheDayDialog(nullptr, request); },
                                  [&](QDialog* dialog) {
                                    EXPECT_EQ(dialog->windowTitle(), "Tip o' the Day");
                                    EXPECT_EQ(dialog->findChild<QLabel*>("id1000")->text(),
                                              "Ctrl+L opens the selected result.");
                                    auto* box = dialog->findChild<QCheckBox*>("id1001");
                                    ASSERT_NE(box, nullptr);
                                    EXPECT_EQ(box->text(), "&Show Tips on Startup");
                                    EXPECT_EQ(box->isChecked(), c.checkedShown);
                                    ExpectDialogColours(dialog);
                                    // click() flips the box as a user would, so "1" comes back as
                                    // "0".
                                    if (c.toggle) box->click();
                                    if (c.viaOk)
                                      Click(dialog, "id1");
                                    else
                                      dialog->close();
                                  });
    EXPECT_EQ(result, c.expected);
    // The absent case uses count() because operator[] would insert the very key whose absence is
    // being tested.
    if (c.showOut)
      EXPECT_EQ(request.values[kIdShowTips], c.showOut);
    else
      EXPECT_EQ(request.values.count(kIdShowTips), 0u);
  }
}

TEST(AboutDialog, ShowsProductVersionAndIcon) {
  platform::DialogRequest request{kDialogAbout, {}};
  // The values come from the program's own AboutBoxValues and are copied into the request by
  // PutValues, so this test covers that path as well as the dialog's layout.
  AboutValues values = AboutBoxValues();
  platform::PutValues(request, values);
  const int result = WhileModal([&] { return ui::RunAboutDialog(nullptr, request); },
                                [&](QDialog* dialog) {
                                  EXPECT_EQ(dialog->windowTitle(), "About");
                                  EXPECT_EQ(dialog->findChild<QLabel*>("id100")->text(), "Trawl Jr. 16");
                                  EXPECT_EQ(dialog->findChild<QLabel*>("id101")->text(), "Version 1.1");
                                  auto* icon = dialog->findChild<QLabel*>("id108");
                                  ASSERT_NE(icon, nullptr);
                                  // A label without a picture returns a null pixmap, so this fails
                                  // when the icon could not be loaded.
                                  EXPECT_FALSE(icon->pixmap().isNull());
                                  EXPECT_EQ(dialog->findChild<QAbstractButton*>("id1")->text(), "OK");
                                  ExpectDialogColours(dialog);
                                  Click(dialog, "id1");
                                });
  EXPECT_EQ(result, platform::kAnswerOk);
}

// Values of the Add/Edit URL dialog by control id, as the logic hands them in.
using Values = std::map<std::string, std::string>;

// The starting point for every edit case. Of the four status radios, 1011 to 1014, only 1013 is
// set; 1008 and 1016 are independent check boxes. The control for id 1005 has the object name
// "id1005", and so on for the others. The texts include an ampersand and an accented letter on
// purpose, since both are easily changed on the way through a dialog.
Values EditResultValues() {
  return {{"1004", "Cars & Trucks"},
          {"1003", "Manual"},
          {"1005", "Café racers"},
          {"1006", "http://cars.example/racers"},
          {"1009", "First Found: 12/22/96 00:44:39"},
          {"1010", "Last Modified: 01/02/97 13:05:00"},
          {"1015", "Last Tagged: 01/03/97 08:00:09"},
          {"1011", "0"},
          {"1013", "1"},
          {"1012", "0"},
          {"1014", "0"},
          {"1008", "1"},
          {"1016", "0"}};
}

struct EditResultCase {
  const char* name;
  Values in;                           // over EditResultValues()
  const char* checkedRadio;            // the radio checked as the dialog comes up; nullptr: none
  // A std::function and not a plain pointer, because the edits capture the type and click helpers
  // of the test.
  std::function<void(QDialog*)> edit;  // what the user does before ending it
  const char* button;                  // "id1" OK, "id2" Cancel; nullptr: Escape
  int expected;
  Values out;  // over the values handed in
};

TEST(ResultEditDialog, ShowsTheResultAndHandsBackTheControls) {
  // Selecting everything first makes insert() replace the old text; without that the new text
  // would be added to it.
  auto type = [](QDialog* d, const char* id, const QString& text) {
    auto* box = d->findChild<QLineEdit*>(id);
    box->selectAll();
    box->insert(text);  // as typed over the old text (keyClicks cannot type non-ASCII)
  };
  auto click = [](QDialog* d, const char* id) { d->findChild<QAbstractButton*>(id)->click(); };
  // After OK the request holds the state of the controls; after Cancel or Escape it must equal
  // what was handed in, whatever was edited, so out is empty there. The case without a status
  // makes sure that OK does not pick one by itself.
  const EditResultCase cases[] = {
      {"unchanged OK", {}, "id1013", [](QDialog*) {}, "id1", platform::kAnswerOk, {}},
      {"edited OK",
       {},
       "id1013",
       [&](QDialog* d) {
         type(d, "id1005", "Café racers & more");
         type(d, "id1006", "http://cars.example/more");
         // The status radios exclude one another, so this click also clears id1013. That is why
         // the expected values list both 1013 and 1014.
         click(d, "id1014");
         // Check boxes simply flip: 1008 goes from "1" to "0", and 1016 below from "0" to "1".
         click(d, "id1008");
         click(d, "id1016");
       },
       "id1",
       platform::kAnswerOk,
       {{"1005", "Café racers & more"},
        {"1006", "http://cars.example/more"},
        {"1013", "0"},
        {"1014", "1"},
        {"1008", "0"},
        {"1016", "1"}}},
      {"no status stays none",
       {{"1013", "0"}},
       nullptr,
       [](QDialog*) {},
       "id1",
       platform::kAnswerOk,
       {{"1013", "0"}}},
      {"edited then Cancel",
       {},
       "id1013",
       [&](QDialog* d) {
         type(d, "id1005", "Other");
         // Changes a radio as well as the text, so that Cancel is shown to discard both kinds of
         // edit.
         click(d, "id1011");
       },
       "id2",
       platform::kAnswerCancel,
       {}},
      {"Escape",
       {},
       "id1013",
       [&](QDialog* d) { type(d, "id1005", "Other"); },
       nullptr,
       platform::kAnswerCancel,
       {}},
  };
  for (const EditResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::DialogRequest request{results::kDialogEditResult, EditResultValues()};
    for (const auto& [id, value] : c.in) request.values[id] = value;
    // Copied after the case's own inputs are in place and before the dialog runs. A later copy
    // would already contain the dialog's changes and the comparison at the end could not fail on
    // them.
    Values expected = request.values;
    for (const auto& [id, value] : c.out) expected[id] = value;
    const int result = WhileModal(
        [&] { return ui::RunResultEditDialog(nullptr, request); },
        [&](QDialog* dialog) {
          EXPECT_EQ(dialog->objectName(), "URLEDIT");
          EXPECT_EQ(dialog->windowTitle(), "Add/Edit URL");
          ExpectDialogColours(dialog);
          QStringList labels;
          // Labels that show a value have an object name and the fixed captions have none, so an
          // empty name picks out the captions. The list is compared in order, so the order in
          // which the captions are found matters too.
          for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->objectName().isEmpty()) labels << label->text();
          EXPECT_EQ(labels, QStringList({"Subject:", "Search:", "Title:", "URL:"}));
          // These five are shown as labels, so the user can read them but not edit them.
          for (const char* id : {"1004", "1003", "1009", "1010", "1015"}) {
            auto* text = dialog->findChild<QLabel*>(QStringLiteral("id") + id);
            ASSERT_NE(text, nullptr) << id;
            // text() returns exactly what was set on the label, so the subject must still read
            // "Cars & Trucks" with a single ampersand.
            EXPECT_EQ(text->text().toStdString(), request.values[id]) << id;
          }
          EXPECT_EQ(dialog->findChild<QLineEdit*>("id1005")->text().toStdString(), request.values["1005"]);
          EXPECT_EQ(dialog->findChild<QLineEdit*>("id1006")->text().toStdString(), request.values["1006"]);
          const struct {
            const char* id;
            const char* text;
          } buttons[] = {{"id1011", "&New"},      {"id1013", "&Modified"}, {"id1012", "&Old"},
                         {"id1014", "&Rejected"}, {"id1008", "Moni&tor"},  {"id1016", "&Viewed"},
                         {"id1", "OK"},           {"id2", "Cancel"},       {"id1025", "&Help"}};
          for (const auto& b : buttons) {
            auto* button = dialog->findChild<QAbstractButton*>(b.id);
            ASSERT_NE(button, nullptr) << b.id;
            EXPECT_EQ(button->text(), b.text);
            // Only the radios depend on the case; the two check boxes are tested separately below.
            if (qobject_cast<QRadioButton*>(button)) {
              // The null test comes first because a std::string must not be compared with a null
              // pointer. With no radio named, each of the four must be unchecked. Wrapping the id
              // in a string compares the characters and not the addresses.
              EXPECT_EQ(button->isChecked(), c.checkedRadio && std::string(b.id) == c.checkedRadio) << b.id;
            }
          }
          // Fixed expectations are enough here, because no case hands in anything but the base
          // values "1" for 1008 and "0" for 1016.
          EXPECT_TRUE(dialog->findChild<QAbstractButton*>("id1008")->isChecked());
          EXPECT_FALSE(dialog->findChild<QAbstractButton*>("id1016")->isChecked());
          // Being the default button, OK is what the Enter key presses.
          EXPECT_TRUE(dialog->findChild<QPushButton*>("id1")->isDefault());
          // Help has nothing to open yet and leaves the dialog up.
          click(dialog, "id1025");
          EXPECT_TRUE(dialog->isVisible());
          // The edits come after all the checks above, which expect the dialog exactly as it first
          // appeared.
          c.edit(dialog);
          if (c.button)
            click(dialog, c.button);
          else
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
    EXPECT_EQ(result, c.expected);
    // Compares the whole map, so a key that the dialog added or dropped fails the test just as a
    // wrong value does.
    EXPECT_EQ(request.values, expected);
  }
}

TEST(DatabaseStatusDialog, ShowsEachCountBesideItsLabel) {
  // The counts fit together as in a real table: 300 + 4 + 830 + 100 makes the total of 1234, valid
  // is 1234 - 100 = 1134, and 7 + 1227 and 0 + 1234 each give the total again. The zero makes sure
  // that an empty count is shown as "0" and not left blank.
  const struct {
    const char* label;
    const char* id;
    const char* count;
  } rows[] = {{"Total Records", "101", "1234"}, {"New", "112", "300"},
              {"Modified", "111", "4"},         {"Old", "110", "830"},
              {"Rejects", "104", "100"},        {"Valid", "105", "1134"},
              {"Monitored", "106", "7"},        {"Non-Monitored", "109", "1227"},
              {"Viewed", "107", "0"},           {"Non-Viewed", "108", "1234"}};
  platform::DialogRequest request{results::kDialogDatabaseStatus, {}};
  for (const auto& r : rows) request.values[r.id] = r.count;
  const Values handedIn = request.values;
  // Close ends it with OK, Escape as cancelled; neither changes the values.
  for (const bool viaClose : {true, false}) {
    SCOPED_TRACE(viaClose ? "Close" : "Escape");
    const int result =
        WhileModal([&] { return ui::RunDatabaseStatusDialog(nullptr, request); },
                   [&](QDialog* dialog) {
                     EXPECT_EQ(dialog->objectName(), "DBSTATUS");
                     EXPECT_EQ(dialog->windowTitle(), "Database Status");
                     ExpectDialogColours(dialog);
                     for (const auto& r : rows) {
                       SCOPED_TRACE(r.label);
                       auto* count = dialog->findChild<QLabel*>(QStringLiteral("id") + r.id);
                       ASSERT_NE(count, nullptr);
                       EXPECT_EQ(count->text(), r.count);
                       // alignment() combines horizontal and vertical flags, so the right-hand one
                       // is tested by itself and not by equality.
                       EXPECT_TRUE(count->alignment() & Qt::AlignRight);
                       QLabel* label = nullptr;
                       for (QLabel* l : dialog->findChildren<QLabel*>())
                         if (l->text() == r.label && l->objectName().isEmpty()) label = l;
                       ASSERT_NE(label, nullptr);
                       // Beside it: the same line, to its left.
                       EXPECT_NEAR(label->geometry().center().y(), count->geometry().center().y(), 2);
                       EXPECT_LT(label->geometry().right(), count->geometry().left());
                     }
                     auto* close = dialog->findChild<QPushButton*>("id1");
                     ASSERT_NE(close, nullptr);
                     EXPECT_EQ(close->text(), "Close");
                     if (viaClose)
                       close->click();
                     else
                       QTest::keyClick(dialog, Qt::Key_Escape);
                   });
    // The Close button carries the id of OK and gives its answer, while Escape counts as
    // cancelled.
    EXPECT_EQ(result, viaClose ? platform::kAnswerOk : platform::kAnswerCancel);
    EXPECT_EQ(request.values, handedIn);
  }
}

// Message boxes and file dialogs share the program's dialog colours.
TEST(DialogColours, ReachEveryDialogOnceInstalled) {
  // Qt needs an application object before the first widget is built, so this has to stay ahead of
  // the boxes below.
  App();
  ui::InstallDialogColours();
  QMessageBox box;
  // The box is never shown, so polishing is asked for here; otherwise its final palette might not
  // be applied yet when the colours are read.
  box.ensurePolished();
  {
    SCOPED_TRACE("message box");
    ExpectDialogColours(&box);
  }
  QFileDialog files;
  files.ensurePolished();
  {
    SCOPED_TRACE("file dialog");
    ExpectDialogColours(&files);
  }
}

// The logic asks for its dialogs by name through the seam; each name brings up its own.
TEST(TrawlDialogs, RegisteredUnderTheirNames) {
  platform::qt::QtInteraction seam;
  ui::RegisterTrawlDialogs(seam);
  // One button per dialog is enough, chosen so that pressing it ends the dialog. The Schedule
  // entry uses a button with an answer of its own, which shows that such answers pass through the
  // seam unchanged.
  const struct {
    const char* name;
    const char* caption;
    const char* button;
    int expected;
  } cases[] = {
      {kDialogFirstRun, "Trawl Jr. 16", "id1001", kIdWalkMeThrough},
      {kDialogTipOfTheDay, "Tip o' the Day", "id1", platform::kAnswerOk},
      {kDialogAbout, "About", "id1", platform::kAnswerOk},
      {results::kDialogEditResult, "Add/Edit URL", "id2", platform::kAnswerCancel},
      {results::kDialogDatabaseStatus, "Database Status", "id1", platform::kAnswerOk},
      {kDialogHtmlFormat, "Write HTML Format", "id2", platform::kAnswerCancel},
      {kDialogAttendedPrefs, "Attended Preferences", "id1", platform::kAnswerOk},
      {kDialogUnattendedPrefs, "Unattended Preferences (when using /U option)", "id2",
       platform::kAnswerCancel},
      {kDialogSchedule, "Schedule", "id1209", kIdScheduleRemove},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No values are handed in, so this also shows that each dialog comes up without them.
    platform::DialogRequest request{c.name, {}};
    const int result = WhileModal([&] { return seam.RunDialog(request); },
                                  [&](QDialog* dialog) {
                                    // The object name equals the name asked for, so a dialog
                                    // registered under another's name is caught here even before
                                    // its caption is compared.
                                    EXPECT_EQ(dialog->objectName(), c.name);
                                    EXPECT_EQ(dialog->windowTitle(), c.caption);
                                    Click(dialog, c.button);
                                  });
    EXPECT_EQ(result, c.expected);
  }
}

}  // namespace
