// The headless event loop of the device: modal dialogs and message boxes
// stacked as layers, fed with events (keys, characters, menu choices,
// message-box answers, the passing of time) by one event source: the script
// player, the terminal, or a test.
//
// Every modal loop asks the source for its next event and hands it to the
// topmost layer. Timers fire only while device time passes (Wait events);
// a timer whose handler is still running is not fired again meanwhile.
// When the source returns End, every open layer closes at once (dialogs
// with result kDialogAbandoned, message boxes with Ok or No) and no handler
// runs any more.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/message_host.h"

namespace ruvex {

struct UiEvent {
  enum class Kind {
    Key,     // key
    Char,    // ch, to the focused control
    Menu,    // text: the text of a menu item, or "Pop-up > Item"
    Answer,  // answer, to the open message box
    Wait,    // milliseconds of device time; -1: until no timer is set (at most 10 s)
    Tap,     // point: a tap (stylus, mouse) on the screen, in screen pixels
    End,     // no more input
  };
  Kind kind = Kind::End;
  Key key = Key::Action;
  char16_t ch = 0;
  WideText text;
  MessageAnswer answer = MessageAnswer::Ok;
  int64_t milliseconds = 0;
  Point point;

  static UiEvent KeyPress(Key key);
  static UiEvent Character(char16_t ch);
  static UiEvent ChooseMenu(WideView text);
  static UiEvent AnswerBox(MessageAnswer answer);
  static UiEvent WaitFor(int64_t milliseconds);
  // A tap on a list view row or a tree item focuses the list and selects the
  // item (reporting kSelChange when the selection moved); on another control
  // that takes the focus it focuses that control; either then gets a
  // kClicked notification. With the menu open it closes the menu.
  static UiEvent TapAt(Point point);
  static UiEvent EndOfInput();
};

// Where the pointer last touched the screen (screen pixels); (0, 0) before
// any tap.
Point LastPointerPosition();

class EventSource {
 public:
  virtual ~EventSource() = default;
  virtual UiEvent Next() = 0;
  // The event could not be carried out (no dialog, a greyed menu item, ...).
  virtual void Rejected(const UiEvent& event, const std::string& reason) {
    (void)event;
    (void)reason;
  }
};

// The source the loops read from; nullptr (the default) acts as End.
void SetEventSource(EventSource* source);
EventSource* CurrentEventSource();

inline constexpr int kDialogFailed = -1;     // no template, or not created
inline constexpr int kDialogAbandoned = -2;  // the input ended while it was open

// Creates the dialog from its template, calls OnInit, shows it, and runs it
// until EndDialog; returns the result. A dialog ended during OnInit is
// never shown.
int RunDialog(Dialog& dialog, Dialog* owner);

// A message box as a layer of its own, answered by keys (Action or the left
// soft key: Ok / Yes; Back or the right soft key: No) or by an Answer
// event. Install it with SetMessageHandler(RunMessageBox).
MessageAnswer RunMessageBox(const MessageRequest& request);

struct UiLayer {
  Dialog* dialog = nullptr;                // a dialog, or
  const MessageRequest* message = nullptr;  // a message box
};
// From the bottom (the main window) to the top.
const std::vector<UiLayer>& UiLayers();
// The topmost dialog that has not ended (the active window), or nullptr.
Dialog* ActiveDialog();
// The dialog at the bottom, owner of all others, or nullptr.
Dialog* MainWindow();
// The open message box on top, or nullptr.
const MessageRequest* OpenMessageBox();

// Hands one event to the topmost layer; false with a reason when it could
// not be carried out. The loops call it; front ends need not.
bool DispatchEvent(const UiEvent& event, std::string* reason);

// Lets device time pass, firing the timers that fall due, in order.
void RunTimers(int64_t milliseconds);
bool AnyTimerSet();
bool TimerSet(const Dialog& dialog, int id);

// Tests: no layers, no timers, no source.
void ResetUi();

// The program's main dialog as the shell provides it: runs it and returns
// its result. Unset until the shell sets it.
using MainDialogRunner = std::function<int()>;
void SetMainDialogRunner(MainDialogRunner runner);
const MainDialogRunner& GetMainDialogRunner();

}  // namespace ruvex
