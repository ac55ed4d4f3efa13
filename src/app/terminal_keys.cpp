// The key table of the terminal and the UTF-8 decoder of typed text.
#include "app/terminal_keys.h"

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
  if (code >= '0' && code <= '9') return key(Key(int(Key::Digit0) + (code - '0')));
  if (code >= 0x20 && code <= 0xFF && code != 0x7F) return {TerminalKey::Action::Text, {}};
  return {};
}

std::vector<UiEvent> TerminalKeyDecoder::Feed(int code) {
  TerminalKey key = LookUpTerminalKey(code);
  if (key.action == TerminalKey::Action::Text) return Byte(uint8_t(code));
  needed_ = 0;  // any other key ends a sequence that was not finished
  switch (key.action) {
    case TerminalKey::Action::Event: return {key.event};
    case TerminalKey::Action::Quit: return {UiEvent::EndOfInput()};
    default: return {};
  }
}

std::vector<UiEvent> TerminalKeyDecoder::Byte(uint8_t b) {
  std::vector<UiEvent> out;
  if (needed_ > 0) {
    if ((b & 0xC0) == 0x80) {
      partial_ = (partial_ << 6) | (b & 0x3F);
      if (--needed_ > 0) return out;
      char32_t c = partial_;
      if (c < minimum_ || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return out;
      if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(UiEvent::Character(char16_t(0xD800 + (c >> 10))));
        out.push_back(UiEvent::Character(char16_t(0xDC00 + (c & 0x3FF))));
      } else {
        out.push_back(UiEvent::Character(char16_t(c)));
      }
      return out;
    }
    needed_ = 0;  // a sequence cut short: drop it and read this byte afresh
  }
  if (b < 0x80) {
    out.push_back(UiEvent::Character(char16_t(b)));
  } else if ((b & 0xE0) == 0xC0) {
    partial_ = b & 0x1F, needed_ = 1, minimum_ = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    partial_ = b & 0x0F, needed_ = 2, minimum_ = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    partial_ = b & 0x07, needed_ = 3, minimum_ = 0x10000;
  }
  return out;
}

}  // namespace ruvex
