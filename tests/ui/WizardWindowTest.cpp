// The search wizard, Select A Search and the full-text module's own dialog through the
// window, driven by control ids as a person would drive them, with the real module in the
// program directory and the demo search service answering its searches.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/CIsDoc.h"
#include "app/ProjectCommands.h"
#include "app/Wizard.h"
#include "platform/Profile.h"
#include "platform/SettingsFile.h"
#include "platform/qt/QtInteraction.h"
#include "support/DemoService.h"
#include "support/ModuleFixture.h"
#include "support/ProjectFixture.h"
#include "support/QtTestApp.h"
#include "ui/CMainFrame.h"
#include "ui/TrawlDialogs.h"

namespace {

// The program's own interaction with its dialogs, but message boxes recorded, not shown.
class WindowInteraction : public platform::qt::QtInteraction {
 public:
  std::vector<std::string> messages;
  // The answer to the boxes of a caption; OK to the others.
  std::map<std::string, platform::Answer> answerTo;
  platform::Answer ShowMessage(const platform::MessageRequest& request) override {
    messages.push_back("[" + request.caption + "] " + request.text);
    auto answer = answerTo.find(request.caption);
    return answer == answerTo.end() ? platform::kAnswerOk : answer->second;
  }
  // The messages but those of one caption (the "Notification" that ends a run).
  std::vector<std::string> MessageLinesExcept(const std::string& caption) const {
    std::vector<std::string> lines;
    for (const std::string& m : messages)
      if (m.rfind("[" + caption + "] ", 0) != 0) lines.push_back(m);
    return lines;
  }
};

// One dialog a person deals with: its objectName and what they do in it.
struct Step {
  const char* dialog;
  std::function<void(QDialog*)> act;
};

// Runs run() while a person takes the steps, each in the next modal dialog of its name.
void WithSteps(const std::function<void()>& run, std::deque<Step> steps) {
  struct State {
    std::deque<Step> steps;
    QPointer<QDialog> last;
    bool over = false;
    int strayPolls = 0;
    void Poll(const std::shared_ptr<State>& self) {
      if (over || steps.empty()) return;
      // Looks again later, also while this step's action waits in a dialog of its own.
      QTimer::singleShot(5, [self] { self->Poll(self); });
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible() || dialog == last ||
          dialog->objectName() != QString::fromLatin1(steps.front().dialog)) {
        // Another dialog that stays up: the step's own never came. Closes it rather than
        // waiting for ever.
        if (dialog && dialog != last && ++strayPolls > 4000) {
          ADD_FAILURE() << dialog->objectName().toStdString() << " came instead of " << steps.front().dialog;
          strayPolls = 0;
          dialog->reject();
        }
        return;
      }
      strayPolls = 0;
      Step step = steps.front();
      steps.pop_front();
      last = dialog;
      step.act(dialog);
      last = nullptr;  // a dialog that stays open may be the next step's too
    }
  };
  auto state = std::make_shared<State>();
  state->steps = std::move(steps);
  QTimer::singleShot(0, [state] { state->Poll(state); });
  run();
  state->over = true;
  EXPECT_TRUE(state->steps.empty()) << state->steps.size() << " steps not taken, the next in "
                                    << state->steps.front().dialog;
}

template <class Control>
Control* Find(QDialog* dialog, int id) {
  auto* control = dialog->findChild<Control*>(QStringLiteral("id%1").arg(id));
  EXPECT_NE(control, nullptr) << dialog->objectName().toStdString() << " id" << id;
  return control;
}

void Click(QDialog* dialog, int id) {
  if (auto* button = Find<QAbstractButton>(dialog, id)) button->click();
}

bool Enabled(QDialog* dialog, int id) {
  auto* button = Find<QAbstractButton>(dialog, id);
  return button && button->isEnabled();
}

void Type(QDialog* dialog, int id, const QString& text) {
  auto* edit = Find<QLineEdit>(dialog, id);
  if (!edit) return;
  edit->clear();
  QTest::keyClicks(edit, text);
}

class WizardWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::App();
    ASSERT_TRUE(service.Running()) << service.Error();
    dir = testsupport::MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    project = testsupport::WriteProject(dir, "Demo", "Demo");
    testsupport::InstallModules({{testsupport::FullTextModulePath(), "fulltext.QMX"}});
    WriteSettingText("FullText", "Server", "127.0.0.1:" + std::to_string(service.Port()));
    ui::RegisterTrawlDialogs(interaction);
    platform::InstallInteraction(&interaction);
    frame = std::make_unique<CMainFrame>(doc);
    interaction.SetMainWindow(frame.get());
    interaction.SetStatusSink([this](platform::StatusPane pane, const std::string& text) {
      if (frame) frame->SetPaneText(pane, text);
    });
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    ASSERT_EQ(OpenProject(doc, project), 1);
  }
  void TearDown() override {
    interaction.SetMainWindow(nullptr);
    interaction.SetStatusSink(nullptr);
    frame.reset();
    platform::InstallInteraction(nullptr);
  }
  CSubject* Subject(const std::string& title) {
    for (const auto& s : doc.m_subjects)
      if (s->m_szTitle == title) return s.get();
    return nullptr;
  }

  testsupport::DemoService service;
  WindowInteraction interaction;
  CIsDoc doc;
  std::unique_ptr<CMainFrame> frame;
  std::string dir, project;
};

// A newcomer's first subject: Action > Add Subject, a topic, keywords, Finish; the run
// fills the Results pane from the demo service.
TEST_F(WizardWindowTest, AddSubjectTopicKeywordsFinishAndTheResultsCome) {
  WithSteps([&] { ASSERT_TRUE(frame->TriggerCommand(4003)); },
            {
                {"WYZ_SUBJECT",
                 [](QDialog* d) {
                   EXPECT_EQ(d->windowTitle(), "Enter Subject");
                   EXPECT_FALSE(Enabled(d, 1058));
                   EXPECT_FALSE(Enabled(d, 4));
                   Type(d, 1005, "Image editing");
                   EXPECT_TRUE(Enabled(d, 1058));
                   EXPECT_TRUE(Enabled(d, 4));
                   Click(d, 4);
                 }},
                {"WYZ_KEYWORDS",
                 [](QDialog* d) {
                   EXPECT_EQ(d->windowTitle(), "Enter Keywords");
                   EXPECT_EQ(Find<QLineEdit>(d, 1002)->text(), "Image editing");
                   EXPECT_EQ(Find<QLabel>(d, 1004)->text(), "Image editing");
                   EXPECT_TRUE(Find<QCheckBox>(d, 1003)->isChecked());
                   Type(d, 1002, "   ");
                   for (int id : {1058, 4, 3}) EXPECT_FALSE(Enabled(d, id)) << id;
                   Type(d, 1002, "image editing");
                   for (int id : {1058, 4, 3}) EXPECT_TRUE(Enabled(d, id)) << id;
                   Click(d, 1058);
                 }},
            });
  CSubject* subject = Subject("Image editing");
  ASSERT_NE(subject, nullptr);
  ASSERT_EQ(subject->m_searches.size(), 1u);
  EXPECT_EQ(subject->m_searches[0]->m_szTitle, "WebCrawler-image editing");
  // The bar shows the run's last text once the window has its turn.
  (void)QTest::qWaitFor([&] { return frame->PaneText(platform::StatusPane::kMessage) == "Search Completed"; },
                        2000);
  EXPECT_EQ(frame->PaneText(platform::StatusPane::kMessage), "Search Completed");
  EXPECT_GT(doc.ResultsPane().List().GetCount(), 5);
  EXPECT_TRUE(interaction.MessageLinesExcept("Notification").empty()) << interaction.messages.front();
}

