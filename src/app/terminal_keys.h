// The keys of the terminal as events of the device: the key table from
// curses key codes, and the characters ncursesw's wide input has decoded
// from the terminal's encoding.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/ui_loop.h"

namespace ruvex {

// What a curses key code (or an ASCII character) does.
struct TerminalKey {
  enum class Action {
    None,   // ignored
    Event,  // `event`
    Text,   // a printable character, typed into the focused field
    Quit,   // leave at once
  };
  Action action = Action::None;
  UiEvent event;
};
TerminalKey LookUpTerminalKey(int code);

// The events of one result of get_wch: `isKeyCode` when it returned
// KEY_CODE_YES (a function key), else `code` is a typed character. Keys of
// the table give their event, printable characters a Char event
// (characters beyond U+FFFF as two surrogates), Quit an End event;
// control characters, lone surrogates and values beyond U+10FFFF nothing.
std::vector<UiEvent> TerminalKeyEvents(bool isKeyCode, uint32_t code);

}  // namespace ruvex
