// The keys of the telephone and the notification codes that controls send
// to their dialog's command handler.
#pragma once

namespace ruvex {

enum class Key {
  Action,     // the centre (Action) key: command 1
  Back,       // command 2
  SoftLeft,   // the left soft key
  SoftRight,  // the right soft key
  Up,
  Down,
  Left,
  Right,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Star,
  Hash,
};

// The command ids of the two hard keys.
inline constexpr int kActionCommand = 1;
inline constexpr int kBackCommand = 2;

// Notification codes, the second argument of a dialog's command handler.
namespace notify {
inline constexpr int kNone = 0;        // keys, soft keys and menu items
inline constexpr int kSelChange = 1;   // the user moved the selection of a list, spinner or tree
inline constexpr int kClicked = 2;     // the user toggled a check box, or tapped a control
inline constexpr int kSetFocus = 3;    // the control received the focus
inline constexpr int kKillFocus = 4;   // the control lost the focus
inline constexpr int kEditChange = 5;  // the text of an edit or combo box changed (by keys or program)
}  // namespace notify

}  // namespace ruvex
