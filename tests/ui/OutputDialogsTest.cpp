// The forms of the report and run dialogs, run as the program runs them (through the Qt
// interaction, with their rules): the controls each shows, what a click on a box changes
// and enables, and what OK stores in the project file.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "output/HtmlFormat.h"
#include "platform/Profile.h"
#include "platform/qt/QtInteraction.h"
#include "support/ProjectFixture.h"
#include "support/QtTestApp.h"
#include "support/StandIns.h"
#include "support/WhileModal.h"
#include "ui/TrawlDialogs.h"
#include "unattended/RunPrefsDialog.h"
#include "unattended/ScheduleDialog.h"

namespace {

// The dialog tests here run calls that give nothing back.
void WhileModal(const std::function<void()>& run, const std::function<void(QDialog*)>& act) {
  // The lambda hands the helper a 0, which is dropped here. A test that cares about a dialog's
  // answer therefore checks it inside run, as the HTML Format and preferences tests do.
  testsupport::WhileModal(
      [&] {
        run();
        return 0;
      },
      act);
}

// Looks a control up by object name, "id" followed by the number, so "1017" finds id1017.
// findChild matches the type too: a control of another class than Widget counts as absent. Absence
// is recorded as a failure, so a test that expects a control to be missing calls findChild itself.
template <typename Widget = QWidget>
Widget* Control(QDialog* dialog, const char* id) {
  auto* control = dialog->findChild<Widget*>(QStringLiteral("id") + QString::fromLatin1(id));
  EXPECT_NE(control, nullptr) << id;
  return control;
}

// QAbstractButton is the common base of check boxes and radio buttons, so a test need not know
// which of the two a number belongs to.
bool Checked(QDialog* dialog, const char* id) { return Control<QAbstractButton>(dialog, id)->isChecked(); }
bool Enabled(QDialog* dialog, const char* id) { return Control(dialog, id)->isEnabled(); }
// A click as the user gives it: the button toggles (or presses) and reports the click.
void ClickOn(QDialog* dialog, const char* id) { Control<QAbstractButton>(dialog, id)->click(); }

// The dialog functions under test take a project path but no seam, so the fixture installs its own
// Qt interaction for them to reach. Each test works on a fresh project file and reads back what
// was stored through Key.
class OutputDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::App();
    ui::RegisterTrawlDialogs(seam);
    platform::InstallInteraction(&seam);
    dir = testsupport::MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    project = testsupport::WriteProject(dir, "FORMS", "Forms");
  }
  // The installed pointer refers to a member of this fixture, so it is taken back before the
  // fixture is destroyed.
  void TearDown() override { platform::InstallInteraction(nullptr); }
  std::string Key(const char* section, const char* key) {
    // The default "(none)" tells a key that was not written from one stored with a value.
    return platform::GetProfileString(project, section, key, "(none)", 600);
  }
  platform::qt::QtInteraction seam;
  std::string dir, project;
};

TEST_F(OutputDialogsTest, HtmlFormatBoxesFollowTheirPartners) {
  // The expected answer is compared when the call returns, which is after the second lambda has
  // clicked OK (id 1) on the open dialog.
  WhileModal([&] { EXPECT_EQ(HtmlFormatDialog(project, "W"), platform::kAnswerOk); },
             [&](QDialog* d) {
               EXPECT_EQ(d->windowTitle(), "Write HTML Format");
               EXPECT_EQ(Control<QAbstractButton>(d, "1014")->text(), "Non-Monitor&ed");
               EXPECT_TRUE(Checked(d, "1017"));
               EXPECT_TRUE(Checked(d, "1020"));
               EXPECT_TRUE(Checked(d, "1024"));
               ClickOn(d, "1018");  // primary Type: primary Subject goes
               EXPECT_FALSE(Checked(d, "1017"));
               ClickOn(d, "1018");  // neither primary: the secondaries are cleared and disabled
               EXPECT_FALSE(Checked(d, "1020"));
               EXPECT_FALSE(Enabled(d, "1019"));
               EXPECT_FALSE(Enabled(d, "1020"));
               // Choosing a primary again enables the secondaries but does not tick them. Both
               // were cleared above, so 1019 needs its own click to be stored as 1, while 1020
               // stays off.
               ClickOn(d, "1017");
               EXPECT_TRUE(Enabled(d, "1019"));
               ClickOn(d, "1019");
               ClickOn(d, "1015");
               ClickOn(d, "1016");  // Non-Viewed: Viewed goes
               EXPECT_FALSE(Checked(d, "1015"));
               ClickOn(d, "1025");
               ClickOn(d, "1");
             });
  // The end state of the clicks: 1017 on and 1018 off give PSubj 1 and PType 0; 1016 displaced
  // 1015, giving ExNonViewed 1 and ExViewed 0; 1025 took over from 1024, giving ByDate 1 and Alpha
  // 0.
  const std::pair<const char*, const char*> stored[] = {
      {"PSubj", "1"},    {"PType", "0"},       {"SSubj", "1"}, {"SType", "0"},
      {"ExViewed", "0"}, {"ExNonViewed", "1"}, {"Alpha", "0"}, {"ByDate", "1"},
  };
  for (const auto& [key, value] : stored) EXPECT_EQ(Key("W", key), value) << key;
}

