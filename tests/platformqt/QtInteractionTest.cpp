// The Qt interaction: message boxes as shown, dialogs by name, file dialogs, the status
// sink, the wait cursor and event dispatch, driven as a user would drive them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/DialogBinder.h"
#include "platform/qt/DialogForm.h"
#include "platform/qt/QtInteraction.h"
#include "support/QtTestApp.h"
#include "support/TestSupport.h"

namespace {

using namespace platform;
using platform::qt::QtInteraction;

using testsupport::App;

// What a shown message box looked like.
struct SeenBox {
  QString title;
  QString text;
  QMessageBox::StandardButtons buttons = {};
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  QWidget* parent = nullptr;
  Qt::WindowModality modality = Qt::NonModal;
  bool onTop = false;
};

// Once the next modal box is up, records it and presses button (NoButton: Escape).
void AnswerNextBox(SeenBox* seen, QMessageBox::StandardButton button) {
  // The zero timer can fire only inside a running event loop, and the box's own modal loop is the
  // first to run, so this must be called before the call that opens the box. The lambda copies the
  // pointer, not the record, so seen has to outlive that call.
  QTimer::singleShot(0, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen->title = box->windowTitle();
    seen->text = box->text();
    seen->buttons = box->standardButtons();
    // defaultButton() gives a widget, so standardButton() turns it back into the enum value. It
    // yields NoButton when the box has no standard default.
    seen->defaultButton = box->standardButton(box->defaultButton());
    seen->parent = box->parentWidget();
    seen->modality = box->windowModality();
    seen->onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (button == QMessageBox::NoButton) {
      // Closes the box with no button clicked. The cases below expect Ok for kOk, No for kYesNo
      // and Cancel for kYesNoCancel in that event.
      box->reject();
    } else {
      // The button must be one the box has, since button() returns null for any other. In the
      // cases below, press is therefore NoButton or a member of shown.
      box->button(button)->click();
    }
  });
}

TEST(QtInteraction, MessageBoxesShowExactlyWhatWasAsked) {
  App();
  QtInteraction interaction;
  struct BoxCase {
    Buttons buttons;
    QMessageBox::StandardButtons shown;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton press;
    Answer answer;
  };
  const BoxCase cases[] = {
      {Buttons::kOk, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, kAnswerOk},
      {Buttons::kOk, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::NoButton, kAnswerOk},
      {Buttons::kOkCancel, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Cancel,
       kAnswerCancel},
      {Buttons::kYesNo, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::Yes, kAnswerYes},
      {Buttons::kYesNo, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No, kAnswerNo},
      {Buttons::kYesNo, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::NoButton,
       kAnswerNo},
      {Buttons::kYesNoCancel, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
       QMessageBox::NoButton, kAnswerCancel},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    // A fresh record per case, so values seen in an earlier box cannot satisfy the checks when no
    // box was recorded.
    SeenBox seen;
    AnswerNextBox(&seen, c.press);
    MessageRequest request{"Are you sure you want to delete <b>Cars</b>?", "Warning", c.buttons};
    EXPECT_EQ(interaction.ShowMessage(request), c.answer);
    EXPECT_EQ(seen.title, "Warning");
    // text() returns the string as it was set, so this shows that the bold tags were neither
    // escaped nor stripped. It says nothing about how they are drawn.
    EXPECT_EQ(seen.text, "Are you sure you want to delete <b>Cars</b>?");
    EXPECT_EQ(seen.buttons, c.shown);
    EXPECT_EQ(seen.defaultButton, c.defaultButton);
  }
}

