// A user-interaction seam for tests: records every message box, dialog and file dialog
// the code under test asks for, and gives the answers the test queued (in order).
// Unqueued questions are answered as batch mode does: the unattended answer the question
// names, else OK, or No for Yes/No boxes;
// dialogs end cancelled; file dialogs are cancelled.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Interaction.h"

namespace testsupport {

// A click on control id of an open dialog, as its form reports one to the dialog's event
// handler; returns the handler's answer (kDialogStaysOpen or the result ending the dialog).
inline int Click(platform::DialogRequest& request, const std::string& id) {
  return request.onEvent({platform::DialogEvent::kClicked, id}, request, nullptr);
}

// The user's typing in edit id of an open dialog, leaving text in it, as its form reports
// it (kEdited); returns the handler's answer.
inline int Type(platform::DialogRequest& request, const std::string& id, const std::string& text) {
  request.values[id] = text;
  return request.onEvent({platform::DialogEvent::kEdited, id}, request, nullptr);
}

class ScriptedInteraction : public platform::Interaction {
 public:
  ScriptedInteraction() { platform::InstallInteraction(this); }
  ~ScriptedInteraction() override { platform::InstallInteraction(nullptr); }

  std::vector<platform::MessageRequest> messages;
  std::vector<platform::DialogRequest> dialogs;  // as each dialog came up
  std::vector<platform::FileDialogRequest> fileDialogs;
  std::map<platform::StatusPane, std::string> status;
  std::vector<std::string> statusMessages;  // every text of the message pane, in order
  int dispatches = 0;

  std::deque<platform::Answer> answers;
  // Per dialog: the result and, optionally, values to leave in it and what the user does
  // while it is up (set controls, report events through request.onEvent: Click), before
  // the values.
  struct DialogAnswer {
    int result = platform::kAnswerCancel;
    std::map<std::string, std::string> values = {};
    std::function<void(platform::DialogRequest&)> act = nullptr;
  };
  std::deque<DialogAnswer> dialogAnswers;
  std::deque<std::optional<std::string>> fileAnswers;
  std::function<void()> onDispatch;
  // Acts as the person at an open dialog before the queued answers are looked at (for
  // dialogs with an event handler: it may report events through request.onEvent). A
  // result ends the dialog with it; nothing leaves the dialog to the queued answers.
  std::function<std::optional<int>(platform::DialogRequest& request)> onDialog;
  // The window handle the interaction gives as the main window.
  void* mainWindow = nullptr;
  // The clipboard's text (nothing until something was set) and what setting it answers.
  std::optional<std::string> clipboard;
  platform::ClipboardResult clipboardAnswer = platform::ClipboardResult::kSet;
  // Every progress the code reported, as {done, total}.
  std::vector<std::pair<long, long>> progress;
  // Every ERROR line a run raised, logged or not ("ERROR  TEXT").
  std::vector<std::string> errorLines;
  // What IsBatch says: nobody at the screen, unless a test plays the window.
  bool batch = true;
  // Called with each message box as it is asked, before it is answered.
  std::function<void(const platform::MessageRequest&)> onMessage;

  // The message lines without those of one caption (the "Notification" that ends a run).
  std::vector<std::string> MessageLinesExcept(const std::string& caption) const {
    std::vector<std::string> lines;
    for (const auto& m : messages)
      if (m.caption != caption) lines.push_back("[" + m.caption + "] " + m.text);
    return lines;
  }

  // "[CAPTION] TEXT" of every message box so far, one per element.
  std::vector<std::string> MessageLines() const {
    std::vector<std::string> lines;
    for (const auto& m : messages) lines.push_back("[" + m.caption + "] " + m.text);
    return lines;
  }

  platform::Answer ShowMessage(const platform::MessageRequest& request) override {
    messages.push_back(request);
    if (onMessage) onMessage(request);
    if (!answers.empty()) {
      platform::Answer a = answers.front();
      answers.pop_front();
      return a;
    }
    if (request.unattendedAnswer != 0) return static_cast<platform::Answer>(request.unattendedAnswer);
    return platform::AsksYesNo(request.buttons) ? platform::kAnswerNo : platform::kAnswerOk;
  }
  int RunDialog(platform::DialogRequest& request) override {
    dialogs.push_back(request);
    if (onDialog) {
      if (std::optional<int> result = onDialog(request)) return *result;
    }
    if (dialogAnswers.empty()) return platform::kAnswerCancel;
    DialogAnswer a = dialogAnswers.front();
    dialogAnswers.pop_front();
    if (a.act) a.act(request);
    for (const auto& [k, v] : a.values) request.values[k] = v;
    return a.result;
  }
  std::optional<std::string> OpenFileDialog(const platform::FileDialogRequest& request) override {
    return NextFile(request);
  }
  std::optional<std::string> SaveFileDialog(const platform::FileDialogRequest& request) override {
    return NextFile(request);
  }
  void SetStatusText(platform::StatusPane pane, const std::string& text) override {
    status[pane] = text;
    if (pane == platform::StatusPane::kMessage) statusMessages.push_back(text);
  }
  void SetWaitCursor(bool) override {}
  void DispatchMessages() override {
    ++dispatches;
    // A copy, so that the action may clear (or replace) itself while it runs.
    if (std::function<void()> action = onDispatch) action();
  }
  bool IsBatch() const override { return batch; }
  // Every chance to dispatch is taken, so what a test does meanwhile happens at once.
  int DispatchIntervalMs() const override { return 0; }
  void* MainWindowHandle() const override { return mainWindow; }
  platform::ClipboardResult SetClipboardText(const std::string& text) override {
    if (clipboardAnswer == platform::ClipboardResult::kSet) clipboard = text;
    return clipboardAnswer;
  }
  void SetProgress(long done, long total) override { progress.emplace_back(done, total); }
  void ShowErrorLine(const std::string& line) override { errorLines.push_back(line); }

 private:
  std::optional<std::string> NextFile(const platform::FileDialogRequest& request) {
    fileDialogs.push_back(request);
    if (fileAnswers.empty()) return std::nullopt;
    auto a = fileAnswers.front();
    fileAnswers.pop_front();
    return a;
  }
};

}  // namespace testsupport
