// The user-interaction seam: every question to the user, every modal dialog, the file
// dialogs, the status bar, the wait cursor and message dispatch go through one installed
// Interaction. The program installs the Qt one (platform/qt), batch runs the batch one,
// and tests a scripted one that records what was asked and gives scripted answers.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace platform {

// Buttons of a message box, and the answers, with the original platform's numbers.
// kYesNoAll asks one question of a series: Yes, No, Yes to All, No to All.
enum class Buttons { kOk, kOkCancel, kYesNo, kYesNoCancel, kYesNoAll };
enum Answer : int {
  kAnswerOk = 1,
  kAnswerCancel = 2,
  kAnswerYes = 6,
  kAnswerNo = 7,
  kAnswerYesToAll = 100,
  kAnswerNoToAll = 101,
};
// True for the buttons that ask Yes or No (nobody at the screen answers No).
bool AsksYesNo(Buttons buttons);

// Who owns a box: the main window, or nobody (the box stands on its own).
enum class Owner { kMainWindow, kNone };
// Task-modal boxes block the program's windows; system-modal ones stay on top of all.
enum class Modality { kTask, kSystem };

struct MessageRequest {
  std::string text;
  std::string caption;
  Buttons buttons = Buttons::kOk;
  Owner owner = Owner::kMainWindow;
  Modality modality = Modality::kTask;
  // The answer when nobody is at the screen; 0: the batch rule (OK, or No when the box asks
  // Yes or No). A question whose batch answer would change a setting names the one that
  // changes nothing.
  int unattendedAnswer = 0;
  // With Owner::kMainWindow: the window that owns the box instead of the main window (an
  // opaque window handle, such as an open dialog's); null: the main window.
  void* ownerWindow = nullptr;
};

// What a control of an open dialog reports to the logic that runs the dialog: a click on a
// check box, radio button or push button (one that does not end the dialog), a change of
// the selected line of a list, a double click on a line, a change of an edit box's text by
// the user (each key typed, a paste, a cut; never a text the logic itself put there).
struct DialogEvent {
  enum Kind { kClicked, kSelectionChanged, kDoubleClicked, kEdited };
  Kind kind = kClicked;
  std::string control;  // the control's id
};
// What an event handler answers to keep its dialog open.
constexpr int kDialogStaysOpen = 0;
struct DialogRequest;
// Acts on one event of an open dialog. request holds the values as the controls show them
// now; what the handler leaves in them and in request.disabled the dialog shows next.
// window is the dialog's own window as an opaque handle (the owner of what the handler
// opens over it). Returns kDialogStaysOpen, or the result that ends the dialog.
using DialogEventHandler = std::function<int(const DialogEvent& event, DialogRequest& request, void* window)>;

// A modal dialog, named by its resource name ("FIRSTRUN", "TIPOFDAY", "ABOUTBOX", ...),
// with its values as control id -> text. The runner shows the dialog with these values,
// and on return the values hold what the user left in the controls. The result is the id
// of the button that ended it (kAnswerOk, kAnswerCancel or a button's own id); a dialog
// closed without a button ends with kAnswerCancel. -1: it could not be created.
//
// A dialog whose logic acts while it is open (rules between its controls, a list whose
// selection shows a text, a button that does something and keeps the dialog up) carries
// an event handler: the form reports every event of its controls to it. Without one,
// nothing is reported and only the buttons that end the dialog act.
struct DialogRequest {
  std::string name;
  std::map<std::string, std::string> values;
  // Controls shown disabled, from the start and after every event.
  std::set<std::string> disabled = {};
  DialogEventHandler onEvent = nullptr;
};

struct FileDialogRequest {
  std::string title;
  std::string filter;            // "Trawl (*.TRW)|*.TRW||", as the original platform spelled it
  std::string defaultExtension;  // without the dot; appended when the name has none
  std::string initialPath;
  bool confirmOverwrite = false;  // save dialogs: ask before an existing file is replaced
  bool executablesOnly = false;   // list only files the user may execute (choosing a program)
};

// What became of a text given to the clipboard.
enum class ClipboardResult {
  kSet,         // the clipboard holds the text
  kCannotOpen,  // there is no clipboard to open (nobody at the screen)
  kRefused,     // the clipboard did not take the text
};

// The four status-bar panes, left to right.
enum class StatusPane { kMessage = 0, kInclude = 1, kExclude = 2, kCount = 3 };

// The usual time between two dispatches of a walk that lets messages run by time.
constexpr int kDispatchIntervalMs = 10;