TEST(QtInteraction, OwnerAndModality) {
  App();
  QtInteraction interaction;
  QMainWindow window;
  // The window is never shown. It only has to exist and be registered before a request with
  // Owner::kMainWindow can be parented to it.
  interaction.SetMainWindow(&window);
  SeenBox seen;
  AnswerNextBox(&seen, QMessageBox::Ok);
  interaction.ShowMessage({"owned", "Note", Buttons::kOk, Owner::kMainWindow, Modality::kTask});
  EXPECT_EQ(seen.parent, &window);
  EXPECT_EQ(seen.modality, Qt::ApplicationModal);
  EXPECT_FALSE(seen.onTop);
  // The record is reused, but the second box overwrites every field, so parent has to go from the
  // window back to null.
  AnswerNextBox(&seen, QMessageBox::Ok);
  interaction.ShowMessage({"alone", "Notification", Buttons::kOk, Owner::kNone, Modality::kSystem});
  EXPECT_EQ(seen.parent, nullptr);
  EXPECT_TRUE(seen.onTop);
  // Task and system requests both come out application modal. What separates the two boxes is the
  // parent and the stay-on-top flag.
  EXPECT_EQ(seen.modality, Qt::ApplicationModal);
}

TEST(QtInteraction, RunsRegisteredDialogsAndReportsUnknownOnes) {
  App();
  QtInteraction interaction;
  QMainWindow window;
  interaction.SetMainWindow(&window);
  QWidget* givenParent = nullptr;
  // The handler gets the request by reference, so values it writes reach the caller's tip, and the
  // number it returns becomes the result of RunDialog.
  interaction.RegisterDialog("TIPOFDAY", [&](QWidget* parent, DialogRequest& request) {
    givenParent = parent;
    request.values["1000"] = "shown";
    return 1001;
  });
  DialogRequest tip{"TIPOFDAY", {}};
  EXPECT_EQ(interaction.RunDialog(tip), 1001);
  EXPECT_EQ(givenParent, &window);
  EXPECT_EQ(tip.values["1000"], "shown");

  // A name without a dialog: exactly one box says so, the seam's, on top of the others.
  platform::InstallInteraction(&interaction);
  std::vector<SeenBox> boxes;
  // A repeating timer, unlike the single shot in AnswerNextBox, closes and records each box it
  // finds, so a surplus second box would show up as a second entry.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      // Fills only title and text. The other members keep their defaults, and onTop is set on the
      // next line.
      boxes.push_back({box->windowTitle(), box->text()});
      boxes.back().onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      box->button(QMessageBox::Ok)->click();
    }
  });
  // Must be running before the request, because the call does not return until something presses
  // Ok.
  closer.start(5);
  DialogRequest missing{"NOSUCHDLG", {}};
  EXPECT_EQ(platform::RunDialogRequest(missing), -1);
  QElapsedTimer waited;
  // Events are pumped for 50 ms after the call has returned, room for several ticks of the 5 ms
  // timer to catch a box that opens late.
  waited.start();
  while (waited.elapsed() < 50) QApplication::processEvents();  // a second box would show by now
  closer.stop();
  platform::InstallInteraction(nullptr);
  // An assertion rather than an expectation, because the lines below index the first entry.
  ASSERT_EQ(boxes.size(), 1u);
  // The leading space belongs to the caption.
  EXPECT_EQ(boxes[0].title, " Cannot Create Dialog Box");
  EXPECT_EQ(boxes[0].text, "NOSUCHDLG");
  EXPECT_TRUE(boxes[0].onTop);
}