TEST_F(OutputDialogsTest, AttendedPreferencesEnableHtmlFormatAndStoreOnOk) {
  WhileModal([&] { EXPECT_EQ(EditAttendedPreferences(project), platform::kAnswerOk); },
             [&](QDialog* d) {
               EXPECT_EQ(d->windowTitle(), "Attended Preferences");
               EXPECT_EQ(Control<QLineEdit>(d, "1021")->text(), "CURRENT.HTM");
               EXPECT_EQ(Control<QLineEdit>(d, "1003")->text(), "%b %1");
               EXPECT_TRUE(Checked(d, "1001"));
               EXPECT_TRUE(Checked(d, "1035"));
               EXPECT_EQ(d->findChild<QWidget*>("id1006"), nullptr);  // no pre-run in this one
               EXPECT_TRUE(Enabled(d, "1022"));
               // Button 1022 follows the latest choice: enabled at the start, disabled after 1005,
               // still disabled after 1012, enabled again after 1000.
               ClickOn(d, "1005");
               EXPECT_FALSE(Enabled(d, "1022"));
               ClickOn(d, "1012");
               EXPECT_FALSE(Enabled(d, "1022"));
               ClickOn(d, "1000");
               EXPECT_TRUE(Enabled(d, "1022"));
               // The %1 is stored as typed, not filled in, as the PostRun check below shows.
               Control<QLineEdit>(d, "1003")->setText("/usr/bin/true %1");
               ClickOn(d, "1002");
               ClickOn(d, "1");
             });
  EXPECT_EQ(Key("W", "Output"), "4");
  EXPECT_EQ(Key("W", "PostRun"), "/usr/bin/true %1");
  EXPECT_EQ(Key("W", "PostRunOn"), "1");
  EXPECT_EQ(Key("W", "Notify"), "1");
  EXPECT_EQ(Key("W", "DelaySeconds"), "60");  // rewritten as read
}

// HTML Format opens its dialog over this one; its OK stores its keys, this one's Cancel
// stores nothing.
TEST_F(OutputDialogsTest, UnattendedPreferencesOpenTheFormatOfSectionU) {
  WhileModal([&] { EXPECT_EQ(EditUnattendedPreferences(project), platform::kAnswerCancel); },
             [&](QDialog* d) {
               EXPECT_EQ(d->windowTitle(), "Unattended Preferences (when using /U option)");
               EXPECT_EQ(Control<QLineEdit>(d, "1011")->maxLength(), 3);
               EXPECT_EQ(Control<QLineEdit>(d, "1007")->text(), "LINKUP.EXE \"My Dialup\"");
               EXPECT_EQ(d->findChild<QWidget*>("id1035"), nullptr);
               Control<QLineEdit>(d, "1011")->setText("5");
               bool formatShown = false;
               // The timer is set before the click on 1022, because that click does not return
               // until the format dialog has closed. The callback runs inside that dialog's own
               // event loop, so the local flag it captures is still alive.
               QTimer::singleShot(0, [&] {
                 auto* format = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                 ASSERT_NE(format, nullptr);
                 // The name matters: had no second dialog opened, the active modal widget would be
                 // the outer one and the cast would still succeed.
                 formatShown = format->objectName() == "HTMLFORMAT";
                 format->findChild<QAbstractButton*>("id1008")->click();
                 format->findChild<QAbstractButton*>("id1")->click();
               });
               ClickOn(d, "1022");
               EXPECT_TRUE(formatShown);
               EXPECT_EQ(Control<QLineEdit>(d, "1011")->text(), "5");  // what was typed stays
               ClickOn(d, "2");
             });
  EXPECT_EQ(Key("U", "Old"), "1");
  EXPECT_EQ(Key("U", "DelaySeconds"), "(none)");
}

TEST_F(OutputDialogsTest, ScheduleEnablesTheDaysOrTheDateWithTheirOption) {
  // Made before the dialog opens, since the dialog reads the current schedule at once for its
  // label in 1208.
  testsupport::StandInCrontab crontab(dir);
  WhileModal([&] { EditSchedule(project, "/usr/bin/trawl"); },
             [&](QDialog* d) {
               EXPECT_EQ(d->windowTitle(), "Schedule");
               EXPECT_EQ(Control<QLabel>(d, "1208")->text(), "Nothing is scheduled for this project.");
               EXPECT_FALSE(Enabled(d, "1209"));
               EXPECT_FALSE(Enabled(d, "1210"));
               EXPECT_FALSE(Enabled(d, "1206"));
               ClickOn(d, "1204");
               EXPECT_TRUE(Enabled(d, "1210"));
               EXPECT_FALSE(Enabled(d, "1206"));
               ClickOn(d, "1214");
               Control<QSpinBox>(d, "1201")->setValue(7);
               Control<QSpinBox>(d, "1202")->setValue(5);
               // The minutes show with two digits in the box, yet reach the crontab line as a
               // plain 5.
               EXPECT_EQ(Control<QSpinBox>(d, "1202")->text(), "05");
               // The message that follows is answered by the next poll.
               QTimer::singleShot(0, [] {
                 if (auto* box = QApplication::activeModalWidget()) box->close();
               });
               ClickOn(d, "1");
             });
  // rfind with position 0 tests for a prefix. Cron reads the fields as minute, hour, day of month,
  // month and weekday, so 5 7 * * 5 is 07:05 on Fridays: the 7 from 1201, the 5 from 1202 and the
  // weekday from 1214.
  EXPECT_EQ(crontab.Table().rfind("5 7 * * 5 ", 0), 0u) << crontab.Table();
  EXPECT_NE(crontab.Table().find(" '/usr/bin/trawl' --batch /U /E '" + project + "' # "), std::string::npos)
      << crontab.Table();
}

}  // namespace
