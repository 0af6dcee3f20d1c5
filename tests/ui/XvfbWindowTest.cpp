// The window on a real X server: Copy owns the clipboard and another program (xclip) reads
// the addresses from it; a Results line's tool tip; Ctrl+P through the print dialog into a
// PDF file that pdftotext reads back; and a screenshot of the window with its toolbar,
// kept as an artefact and checked loosely (its size, a toolbar that is not blank).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QPrintDialog>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <QToolTip>
#include <memory>
#include <string>

#include "app/CIsDoc.h"
#include "app/CommandIds.h"
#include "app/ProjectCommands.h"
#include "app/ResultsPane.h"
#include "platform/Profile.h"
#include "platform/SettingsFile.h"
#include "platform/qt/QtInteraction.h"
#include "results/Recording.h"
#include "support/ProjectFixture.h"
#include "support/QtTestApp.h"
#include "support/WantedResult.h"
#include "support/WhileModal.h"
#include "support/Xvfb.h"
#include "ui/CIsView.h"
#include "ui/CMainFrame.h"
#include "ui/PaneListView.h"
#include "ui/TrawlDialogs.h"

namespace {

// The X server for the whole program; the application goes before the server does.
class Display : public testsupport::XvfbEnvironment {
 public:
  void TearDown() override {
    delete &testsupport::App();
    XvfbEnvironment::TearDown();
  }
};
::testing::Environment* const kDisplay = ::testing::AddGlobalTestEnvironment(new Display);

// Runs program with args while the application answers the X server (the clipboard's owner
// must answer the reader); its standard output.
QByteArray RunBeside(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  EXPECT_TRUE(process.waitForStarted()) << program.toStdString();
  // waitForFinished gives false once the process has ended too (when the events run
  // meanwhile saw it end), so the loop asks the state.
  while (process.state() != QProcess::NotRunning)
    if (!process.waitForFinished(10)) QApplication::processEvents();
  return process.readAllStandardOutput();
}

class XvfbWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::App();
    results::InitEngine();
    platform::RemoveProfileSection(SettingsFilePath(), "Window");
    dir = testsupport::MakeTempDir("xvfb");
    project = testsupport::WriteProject(dir, "SHOW", "Show Project");
    testsupport::WriteSubjectFile(dir + "/SHOW.DIR/CARS.TPK", "Cars", {{1, "Web cars"}});
    ui::RegisterTrawlDialogs(interaction);
    platform::InstallInteraction(&interaction);
    doc = std::make_unique<CIsDoc>();
    frame = std::make_unique<CMainFrame>(*doc);
    interaction.SetMainWindow(frame.get());
    frame->resize(900, 560);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    ASSERT_EQ(OpenProject(*doc, project), 1);
    for (const auto& [title, url] : {std::pair{"Classic roadsters", "http://cars.example/roadsters"},
                                     {"Électrique", "http://cars.example/électrique"},
                                     {"Vintage", "http://cars.example/vintage"}})
      results::RecordResult(testsupport::Record({"Cars", "Web cars", title, url}), *doc->m_pResults);
    RefreshResults(*doc);
    QApplication::processEvents();
  }
  void TearDown() override {
    interaction.SetMainWindow(nullptr);
    frame.reset();
    doc.reset();
    platform::InstallInteraction(nullptr);
  }
  platform::qt::QtInteraction interaction;
  std::string dir, project;
  std::unique_ptr<CIsDoc> doc;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(XvfbWindowTest, CopyOwnsTheClipboardForOtherPrograms) {
  doc->ResultsPane().List().SetSel(true, -1);
  ASSERT_TRUE(frame->TriggerCommand(cmd::kEditCopy));
  const std::string expected =
      "http://cars.example/roadsters\r\nhttp://cars.example/vintage\r\nhttp://cars.example/électrique\r\n";
  EXPECT_TRUE(QGuiApplication::clipboard()->ownsClipboard());
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected);
  const QByteArray read = RunBeside(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
  EXPECT_EQ(read.toStdString(), expected);
}

TEST_F(XvfbWindowTest, AResultLineShowsItsTitleAndAddress) {
  PaneListView* list = frame->View(PaneKind::kResults)->List();
  const QRect line = list->visualRect(list->model()->index(2, 0));  // sorted after Vintage
  QHelpEvent help(QEvent::ToolTip, line.center(), list->viewport()->mapToGlobal(line.center()));
  QApplication::sendEvent(list->viewport(), &help);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Électrique")));
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("http://cars.example/électrique")));
  QToolTip::hideText();
}

TEST_F(XvfbWindowTest, CtrlPPrintsTheActivePaneIntoAPdf) {
  frame->ActivateView(PaneKind::kResults);
  const std::string pdf = dir + "/SHOW.DIR/Results - Show Project.pdf";
  bool dialogSeen = false;
  ASSERT_TRUE(testsupport::WhileModal([&] { return frame->TriggerCommand(cmd::kFilePrint) ? 1 : 0; },
                                      [&](QDialog* dialog) {
                                        dialogSeen = qobject_cast<QPrintDialog*>(dialog) != nullptr;
                                        dialog->accept();
                                      }));
  EXPECT_TRUE(dialogSeen);
  ASSERT_TRUE(testsupport::Exists(pdf)) << pdf;
  const QString text =
      QString::fromUtf8(RunBeside(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), "-"}));
  EXPECT_TRUE(text.contains(QStringLiteral("Results - Show Project"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Classic roadsters")));
  EXPECT_TRUE(text.contains(QStringLiteral("Électrique")));
  EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of 1")));
}

TEST_F(XvfbWindowTest, ScreenshotWithTheToolbar) {
  QApplication::processEvents();
  const QString shot = QString::fromStdString(dir) + QStringLiteral("/main-window.png");
  RunBeside(QStringLiteral("import"), {"-window", "root", shot});
  QImage screen(shot);
  ASSERT_FALSE(screen.isNull());
  EXPECT_EQ(screen.size(), QSize(1280, 800));
  // The toolbar as it stands on the screen has the colours of its icons, not one of them.
  const QRect bar(frame->ToolBar()->mapToGlobal(QPoint(0, 0)), frame->ToolBar()->size());
  const QImage part = screen.copy(bar);
  QSet<QRgb> colours;
  for (int y = 0; y < part.height(); y += 2)
    for (int x = 0; x < part.width(); x += 2) colours.insert(part.pixel(x, y));
  EXPECT_GT(colours.size(), 20);
  // Kept beside the build for a person to look at.
  const QString artefacts = QString::fromUtf8(std::getenv("TRAWL_BIN_DIR")) + QStringLiteral("/../artefacts");
  QDir().mkpath(artefacts);
  QFile::remove(artefacts + QStringLiteral("/main-window.png"));
  EXPECT_TRUE(QFile::copy(shot, artefacts + QStringLiteral("/main-window.png")));
}

}  // namespace