// A form with an event handler reports each change the user makes to an edit's text, with
// the text as it stands, and shows its end buttons disabled as the handler says: a disabled
// default button ignores Enter. Values shown again keep the edit's cursor where it was.
TEST(QtInteraction, FormsReportEditsAndDisableTheirEndButtons) {
  App();
  QDialog form;
  auto* edit = new QLineEdit(&form);
  edit->setObjectName(qt::ControlName(1005));
  QPushButton* next = qt::AddEndButton(&form, QStringLiteral("&Next >"), 4);
  next->setDefault(true);
  auto* layout = new QVBoxLayout(&form);
  layout->addWidget(edit);
  layout->addWidget(next);

  DialogRequest request{"STEP", {{"1005", ""}}};
  auto disabledFor = [](const DialogRequest& shown) {
    return shown.values.at("1005").empty() ? std::set<std::string>{"4"} : std::set<std::string>{};
  };
  request.disabled = disabledFor(request);
  std::vector<std::string> events;
  request.onEvent = [&](const DialogEvent& event, DialogRequest& shown, void*) {
    events.push_back(std::to_string(event.kind) + " " + event.control + " " + shown.values["1005"]);
    shown.disabled = disabledFor(shown);
    return kDialogStaysOpen;
  };
  bool stayedOpen = false;
  bool enabledAtOpen = true;
  QTimer::singleShot(0, [&] {
    enabledAtOpen = next->isEnabled();
    QTest::keyClick(edit, Qt::Key_Return);
    stayedOpen = form.isVisible();
    QTest::keyClicks(edit, "ad");
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClicks(edit, "bc");
    QTest::keyClick(edit, Qt::Key_Return);
    if (form.isVisible()) form.reject();  // Next stayed disabled
  });
  EXPECT_EQ(qt::RunForm(form, request, qt::StoreOn::kAnyEnd), 4);
  EXPECT_FALSE(enabledAtOpen);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(request.values["1005"], "abcd");
  const std::string edited = std::to_string(DialogEvent::kEdited) + " 1005 ";
  EXPECT_EQ(events, (std::vector<std::string>{edited + "a", edited + "ad", edited + "abd", edited + "abcd"}));
}

TEST(QtInteraction, ConvertsFileFilters) {
  struct FilterCase {
    const char* filter;
    QStringList expected;
  };
  // The input is label and pattern pairs split by bars. A label that already names its pattern is
  // kept, with trailing space trimmed. Otherwise the patterns are appended with semicolons turned
  // into spaces, so Pages with *.HTM;*.HTML becomes Pages (*.HTM *.HTML). An empty label takes the
  // pattern as its label.
  const FilterCase cases[] = {
      {"Trawl (*.TRW)|*.TRW||", {"Trawl (*.TRW)"}},
      {"Trawl (*.TRW) |*.TRW||", {"Trawl (*.TRW)"}},
      {"HTML (*.HTM)|*.HTM||", {"HTML (*.HTM)"}},
      {"Pages|*.HTM;*.HTML|All Files (*.*)|*.*||", {"Pages (*.HTM *.HTML)", "All Files (*.*)"}},
      {"|*.LOG||", {"*.LOG (*.LOG)"}},
      {"", {}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(QtInteraction::NameFilters(c.filter), c.expected);
  }
}

// Once the next file dialog is up, types name into it and accepts (empty: cancels).
void FillNextFileDialog(const QString& name, QStringList* filters) {
  QTimer::singleShot(0, [=] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    *filters = dialog->nameFilters();
    if (name.isEmpty()) {
      dialog->reject();
      return;
    }
    // The edit is looked up by the object name Qt's own widget dialog gives it. A native dialog
    // has no such child.
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText(name);
    // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
    // virtual, so the file dialog's own checks still run.
    static_cast<QDialog*>(dialog)->accept();  // as the Save or Open button does
  });
}

