// The keys of the terminal as events of the device: the key table from
// curses key codes, and typed UTF-8 text turned into UTF-16 characters.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ui_loop.h"

namespace ruvex {

// What a curses key code (or a byte of typed text) does.
struct TerminalKey {
  enum class Action {
    None,   // ignored
    Event,  // `event`
    Text,   // a byte of typed text, to be decoded
    Quit,   // leave at once
  };
  Action action = Action::None;
  UiEvent event;
};
TerminalKey LookUpTerminalKey(int code);

// Feeds the codes of wgetch one at a time and gives the events each one
// completes: keys of the table at once, typed text as Char events once a
// UTF-8 sequence is whole (characters beyond U+FFFF as two surrogates;
// malformed sequences are dropped). Quit gives an End event.
class TerminalKeyDecoder {
 public:
  std::vector<UiEvent> Feed(int code);

 private:
  std::vector<UiEvent> Byte(uint8_t byte);
  char32_t partial_ = 0;
  int needed_ = 0;
  char32_t minimum_ = 0;
};

}  // namespace ruvex
