// The program's own dialogs, run modally as the program runs them: which button gives
// which answer, what they show, and what they hand back.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "app/Dialogs.h"
#include "platform/qt/QtInteraction.h"
#include "ui/AboutDialog.h"
#include "ui/DialogColours.h"
#include "ui/FirstRunDialog.h"
#include "ui/TipOfTheDayDialog.h"
#include "ui/TrawlDialogs.h"
#include "support/QtTestApp.h"

namespace {

using testsupport::App;

// Runs act on the dialog once it is up and modal, then runs the dialog to its end.
// act sees the dialog (nullptr when none came up) and must end it.
int WhileModal(const std::function<int()>& run, const std::function<void(QDialog*)>& act) {
  App();
  bool acted = false;
  std::function<void()> poll;
  poll = [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      QTimer::singleShot(5, poll);
      return;
    }
    acted = true;
    act(dialog);
    if (dialog->isVisible()) {  // a failed check left it up: end it so the test goes on
      ADD_FAILURE() << "the dialog was left open";
      dialog->reject();
    }
  };
  QTimer::singleShot(0, poll);
  const int result = run();
  EXPECT_TRUE(acted);
  return result;
}

void Click(QDialog* dialog, const char* objectName) {
  auto* button = dialog->findChild<QAbstractButton*>(objectName);
  ASSERT_NE(button, nullptr) << objectName;
  button->click();
}

void ExpectDialogColours(QWidget* dialog) {
  EXPECT_EQ(dialog->palette().color(QPalette::Window), QColor(192, 192, 192));
  EXPECT_EQ(dialog->palette().color(QPalette::WindowText), QColor(0, 0, 0));
}

struct FirstRunCase {
  const char* name;
  const char* button;  // nullptr: closed without a button
  int expected;
};

TEST(FirstRunDialog, EachWayOutGivesItsAnswer) {
  const FirstRunCase cases[] = {
      {"walk", "id1001", kIdWalkMeThrough},
      {"dont", "id1002", kIdDontWalkMeThrough},
      {"closed", nullptr, kIdDontWalkMeThrough},
  };
  for (const FirstRunCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::DialogRequest request{kDialogFirstRun, {}};
    const int result = WhileModal([&] { return ui::RunFirstRunDialog(nullptr, request); },
                                  [&](QDialog* dialog) {
                                    EXPECT_EQ(dialog->windowTitle(), "Trawl Jr. 16");
                                    EXPECT_EQ(dialog->findChild<QLabel*>("text")->text().toStdString(),
                                              kFirstRunText);
                                    EXPECT_EQ(dialog->findChild<QAbstractButton*>("id1001")->text(),
                                              "&Walk Me Through");
                                    EXPECT_EQ(dialog->findChild<QAbstractButton*>("id1002")->text(),
                                              "&Don't Walk Me Through");
                                    ExpectDialogColours(dialog);
                                    if (c.button)
                                      Click(dialog, c.button);
                                    else
                                      dialog->close();  // the window's close button
                                  });
    EXPECT_EQ(result, c.expected);
  }
}

struct TipCase {
  const char* name;
  const char* showIn;     // value "show" handed in; nullptr: none
  bool checkedShown;      // the check box as the dialog comes up
  bool toggle;            // the user clicks the check box once
  bool viaOk;             // ended with OK, or closed
  const char* showOut;
  int expected;
};

TEST(TipOfTheDayDialog, ShowsTheTipAndHandsBackTheCheckBox) {
  const TipCase cases[] = {
      {"cleared then OK", "1", true, true, true, "0", platform::kAnswerOk},
      {"kept then closed", "1", true, false, false, "1", platform::kAnswerCancel},
      {"off, set, closed", "0", false, true, false, "1", platform::kAnswerCancel},
      {"no value", nullptr, true, false, true, "1", platform::kAnswerOk},
  };
  for (const TipCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::DialogRequest request{kDialogTipOfTheDay, {{kValueTip, "Ctrl+L opens the selected result."}}};
    if (c.showIn) request.values[kValueShowTips] = c.showIn;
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
                                    if (c.toggle) box->click();
                                    if (c.viaOk)
                                      Click(dialog, "id1");
                                    else
                                      dialog->close();
                                  });
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(request.values[kValueShowTips], c.showOut);
  }
}

TEST(AboutDialog, ShowsProductVersionAndIcon) {
  platform::DialogRequest request = ui::AboutRequest();
  EXPECT_EQ(request.name, kDialogAbout);
  const int result = WhileModal([&] { return ui::RunAboutDialog(nullptr, request); },
                                [&](QDialog* dialog) {
                                  EXPECT_EQ(dialog->windowTitle(), "About");
                                  EXPECT_EQ(dialog->findChild<QLabel*>("id100")->text(), "Trawl Jr. 16");
                                  EXPECT_EQ(dialog->findChild<QLabel*>("id101")->text(), "Version 1.1");
                                  auto* icon = dialog->findChild<QLabel*>("id108");
                                  ASSERT_NE(icon, nullptr);
                                  EXPECT_FALSE(icon->pixmap().isNull());
                                  EXPECT_EQ(dialog->findChild<QAbstractButton*>("id1")->text(), "OK");
                                  ExpectDialogColours(dialog);
                                  Click(dialog, "id1");
                                });
  EXPECT_EQ(result, platform::kAnswerOk);
}

// Message boxes and file dialogs share the program's dialog colours.
TEST(DialogColours, ReachEveryDialogOnceInstalled) {
  App();
  ui::InstallDialogColours();
  QMessageBox box;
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
  const struct {
    const char* name;
    const char* caption;
    const char* button;
    int expected;
  } cases[] = {
      {kDialogFirstRun, "Trawl Jr. 16", "id1001", kIdWalkMeThrough},
      {kDialogTipOfTheDay, "Tip o' the Day", "id1", platform::kAnswerOk},
      {kDialogAbout, "About", "id1", platform::kAnswerOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::DialogRequest request{c.name, {}};
    const int result = WhileModal([&] { return seam.RunDialog(request); },
                                  [&](QDialog* dialog) {
                                    EXPECT_EQ(dialog->objectName(), c.name);
                                    EXPECT_EQ(dialog->windowTitle(), c.caption);
                                    Click(dialog, c.button);
                                  });
    EXPECT_EQ(result, c.expected);
  }
}

}  // namespace