TEST(QtInteraction, FileDialogsGiveThePathOrNothing) {
  App();
  QtInteraction interaction;
  std::string dir = testsupport::MakeTempDir("dialogs");
  // Gives the open case a file to find and the overwrite case one to replace.
  testsupport::WriteFile(dir + "/Cars.TRW", "[Header]\r\n");
  FileDialogRequest request{"New", "Trawl (*.TRW) |*.TRW||", "TRW", dir + "/", false};
  QStringList filters;

  FillNextFileDialog("Boats", &filters);
  EXPECT_EQ(interaction.SaveFileDialog(request), dir + "/Boats.TRW");  // default extension added
  EXPECT_EQ(filters, QStringList{"Trawl (*.TRW)"});

  FillNextFileDialog("", &filters);
  EXPECT_EQ(interaction.SaveFileDialog(request), std::nullopt);

  FillNextFileDialog("Cars.TRW", &filters);
  EXPECT_EQ(interaction.OpenFileDialog(request), dir + "/Cars.TRW");

  // Replacing an existing file asks first; answering No keeps the dialog open.
  request.confirmOverwrite = true;
  SeenBox seen;
  // Written out instead of using FillNextFileDialog, because the dialog must be examined after
  // accept() and then closed by hand.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText("Cars.TRW");
    // Armed before accept(), which opens the overwrite question and waits in a nested loop. The
    // timer fires there and presses No.
    AnswerNextBox(&seen, QMessageBox::No);
    static_cast<QDialog*>(dialog)->accept();  // as the Save or Open button does
    EXPECT_TRUE(dialog->isVisible());
    // The refused overwrite left the dialog running, so it has to be cancelled for SaveFileDialog
    // to return.
    dialog->reject();
  });
  EXPECT_EQ(interaction.SaveFileDialog(request), std::nullopt);
  EXPECT_TRUE(seen.text.contains("Cars.TRW"));
}

TEST(QtInteraction, StatusCursorAndDispatch) {
  App();
  QtInteraction interaction;
  EXPECT_FALSE(interaction.IsBatch());
  std::vector<std::string> texts;
  interaction.SetStatusText(StatusPane::kMessage, "dropped");  // no sink yet
  interaction.SetStatusSink([&](StatusPane pane, const std::string& text) {
    texts.push_back(std::to_string(static_cast<int>(pane)) + ":" + text);
  });
  interaction.SetStatusText(StatusPane::kInclude, "NMO");
  // The pane is written as its number, 1 for kInclude. Comparing the whole vector also shows that
  // the text set before the sink existed was not kept and replayed.
  EXPECT_EQ(texts, std::vector<std::string>{"1:NMO"});

  interaction.SetWaitCursor(true);
  // Qt stacks override cursors, so two pushes would need two restores. Setting true twice and
  // false once must still leave no override cursor.
  interaction.SetWaitCursor(true);
  EXPECT_NE(QApplication::overrideCursor(), nullptr);
  interaction.SetWaitCursor(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  int ran = 0;
  QTimer::singleShot(0, [&] { ++ran; });
  interaction.DispatchMessages();  // the first call always processes
  EXPECT_EQ(ran, 1);
  QTimer::singleShot(0, [&] { ++ran; });
  QElapsedTimer wait;
  wait.start();
  // Spins without processing events, so the second timer stays pending for DispatchMessages to
  // run. The comparison lets the loop end only when more than the full interval has elapsed.
  while (wait.elapsed() <= QtInteraction::kDispatchInterval) {
  }
  interaction.DispatchMessages();  // once the interval is over, it processes again
  EXPECT_EQ(ran, 2);
}

// Texts set per link reach the bar thinned out, and the last one is there once the window
// next gets its turn, with nobody setting a text after it.
TEST(QtInteraction, FastStatusTextsEndWithTheFinalText) {
  App();
  QtInteraction interaction;
  std::vector<std::string> texts;
  interaction.SetStatusSink([&](StatusPane, const std::string& text) { texts.push_back(text); });
  for (int i = 0; i < 5000; ++i)
    interaction.SetStatusText(StatusPane::kMessage, "Adding - " + std::to_string(i));
  // Nothing has pumped events here yet, so these are the texts passed on during the loop itself:
  // fewer than 100 of 5000.
  EXPECT_LT(texts.size(), 100U);
  QElapsedTimer wait;
  wait.start();
  // back() needs at least one text to have arrived during the loop above. The 5000 ms limit makes
  // a lost final text a failure instead of a hang.
  while (texts.back() != "Adding - 4999" && wait.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  EXPECT_EQ(texts.back(), "Adding - 4999");
}

}  // namespace