class Interaction {
 public:
  virtual ~Interaction() = default;
  virtual Answer ShowMessage(const MessageRequest& request) = 0;
  virtual int RunDialog(DialogRequest& request) = 0;
  // The chosen path, or nothing when the user cancelled.
  virtual std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> SaveFileDialog(const FileDialogRequest& request) = 0;
  virtual void SetStatusText(StatusPane pane, const std::string& text) = 0;
  virtual void SetWaitCursor(bool on) = 0;
  // Runs every pending window message until none is left (may be amortised).
  virtual void DispatchMessages() = 0;
  // True in batch mode: nobody is at the screen.
  virtual bool IsBatch() const = 0;
  // How long DispatchPendingMessagesIfDue lets pass between two dispatches.
  virtual int DispatchIntervalMs() const { return kDispatchIntervalMs; }
  // The main window as the opaque owner handle that search modules get (a QWidget*);
  // null when there is none.
  virtual void* MainWindowHandle() const { return nullptr; }
  // Replaces the clipboard's plain text with text (bytes of UTF-8). Without a screen
  // there is no clipboard.
  virtual ClipboardResult SetClipboardText(const std::string& /*text*/) {
    return ClipboardResult::kCannotOpen;
  }
  // How far a long run has come: done of total steps; total 0 ends the display.
  virtual void SetProgress(long /*done*/, long /*total*/) {}
  // An ERROR line of a run, in the log's own form from "ERROR" on (no date and time),
  // whether or not Error Logging writes it to the log. Nobody at the screen reads it on
  // standard error; a window has the log and the offer to view it instead.
  virtual void ShowErrorLine(const std::string& /*line*/) {}
  // The directory file dialogs start in when a request names none (the open project's
  // data directory); "" for the process's current directory.
  void SetFileDialogDirectory(const std::string& directory) { m_fileDialogDirectory = directory; }
  const std::string& FileDialogDirectory() const { return m_fileDialogDirectory; }

 private:
  std::string m_fileDialogDirectory;
};

// The installed interaction; until one is installed, a batch interaction is used.
Interaction& CurrentInteraction();
// Installs interaction (not owned; it must outlive its use). nullptr restores the default.
void InstallInteraction(Interaction* interaction);

// Shorthands over the installed interaction. DispatchPendingMessages also acts on a
// termination signal received meanwhile (platform/Termination.h).
Answer ShowMessage(const std::string& text, const std::string& caption, Buttons buttons = Buttons::kOk,
                   Owner owner = Owner::kMainWindow, Modality modality = Modality::kTask);
void SetStatusPaneText(StatusPane pane, const std::string& text);
void SetProgress(long done, long total);
void DispatchPendingMessages();
// Dispatches pending messages when the last dispatch (of either kind) was at least the
// interaction's DispatchIntervalMs ago, else does nothing. For loops that would otherwise dispatch
// after every byte or chunk: the window stays responsive at a fraction of the cost.
// True when it dispatched, so that a walk knows to go back to its place.
bool DispatchPendingMessagesIfDue();
// Whether DispatchPendingMessagesIfDue would dispatch now (for a walk that has something to
// let go of first).
bool DispatchIsDue();

// The batch interaction: writes every message box to standard error as one line
// "[CAPTION] TEXT" (a newline inside the text written as the two characters \n) and
// answers the request's unattended answer when it names one, else kAnswerOk, or kAnswerNo
// when the box asks Yes or No; writes every ERROR line there too, one line each, as it
// comes ("ERROR  TEXT", never in brackets); every dialog ends as if
// closed (kAnswerCancel, values unchanged); file dialogs are cancelled; the status bar,
// the cursor and dispatch do nothing.
class BatchInteraction : public Interaction {
 public:
  Answer ShowMessage(const MessageRequest& request) override;
  int RunDialog(DialogRequest& request) override;
  std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) override;
  std::optional<std::string> SaveFileDialog(const FileDialogRequest& request) override;
  void SetStatusText(StatusPane pane, const std::string& text) override;
  void SetWaitCursor(bool on) override;
  void DispatchMessages() override;
  bool IsBatch() const override;
  void ShowErrorLine(const std::string& line) override;
};

// The one-line form of a message box that batch mode writes: "[CAPTION] TEXT\n", a line
// break inside it (LF or CR LF) as the two characters \n.
std::string BatchMessageLine(const MessageRequest& request);

}  // namespace platform
