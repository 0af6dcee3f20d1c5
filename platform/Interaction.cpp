// The installed user-interaction seam and the batch interaction used when nobody is at
// the screen.
#include "platform/Interaction.h"

#include <chrono>
#include <cstdio>

#include "platform/Disposal.h"
#include "platform/Termination.h"

namespace platform {

namespace {
// Stands in whenever no interaction is installed, so CurrentInteraction can return a reference in
// every case.
BatchInteraction g_batch;
// Not owned; null selects g_batch.
Interaction* g_installed = nullptr;
}  // namespace

Interaction& CurrentInteraction() { return g_installed ? *g_installed : g_batch; }

void InstallInteraction(Interaction* interaction) { g_installed = interaction; }

// The request's unattendedAnswer stays 0 and its ownerWindow null, so in batch mode the buttons
// alone decide the answer.
Answer ShowMessage(const std::string& text, const std::string& caption, Buttons buttons, Owner owner,
                   Modality modality) {
  MessageRequest request;
  request.text = text;
  request.caption = caption;
  request.buttons = buttons;
  request.owner = owner;
  request.modality = modality;
  return CurrentInteraction().ShowMessage(request);
}

void SetStatusPaneText(StatusPane pane, const std::string& text) {
  CurrentInteraction().SetStatusText(pane, text);
}

void SetProgress(long done, long total) { CurrentInteraction().SetProgress(done, total); }

bool AsksYesNo(Buttons buttons) {
  return buttons == Buttons::kYesNo || buttons == Buttons::kYesNoCancel || buttons == Buttons::kYesNoAll;
}

namespace {
// Moved only by DispatchPendingMessages; calling DispatchMessages on the interaction directly
// leaves it as it was.
std::chrono::steady_clock::time_point g_lastDispatch;
// Elements freed at one dispatch: a few milliseconds' worth.
constexpr size_t kDisposalSlice = 20000;
}  // namespace

void DispatchPendingMessages() {
  // Stamped before the work, so the interval runs from start to start, and code run by this
  // dispatch that asks DispatchIsDue already sees the new time.
  g_lastDispatch = std::chrono::steady_clock::now();
  RunPendingTermination();
  // A few milliseconds of freeing what a cleared pane left (platform/Disposal.h).
  (void)DisposeSome(kDisposalSlice);
  CurrentInteraction().DispatchMessages();
}

// With an interval of 10 ms, 9 ms since the last stamp is not due and 10 ms is.
bool DispatchIsDue() {
  return std::chrono::steady_clock::now() - g_lastDispatch >=
         std::chrono::milliseconds(CurrentInteraction().DispatchIntervalMs());
}

bool DispatchPendingMessagesIfDue() {
  if (!DispatchIsDue()) return false;
  DispatchPendingMessages();
  return true;
}

namespace {

// The one-line form of text that batch mode writes: a line break inside it (LF or CR LF)
// as the two characters \n, then a newline.
std::string BatchLine(const std::string& text) {
  std::string line;
  line.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // CR LF is one break
    if (text[i] == '\n') {
      line += "\\n";
    } else {
      line += text[i];
    }
  }
  line += '\n';
  return line;
}

void WriteToStandardError(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string BatchMessageLine(const MessageRequest& request) {
  return BatchLine("[" + request.caption + "] " + request.text);
}

Answer BatchInteraction::ShowMessage(const MessageRequest& request) {
  WriteToStandardError(BatchMessageLine(request));
  if (request.unattendedAnswer != 0) return static_cast<Answer>(request.unattendedAnswer);
  return AsksYesNo(request.buttons) ? kAnswerNo : kAnswerOk;
}

// The request is left untouched and its onEvent is never called.
int BatchInteraction::RunDialog(DialogRequest&) { return kAnswerCancel; }

std::optional<std::string> BatchInteraction::OpenFileDialog(const FileDialogRequest&) { return std::nullopt; }

std::optional<std::string> BatchInteraction::SaveFileDialog(const FileDialogRequest&) { return std::nullopt; }

void BatchInteraction::SetStatusText(StatusPane, const std::string&) {}

void BatchInteraction::SetWaitCursor(bool) {}

void BatchInteraction::DispatchMessages() {}

bool BatchInteraction::IsBatch() const { return true; }

void BatchInteraction::ShowErrorLine(const std::string& line) { WriteToStandardError(BatchLine(line)); }

}  // namespace platform
