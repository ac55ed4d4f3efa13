// The terminal's key table and the events of typed characters.
#include "app/terminal_keys.h"

#include <gtest/gtest.h>

// Feeds curses key codes and typed characters through TerminalKeyEvents and checks the events that
// come out: device keys, quitting, ignored input and UTF-16 text. Input pairs each number with the
// flag that says which kind it is, and FeedAll joins the events of several inputs in order. The
// define must come before curses.h, which would otherwise define function-like macros that can
// clash with C++ names.
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace ruvex {
namespace {

// A function key as get_wch gives it (KEY_CODE_YES), or a typed character.
struct Input {
  bool isKeyCode;
  uint32_t code;
};
Input KeyCode(int code) { return {true, uint32_t(code)}; }
Input Typed(uint32_t c) { return {false, c}; }

// An input may give no event, or two for a character beyond U+FFFF, so the result can differ in
// length from the inputs.
std::vector<UiEvent> FeedAll(std::initializer_list<Input> inputs) {
  std::vector<UiEvent> events;
  for (const Input& in : inputs)
    for (UiEvent& e : TerminalKeyEvents(in.isKeyCode, in.code)) events.push_back(e);
  return events;
}

TEST(TerminalKeysTest, CursesCodesBecomeDeviceKeys) {
  // Terminals differ in what they send for Enter and Backspace, hence several inputs for one key.
  struct Case {
    Input input;
    Key key;
  } cases[] = {
      {Typed('\r'), Key::Action},           {Typed('\n'), Key::Action},         {KeyCode(KEY_ENTER), Key::Action},
      {KeyCode(KEY_BACKSPACE), Key::Back},  {Typed(127), Key::Back},            {Typed(8), Key::Back},
      {Typed(27), Key::Back},               {KeyCode(KEY_F(1)), Key::SoftLeft}, {KeyCode(KEY_F(2)), Key::SoftRight},
      {KeyCode(KEY_UP), Key::Up},           {KeyCode(KEY_DOWN), Key::Down},     {KeyCode(KEY_LEFT), Key::Left},
      {KeyCode(KEY_RIGHT), Key::Right},     {Typed('0'), Key::Digit0},          {Typed('7'), Key::Digit7},
      {Typed('*'), Key::Star},              {Typed('#'), Key::Hash},
  };
  for (const Case& c : cases) {
    auto events = FeedAll({c.input});
    ASSERT_EQ(events.size(), 1u) << c.input.code;
    EXPECT_EQ(events[0].kind, UiEvent::Kind::Key) << c.input.code;
    EXPECT_EQ(events[0].key, c.key) << c.input.code;
  }
}

TEST(TerminalKeysTest, QuitKeysEndAndOtherKeysAreIgnored) {
  for (uint32_t code : {3u, 17u}) {
    auto events = FeedAll({Typed(code)});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, UiEvent::Kind::End);
    EXPECT_EQ(LookUpTerminalKey(int(code)).action, TerminalKey::Action::Quit);
  }
  // KEY_RESIZE is no key press: curses reports a changed window size through the same call.
  for (int code : {KEY_HOME, KEY_F(3), KEY_DC, KEY_RESIZE}) EXPECT_TRUE(FeedAll({KeyCode(code)}).empty()) << code;
  // 0x85 is a control character above 127, and it is dropped just as 1 and 9 are.
  for (uint32_t code : {1u, 9u, 0x85u}) EXPECT_TRUE(FeedAll({Typed(code)}).empty()) << code;
}

TEST(TerminalKeysTest, TypedCharactersBecomeUtf16Characters) {
  struct Case {
    std::vector<uint32_t> typed;
    std::u16string text;
  } cases[] = {
      {{'a', 'Z', ' ', '-'}, u"aZ -"},
      {{0xE9}, u"é"},
      {{0x20AC}, u"€"},
      {{0x1D11E}, u"\xD834\xDD1E"},  // beyond U+FFFF: two surrogates
      {{0x6771, 0x4EAC}, u"東京"},
      {{0xD800, 'c'}, u"c"},         // a lone surrogate
      {{0x110000, 'd'}, u"d"},       // beyond U+10FFFF
  };
  for (const Case& c : cases) {
    std::u16string text;
    for (uint32_t ch : c.typed) {
      for (const UiEvent& e : TerminalKeyEvents(false, ch)) {
        ASSERT_EQ(e.kind, UiEvent::Kind::Char);
        // U+1D11E arrives as two events: less 0x10000 it is 0xD11E, whose upper bits 0x34 give
        // 0xD834 and whose lower ten bits 0x11E give 0xDD1E.
        text += e.ch;
      }
    }
    EXPECT_EQ(text, c.text) << c.typed.size();
  }
}

TEST(TerminalKeysTest, AKeyCodeIsNeverTakenForTheCharacterOfTheSameNumber) {
  // KEY_DOWN and 'Ă' share a number; only the status of get_wch tells them apart.
  auto events = FeedAll({KeyCode(KEY_DOWN), Typed(uint32_t(KEY_DOWN)), Typed('x')});
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, UiEvent::Kind::Key);
  EXPECT_EQ(events[0].key, Key::Down);
  EXPECT_EQ(events[1].kind, UiEvent::Kind::Char);
  EXPECT_EQ(events[1].ch, char16_t(KEY_DOWN));
  EXPECT_EQ(events[2].ch, u'x');
}

}  // namespace
}  // namespace ruvex