// Select A Search with two modules, driven by the mouse alone: a click on the other line
// shows its description and keeps it highlighted, Create Search... calls the clicked
// module, and a double click on a line that was not selected creates a search with it.
TEST_F(WizardWindowTest, SelectASearchFollowsTheMouse) {
  testsupport::InstallModules({{testsupport::TestModulePath("good"), "good.QMX"},
                               {testsupport::TestModulePath("partial"), "partial.QMX"}});
  testsupport::WriteSubjectFile(dir + "/Demo.DIR/MICE1.TPK", "Mice", {{1, "Manual"}});
  ASSERT_EQ(OpenProject(doc, project), 1);
  interaction.answerTo["Test module"] = platform::kAnswerYes;
  const std::map<std::string, std::string> descriptions = {
      {"Test Module", "Searches nothing: a module for the tests."},
      {"Partial", "No Description Available"},
  };
  WithSteps([&] { ASSERT_TRUE(frame->TriggerCommand(4002)); },
            {{"SELSRCH", [&](QDialog* d) {
                auto* list = Find<QListWidget>(d, 1000);
                auto* description = Find<QPlainTextEdit>(d, 1002);
                ASSERT_EQ(list->count(), 2);
                auto row = [&](const QString& name) {
                  return list->row(list->findItems(name, Qt::MatchExactly).value(0));
                };
                // A double click as the window system sends one: a click, then the
                // double-click event and its release.
                auto press = [&](QWidget* widget, QPoint at = {}, bool twice = false) {
                  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
                  if (twice) {
                    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
                    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
                  }
                  QApplication::processEvents();
                };
                auto centre = [&](int r) { return list->visualItemRect(list->item(r)).center(); };
                EXPECT_EQ(list->currentRow(), 0);
                EXPECT_EQ(description->toPlainText().toStdString(),
                          descriptions.at(list->item(0)->text().toStdString()));
                // Each line in turn, the one not selected first.
                for (int r : {1, 0}) {
                  const std::string name = list->item(r)->text().toStdString();
                  SCOPED_TRACE(name);
                  press(list->viewport(), centre(r));
                  EXPECT_EQ(list->currentRow(), r);
                  EXPECT_TRUE(list->item(r)->isSelected());
                  EXPECT_EQ(description->toPlainText().toStdString(), descriptions.at(name));
                }
                // Create Search... on the clicked line asks that module, and the line stays.
                const int partial = row("Partial");
                press(list->viewport(), centre(partial));
                press(Find<QPushButton>(d, 1));
                EXPECT_EQ(interaction.messages,
                          std::vector<std::string>{"[Error] The DOSEARCHDIALOG failed."});
                EXPECT_TRUE(list->item(partial)->isSelected());
                // A double click on the other line: its module's dialog accepts a search.
                const int good = row("Test Module");
                press(list->viewport(), centre(good), true);
                EXPECT_TRUE(list->item(good)->isSelected());
                EXPECT_EQ(interaction.messages.back(), "[Test module] Accept the search?");
                press(Find<QPushButton>(d, 2));
              }}});
  CSubject* subject = Subject("Mice");
  ASSERT_NE(subject, nullptr);
  ASSERT_EQ(subject->m_searches.size(), 2u);
  EXPECT_EQ(subject->m_searches[1]->m_szTitle, "Test search 2");
  EXPECT_EQ(interaction.messages.size(), 2u);
}

TEST_F(WizardWindowTest, SearchNowOffersItsChoicesOnlyWithStartTicked) {
  testsupport::WriteSubjectFile(dir + "/Demo.DIR/AUDIO1.TPK", "Audio players", {});
  ASSERT_EQ(OpenProject(doc, project), 1);
  WithSteps([&] { ASSERT_TRUE(frame->TriggerCommand(4507)); },
            {
                {"WYZ_KEYWORDS", [](QDialog* d) { Click(d, 4); }},
                {"WYZ_SEARCHNOW",
                 [](QDialog* d) {
                   EXPECT_EQ(d->windowTitle(), "Search Now");
                   auto* start = Find<QCheckBox>(d, 1000);
                   EXPECT_TRUE(start->isChecked());
                   EXPECT_TRUE(Find<QRadioButton>(d, 1001)->isChecked());
                   EXPECT_TRUE(Find<QRadioButton>(d, 1002)->isEnabled());
                   start->click();
                   EXPECT_FALSE(Find<QRadioButton>(d, 1001)->isEnabled());
                   EXPECT_FALSE(Find<QRadioButton>(d, 1002)->isEnabled());
                   Click(d, 1058);
                 }},
            });
  ASSERT_NE(Subject("Audio players"), nullptr);
  EXPECT_EQ(Subject("Audio players")->m_searches.size(), 1u);
  EXPECT_EQ(doc.ResultsPane().List().GetCount(), 0);  // no run was started
  // The walk-through overview.
  WithSteps([&] { ShowWalkThrough(doc); }, {{"WALKME", [](QDialog* d) {
                                               EXPECT_EQ(d->windowTitle(), "Walk Me Through - Steps");
                                               Click(d, 1);
                                             }}});
}

