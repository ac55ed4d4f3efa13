// The key table of the terminal and the events of typed characters.
#include "app/terminal_keys.h"

// Turns what get_wch returns into device events. TerminalKeyEvents sends function keys and ASCII
// through the table in LookUpTerminalKey, and makes UTF-16 Char events of other characters itself.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace ruvex {

TerminalKey LookUpTerminalKey(int code) {
  auto key = [](Key k) { return TerminalKey{TerminalKey::Action::Event, UiEvent::KeyPress(k)}; };
  switch (code) {
    case '\n':
    case '\r':
    case KEY_ENTER: return key(Key::Action);
    case KEY_BACKSPACE:
    case 127:
    case 8:
    case 27: return key(Key::Back);
    case KEY_F(1): return key(Key::SoftLeft);
    case KEY_F(2): return key(Key::SoftRight);
    case KEY_UP: return key(Key::Up);
    case KEY_DOWN: return key(Key::Down);
    case KEY_LEFT: return key(Key::Left);
    case KEY_RIGHT: return key(Key::Right);
    case '*': return key(Key::Star);
    case '#': return key(Key::Hash);
    case 3:    // Ctrl-C
    case 17:   // Ctrl-Q
      return {TerminalKey::Action::Quit, UiEvent::EndOfInput()};
    default: break;
  }
  // Relies on the digits being consecutive in Key. It must come before the printable range below,
  // which would make digits typed text.
  if (code >= '0' && code <= '9') return key(Key(int(Key::Digit0) + (code - '0')));
  if (code >= 0x20 && code < 0x7F) return {TerminalKey::Action::Text, {}};
  return {};
}

std::vector<UiEvent> TerminalKeyEvents(bool isKeyCode, uint32_t code) {
  // Typed characters from 0x80 up must not reach the table, where their values can equal curses
  // key codes: U+0103 has the number of KEY_UP.
  if (isKeyCode || code < 0x80) {
    TerminalKey key = LookUpTerminalKey(int(code));
    switch (key.action) {
      case TerminalKey::Action::Event: return {key.event};
      case TerminalKey::Action::Quit: return {UiEvent::EndOfInput()};
      case TerminalKey::Action::Text:
        if (!isKeyCode) return {UiEvent::Character(char16_t(code))};
        return {};
      default: return {};
    }
  }
  if (code < 0xA0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return {};  // C1 controls
  if (code < 0x10000) return {UiEvent::Character(char16_t(code))};
  // U+1F600 leaves 0xF600, which gives the surrogates 0xD83D and 0xDE00.
  code -= 0x10000;
  return {UiEvent::Character(char16_t(0xD800 + (code >> 10))), UiEvent::Character(char16_t(0xDC00 + (code & 0x3FF)))};
}

}  // namespace ruvex
