// The user-interaction seam shown with Qt widgets: message boxes, the registered modal
// dialogs, the file dialogs, the status bar sink, the wait cursor and event dispatch.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "platform/Interaction.h"
#include "platform/StatusCoalescer.h"

namespace platform::qt {

class QtInteraction : public Interaction {
 public:
  // Shows one dialog with parent as its owner (the main window, or nullptr) and returns
  // the dialog's result as Interaction::RunDialog defines it.
  using DialogRunner = std::function<int(QWidget* parent, DialogRequest& request)>;
  using StatusSink = std::function<void(StatusPane pane, const std::string& text)>;
  using ProgressSink = std::function<void(long done, long total)>;

  QtInteraction();
  ~QtInteraction() override;

  // The owner of boxes and dialogs that the main window owns; nullptr: none. Not owned;
  // a window destroyed while set is simply forgotten.
  void SetMainWindow(QWidget* window);
  QWidget* MainWindow() const;

  // Registers the runner of the dialog with this resource name (replacing an earlier one).
  void RegisterDialog(const std::string& name, DialogRunner runner);

  // Where status-bar texts go; an empty function drops them.
  void SetStatusSink(StatusSink sink);
  // Where the progress of a run goes; an empty function drops it.
  void SetProgressSink(ProgressSink sink);

  // A modal QMessageBox with exactly this caption, text (plain text, never markup) and
  // buttons, owned by the request's ownerWindow (a QWidget*) when it names one, the first
  // button the default; system-modal boxes also stay on top of other windows. The icon
  // is the standard one of its kind (MessageIcon); a box of no owner still stands centred
  // on the main window. Returns the button clicked; a box closed otherwise answers Cancel
  // (No when it has no Cancel, OK when it has only OK). Runs a nested event loop.
  Answer ShowMessage(const MessageRequest& request) override;

  // Runs the registered dialog; -1 for a name that has none.
  int RunDialog(DialogRequest& request) override;

  // QFileDialog in open or save mode with the filters of request.filter, the default
  // extension, (save) the overwrite question when confirmOverwrite is set, and only
  // directories and executable files when executablesOnly is set; it starts at the
  // request's initial path or else in FileDialogDirectory(). The chosen path, or nothing
  // when the user cancelled. Runs a nested event loop.
  std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) override;
  std::optional<std::string> SaveFileDialog(const FileDialogRequest& request) override;

  // Texts reach the sink at most every kStatusIntervalMs per pane; one that comes sooner
  // waits (the latest replacing the one before) and is shown once the interval is over, or
  // before a message box or dialog opens.
  void SetStatusText(StatusPane pane, const std::string& text) override;
  static constexpr int kStatusIntervalMs = 40;

  // The wait cursor over the whole application; repeated calls with the same value do
  // nothing, so every on is undone by one off.
  void SetWaitCursor(bool on) override;

  // Processes pending Qt events, at most once every kDispatchInterval milliseconds: a
  // call sooner than that after the last processing returns at once.
  void DispatchMessages() override;
  static constexpr int kDispatchInterval = 5;
  static constexpr int kDispatchSliceMs = 20;

  bool IsBatch() const override;

  // The clipboard's text through QClipboard: kRefused when the clipboard did not keep it.
  ClipboardResult SetClipboardText(const std::string& text) override;
  void SetProgress(long done, long total) override;

  // The standard icon of a box: Critical for an error caption ("Error", "Launch Error",
  // ...), Warning for "Warning", Question for a box that asks Yes or No, else Information.
  static int MessageIcon(const MessageRequest& request);
  // The main window set with SetMainWindow, as a QWidget*.
  void* MainWindowHandle() const override;

  // Qt name filters for a filter in the original form "Name (*.X)|*.X|Other|*.Y;*.Z||":
  // pairs of a description and ';'-separated patterns, ended by an empty part. Each
  // becomes "Name (*.X)", "Other (*.Y *.Z)".
  static QStringList NameFilters(const std::string& filter);

 private:
  std::optional<std::string> RunFileDialog(const FileDialogRequest& request, bool save);
  // Shows the waiting status texts: all of them, or (due) those whose interval is over.
  void FlushStatus(bool dueOnly);
  // Starts the timer that shows the earliest waiting status text once it is due.
  void WakeForStatus();

  QPointer<QWidget> m_mainWindow;
  std::map<std::string, DialogRunner> m_dialogs;
  StatusSink m_statusSink;
  ProgressSink m_progressSink;
  bool m_waitCursor = false;
  QElapsedTimer m_sinceDispatch;  // invalid until the first dispatch
  QTimer* m_disposal = nullptr;   // frees what waits (platform/Disposal.h) while the window idles
  StatusCoalescer m_status{kStatusIntervalMs};
  QElapsedTimer m_clock;            // the coalescer's time
  QTimer* m_statusTimer = nullptr;  // shows a waiting status text once it is due
};

}  // namespace platform::qt