// Add One Search: the module list with its description, two searches made with the
// module's own dialog in one opening (a cancelled one between), then Edit on one of them.
TEST_F(WizardWindowTest, SelectASearchAndTheModulesDialog) {
  testsupport::WriteSubjectFile(dir + "/Demo.DIR/COMPRES1.TPK", "Compression", {{1, "Manual"}});
  ASSERT_EQ(OpenProject(doc, project), 1);
  auto fill = [](const char* title, const char* keywords, int hits) {
    return [=](QDialog* d) {
      EXPECT_EQ(d->windowTitle(), "WebCrawler Search");
      EXPECT_FALSE(Enabled(d, 1));
      Type(d, 100, title);
      Type(d, 101, keywords);
      Find<QComboBox>(d, 108)->setCurrentIndex(hits);
      Click(d, 1);
    };
  };
  WithSteps([&] { ASSERT_TRUE(frame->TriggerCommand(4002)); },
            {
                {"SELSRCH",
                 [&](QDialog* d) {
                   EXPECT_EQ(d->windowTitle(), "Add Search for Compression");
                   auto* list = Find<QListWidget>(d, 1000);
                   ASSERT_EQ(list->count(), 1);
                   EXPECT_EQ(list->item(0)->text(), "WebCrawler");
                   EXPECT_EQ(list->currentRow(), 0);
                   // The module's own description, not one of the program's stand-ins.
                   const QString description = Find<QPlainTextEdit>(d, 1002)->toPlainText();
                   EXPECT_TRUE(description.startsWith("WebCrawler searches")) << description.toStdString();
                   EXPECT_GT(description.size(), 200);
                   Click(d, 1);
                 }},
                {"SEARCH", fill("Gzip", "gzip compression", 1)},
                {"SELSRCH", [](QDialog* d) { Click(d, 1); }},
                {"SEARCH", [](QDialog* d) { Click(d, 2); }},
                {"SELSRCH",
                 [](QDialog* d) {
                   auto* list = Find<QListWidget>(d, 1000);
                   const QPoint item = list->visualItemRect(list->item(0)).center();
                   QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item);
                   QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item);
                 }},
                {"SEARCH", fill("Bzip", "bzip2", 0)},
                {"SELSRCH", [](QDialog* d) { Click(d, 2); }},
            });
  CSubject* subject = Subject("Compression");
  ASSERT_NE(subject, nullptr);
  ASSERT_EQ(subject->m_searches.size(), 3u);
  EXPECT_EQ(subject->m_searches[1]->m_nNumber, 2);
  EXPECT_EQ(subject->m_searches[1]->m_szTitle, "Gzip");
  EXPECT_EQ(subject->m_searches[2]->m_nNumber, 3);
  EXPECT_EQ(platform::GetProfileString(subject->m_szFilePath, "2", "POST", "", 2047),
            "searchText=gzip+compression&maxHits=25&andOr=and");
  EXPECT_EQ(platform::GetProfileString(subject->m_szFilePath, "3", "maxHits", "", 11), "10");
  EXPECT_EQ(doc.SearchesPane().List().GetCount(), 3);

  // Edit in the Searches pane opens the module's dialog on the search it made.
  frame->ActivateView(PaneKind::kSearches);
  platform::ListBoxModel& lines = doc.SearchesPane().List();
  lines.SetSel(false, -1);
  lines.SetCurSel(lines.FindStringExact(-1, "Gzip"));
  WithSteps([&] { ASSERT_TRUE(frame->TriggerCommand(4514)); },
            {{"SEARCH", [](QDialog* d) {
                EXPECT_EQ(Find<QLineEdit>(d, 100)->text(), "Gzip");
                EXPECT_EQ(Find<QLineEdit>(d, 101)->text(), "gzip compression");
                EXPECT_EQ(Find<QComboBox>(d, 108)->currentText(), "25");
                Click(d, 2);
              }}});
  EXPECT_TRUE(interaction.MessageLinesExcept("Notification").empty()) << interaction.messages.front();
}

}  // namespace
