// Typed dialog values. A dialog's values are a plain struct that names each of its fields
// once, with the control id it belongs to, in a member Bind(DialogBinder&); the same list
// moves the values into the dialog before it shows and back out when it ends. The logic
// works with the struct; the interaction seam carries the values as control id -> text.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/Interaction.h"

namespace platform {

class DialogBinder {
 public:
  virtual ~DialogBinder() = default;
  // An edit box or a static text.
  virtual void Text(const char* id, std::string& value) = 0;
  // A check box or a radio button: "1" checked, "0" not.
  virtual void Flag(const char* id, bool& value) = 0;
  // A number shown as decimal text; text that is not a number reads as 0.
  virtual void Number(const char* id, long& value) = 0;
  // A list box: its lines (carried as one text, joined by newlines; a newline inside a
  // line becomes a blank) and the position of its selected line (-1: none), carried under
  // SelectionId(id).
  virtual void List(const char* id, std::vector<std::string>& lines, int& selected) = 0;
};

// The value id of a list box's selected position: "1000.sel" for list 1000.
std::string SelectionId(const std::string& id);
// The value id of a dialog's caption: its text replaces the form's own caption.
constexpr const char* kIdCaption = "caption";

// Runs a dialog request through the installed interaction. When the dialog cannot be
// created, shows its name with the caption " Cannot Create Dialog Box" (system-modal) and
// returns -1; this is the one place that says so.
int RunDialogRequest(DialogRequest& request);

// Moves a value struct into a request's values, and back.
void PutValues(DialogRequest& request, auto& values);
void TakeValues(const DialogRequest& request, auto& values);

// Runs dialog `name` on values: moves them in, runs it (RunDialogRequest) and, unless it
// could not be created, moves back what the dialog left in its controls (a dialog that was
// cancelled leaves them as they came). Returns the dialog's result.
template <class Values>
int RunDialog(const std::string& name, Values& values);

// The rules of a dialog whose controls depend on each other, over its value struct.
// onEvent is called for every event of the open dialog with the values as the user has
// left them in the controls, and may change them (or ask the user something first, over
// window); it returns kDialogStaysOpen or the result that ends the dialog. disabled gives
// the ids of the controls shown disabled for values.
template <class Values>
struct DialogRules {
  std::function<int(const DialogEvent& event, Values& values, void* window)> onEvent;
  std::function<std::set<std::string>(const Values& values)> disabled;
};

// An onEvent for rules that only answer clicks: clicked(id, values) for a click on a check
// box, radio button or push button; the dialog stays open.
template <class Values, class Clicked>
auto OnClicks(Clicked clicked) {
  return [clicked](const DialogEvent& event, Values& values, void*) {
    if (event.kind == DialogEvent::kClicked) clicked(event.control, values);
    return kDialogStaysOpen;
  };
}

// As RunDialog, with the rules applied when the dialog opens and at every event.
template <class Values>
int RunDialog(const std::string& name, Values& values, const DialogRules<Values>& rules);

// What PutValues and TakeValues use.
class PutBinder : public DialogBinder {
 public:
  explicit PutBinder(DialogRequest& request) : m_request(request) {}
  void Text(const char* id, std::string& value) override { m_request.values[id] = value; }
  void Flag(const char* id, bool& value) override { m_request.values[id].assign(1, value ? '1' : '0'); }
  void Number(const char* id, long& value) override { m_request.values[id] = std::to_string(value); }
  void List(const char* id, std::vector<std::string>& lines, int& selected) override;

 private:
  DialogRequest& m_request;
};

class TakeBinder : public DialogBinder {
 public:
  explicit TakeBinder(const DialogRequest& request) : m_request(request) {}
  void Text(const char* id, std::string& value) override;
  void Flag(const char* id, bool& value) override;
  void Number(const char* id, long& value) override;
  void List(const char* id, std::vector<std::string>& lines, int& selected) override;

 private:
  const DialogRequest& m_request;
};

void PutValues(DialogRequest& request, auto& values) {
  PutBinder binder(request);
  values.Bind(binder);
}

void TakeValues(const DialogRequest& request, auto& values) {
  TakeBinder binder(request);
  values.Bind(binder);
}

template <class Values>
int RunDialog(const std::string& name, Values& values) {
  DialogRequest request;
  request.name = name;
  PutValues(request, values);
  const int result = RunDialogRequest(request);
  if (result != -1) TakeValues(request, values);
  return result;
}

template <class Values>
int RunDialog(const std::string& name, Values& values, const DialogRules<Values>& rules) {
  // Fields that no control shows stay with the working copy between events.
  Values current = values;
  DialogRequest request;
  request.name = name;
  PutValues(request, current);
  if (rules.disabled) request.disabled = rules.disabled(current);
  request.onEvent = [&current, &rules](const DialogEvent& event, DialogRequest& shown, void* window) {
    TakeValues(shown, current);
    const int result = rules.onEvent ? rules.onEvent(event, current, window) : kDialogStaysOpen;
    PutValues(shown, current);
    if (rules.disabled) shown.disabled = rules.disabled(current);
    return result;
  };
  const int result = RunDialogRequest(request);
  if (result != -1) {
    values = current;
    TakeValues(request, values);
  }
  return result;
}

}  // namespace platform
