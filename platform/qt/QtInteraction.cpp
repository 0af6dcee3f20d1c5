// Message boxes, dialogs, file dialogs and event dispatch with Qt widgets.
#include "platform/qt/QtInteraction.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "platform/Disposal.h"
#include "platform/qt/ListBoxQtModel.h"

namespace platform::qt {

namespace {

// The byte count is passed on, so a zero byte inside the text does not cut it short; bytes that
// are not valid UTF-8 come out as replacement characters.
QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Both timers are created without a Qt parent, so this object owns them and the destructor deletes
// them. Their handlers hold this, and they fire only while an event loop runs in the thread that
// made them.
QtInteraction::QtInteraction() {
  m_disposal = new QTimer();
  m_disposal->setInterval(15);
  // Runs in slices every 15 ms until DisposeSome returns false; DispatchMessages starts it again
  // when something new waits.
  QObject::connect(m_disposal, &QTimer::timeout, [this] {
    if (!DisposeSome(20000)) m_disposal->stop();
  });
  // The clock has to run before the first status text arrives, because elapsed() on a timer that
  // was never started is undefined.
  m_clock.start();
  m_statusTimer = new QTimer();
  // One shot at a time: when it fires it is no longer active, so FlushStatus can start it anew for
  // texts that are still not due.
  m_statusTimer->setSingleShot(true);
  QObject::connect(m_statusTimer, &QTimer::timeout, [this] { FlushStatus(true); });
}

QtInteraction::~QtInteraction() {
  // Deleting the timers also ends their connections, so no handler can run with a dangling this.
  delete m_disposal;
  delete m_statusTimer;
  // Qt keeps override cursors on an application-wide stack, so one left there would outlast this
  // object.
  if (m_waitCursor) QApplication::restoreOverrideCursor();
}

void QtInteraction::SetMainWindow(QWidget* window) { m_mainWindow = window; }

QWidget* QtInteraction::MainWindow() const { return m_mainWindow.data(); }

void QtInteraction::RegisterDialog(const std::string& name, DialogRunner runner) {
  m_dialogs[name] = std::move(runner);
}

void QtInteraction::SetStatusSink(StatusSink sink) { m_statusSink = std::move(sink); }

void QtInteraction::SetProgressSink(ProgressSink sink) { m_progressSink = std::move(sink); }

// The order of the tests decides: a caption holding "Error" anywhere wins over the buttons, so
// "Launch Error" with Yes and No is Critical. "Warning" must be the whole caption; "Warning: disk"
// with only OK gets Information.
int QtInteraction::MessageIcon(const MessageRequest& request) {
  const QString caption = ToQString(request.caption);
  if (caption.contains(QStringLiteral("Error"), Qt::CaseInsensitive)) return QMessageBox::Critical;
  if (caption.compare(QStringLiteral("Warning"), Qt::CaseInsensitive) == 0) return QMessageBox::Warning;
  if (AsksYesNo(request.buttons)) return QMessageBox::Question;
  return QMessageBox::Information;
}

Answer QtInteraction::ShowMessage(const MessageRequest& request) {
  FlushStatus(false);  // the bar says where things stand while the box waits
  // ownerWindow counts only when the owner is kMainWindow. It is cast straight to QWidget*, so the
  // caller must have stored a QWidget* there, not a pointer to some other base or derived type.
  QWidget* parent = request.owner != Owner::kMainWindow ? nullptr
                    : request.ownerWindow               ? static_cast<QWidget*>(request.ownerWindow)
                                                        : m_mainWindow.data();
  QMessageBox box(parent);
  box.setWindowTitle(ToQString(request.caption));
  // Without this Qt guesses the format, and a message holding something like "<b>" could be shown
  // as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(ToQString(request.text));
  box.setIcon(static_cast<QMessageBox::Icon>(MessageIcon(request)));

  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton first = QMessageBox::Ok;
  // The answer for a box closed without a choice: Cancel if the box has it, else No, else OK. Each
  // case below with more than an OK button must set it.
  QMessageBox::StandardButton closeAnswer = QMessageBox::Ok;
  switch (request.buttons) {
    case Buttons::kOk:
      buttons = QMessageBox::Ok;
      break;
    case Buttons::kOkCancel:
      buttons = QMessageBox::Ok | QMessageBox::Cancel;
      closeAnswer = QMessageBox::Cancel;
      break;
    case Buttons::kYesNo:
      buttons = QMessageBox::Yes | QMessageBox::No;
      first = QMessageBox::Yes;
      closeAnswer = QMessageBox::No;
      break;
    case Buttons::kYesNoCancel:
      buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      first = QMessageBox::Yes;
      closeAnswer = QMessageBox::Cancel;
      break;
    case Buttons::kYesNoAll:
      buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll | QMessageBox::NoToAll;
      first = QMessageBox::Yes;
      closeAnswer = QMessageBox::No;
      break;
  }
  box.setStandardButtons(buttons);
  box.setDefaultButton(first);
  // Escape and the window's close button act as a click on this button, so a Yes/No box closed
  // that way answers No.
  box.setEscapeButton(closeAnswer);
  box.setWindowModality(Qt::ApplicationModal);
  if (request.modality == Modality::kSystem) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // The size has to be settled before the middle can be computed. With the main window centred at
  // (800, 500) and a box of 300 by 100, whose own centre is (149, 49), the box goes to (651, 451).
  if (!parent && m_mainWindow && m_mainWindow->isVisible()) {
    // A box of its own still stands where the user looks: over the middle of the window.
    box.adjustSize();
    box.move(m_mainWindow->frameGeometry().center() - box.rect().center());
  }

  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  QMessageBox::StandardButton answer = clicked ? box.standardButton(clicked) : closeAnswer;
  switch (answer) {
    case QMessageBox::Yes:
      return kAnswerYes;
    case QMessageBox::No:
      return kAnswerNo;
    case QMessageBox::Cancel:
      return kAnswerCancel;
    case QMessageBox::Ok:
      return kAnswerOk;
    case QMessageBox::YesToAll:
      return kAnswerYesToAll;
    case QMessageBox::NoToAll:
      return kAnswerNoToAll;
    default:
      break;
  }
  return closeAnswer == QMessageBox::Ok   ? kAnswerOk
         : closeAnswer == QMessageBox::No ? kAnswerNo
                                          : kAnswerCancel;
}

int QtInteraction::RunDialog(DialogRequest& request) {
  FlushStatus(false);
  // A runner registered as an empty function counts as no dialog, since calling it would throw.
  auto it = m_dialogs.find(request.name);
  // The caller says that the dialog could not be created (platform::RunDialogRequest).
  if (it == m_dialogs.end() || !it->second) return -1;
  return it->second(m_mainWindow.data(), request);
}

QStringList QtInteraction::NameFilters(const std::string& filter) {
  QStringList parts = ToQString(filter).split(QLatin1Char('|'));
  QStringList result;
  // "Name (*.X)|*.X|Other|*.Y;*.Z||" splits into six parts: two pairs and then an empty pair,
  // which ends the loop. A last part without a partner is ignored.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    QString patterns = parts[i + 1].trimmed();
    if (description.isEmpty() && patterns.isEmpty()) break;  // the closing "||"
    QStringList patternList;
    for (const QString& pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts))
      patternList << pattern.trimmed();
    // Qt reads the patterns from the last parentheses of a filter, so a description
    // that already shows them in parentheses loses that part to the real patterns.
    qsizetype open = description.lastIndexOf(QLatin1Char('('));
    // Only parentheses at the very end are cut: "Name (*.X)" becomes "Name", while "Old (big)
    // files" stays whole. A description of nothing but "(*.X)" becomes empty and takes the
    // patterns as its name below.
    if (open >= 0 && description.endsWith(QLatin1Char(')'))) description = description.left(open).trimmed();
    if (description.isEmpty()) description = patternList.join(QLatin1Char(' '));
    result << description + QStringLiteral(" (") + patternList.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return result;
}

std::optional<std::string> QtInteraction::RunFileDialog(const FileDialogRequest& request, bool save) {
  QFileDialog dialog(m_mainWindow.data(), ToQString(request.title));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setWindowModality(Qt::ApplicationModal);
  // Qt's own dialog everywhere: its filters ignore letter case, as the file lookups do.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  QStringList filters = NameFilters(request.filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(ToQString(request.defaultExtension));
  // The option is a negative one, so it is switched off only for a save that wants the overwrite
  // question.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !(save && request.confirmOverwrite));
  // AllDirs exempts directories from the name filters, so the user can still walk through them to
  // the file.
  if (request.executablesOnly)
    dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
  // A bare file name is offered in the start directory too.
  std::string initialPath = request.initialPath;
  // With "/d" as the start directory, "a.txt" becomes "/d/a.txt" and an empty path becomes "/d". A
  // path with a slash is left alone; if relative, it is resolved against the working directory
  // below.
  if (initialPath.find('/') == std::string::npos && !FileDialogDirectory().empty())
    initialPath = initialPath.empty() ? FileDialogDirectory() : FileDialogDirectory() + "/" + initialPath;
  if (!initialPath.empty()) {
    QFileInfo initial(ToQString(initialPath));
    // An existing directory is opened with nothing selected; for any other path its directory is
    // opened and the file name preselected, whether or not the file exists.
    if (initial.isDir()) {
      dialog.setDirectory(initial.absoluteFilePath());
    } else {
      dialog.setDirectory(initial.absolutePath());
      dialog.selectFile(initial.fileName());
    }
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
  return chosen.first().toStdString();
}

std::optional<std::string> QtInteraction::OpenFileDialog(const FileDialogRequest& request) {
  return RunFileDialog(request, false);
}

std::optional<std::string> QtInteraction::SaveFileDialog(const FileDialogRequest& request) {
  return RunFileDialog(request, true);
}

void QtInteraction::SetStatusText(StatusPane pane, const std::string& text) {
  // A text that Offer does not settle at once is left to the timer.
  if (!m_status.Offer(pane, text, m_clock.elapsed(), m_statusSink)) WakeForStatus();
}

void QtInteraction::FlushStatus(bool dueOnly) {
  const bool waiting =
      dueOnly ? m_status.Flush(m_statusSink, m_clock.elapsed()) : m_status.Flush(m_statusSink);
  // A flush of due texts can leave others waiting, so the timer is kept going until none remain.
  if (waiting)
    WakeForStatus();
  else
    m_statusTimer->stop();
}

void QtInteraction::WakeForStatus() {
  if (!m_statusTimer->isActive())
    m_statusTimer->start(static_cast<int>(m_status.NextDueIn(m_clock.elapsed()).value_or(0)));
}

void QtInteraction::SetWaitCursor(bool on) {
  // Keeps at most one entry of ours on Qt's cursor stack; without it, two calls with true and one
  // with false would leave the wait cursor showing.
  if (on == m_waitCursor) return;
  m_waitCursor = on;
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

// Handlers of user input and timers run inside this call, so a caller must expect its state to
// have changed on return. A call that comes too soon skips the flushes as well as the events.
void QtInteraction::DispatchMessages() {
  if (m_sinceDispatch.isValid() && m_sinceDispatch.elapsed() < kDispatchInterval) return;
  // The lines a pane gathered since are shown before the views run.
  ListBoxQtModel::FlushAllBulk();
  FlushStatus(true);
  // At most a slice of time: a view catching up on a large pane does so over several calls.
  QCoreApplication::processEvents(QEventLoop::AllEvents, kDispatchSliceMs);
  // Started after the events are processed, so the interval counts from the end of the slice and a
  // slow slice does not use it up.
  m_sinceDispatch.start();
  // What a cleared pane left is freed in slices while the window waits for the user.
  if (DisposePending() && !m_disposal->isActive()) m_disposal->start();
}

bool QtInteraction::IsBatch() const { return false; }

ClipboardResult QtInteraction::SetClipboardText(const std::string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return ClipboardResult::kCannotOpen;
  const QString value = ToQString(text);
  clipboard->setText(value, QClipboard::Clipboard);
  // The text is read back to see whether it was kept. It is compared in its decoded form, so bytes
  // replaced in decoding do not count as a refusal.
  return clipboard->text(QClipboard::Clipboard) == value ? ClipboardResult::kSet : ClipboardResult::kRefused;
}

void QtInteraction::SetProgress(long done, long total) {
  if (m_progressSink) m_progressSink(done, total);
}

// Null once the window is destroyed. The pointer is converted from QWidget*, so it must be cast
// back to exactly that type.
void* QtInteraction::MainWindowHandle() const { return m_mainWindow.data(); }

}  // namespace platform::qt
