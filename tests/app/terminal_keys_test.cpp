// The terminal's key table and the decoding of typed UTF-8 text.
#include "app/terminal_keys.h"

#include <gtest/gtest.h>

#define NCURSES_NOMACROS 1
#include <curses.h>

namespace ruvex {
namespace {

std::vector<UiEvent> FeedAll(std::initializer_list<int> codes) {
  TerminalKeyDecoder decoder;
  std::vector<UiEvent> events;
  for (int code : codes)
    for (UiEvent& e : decoder.Feed(code)) events.push_back(e);
  return events;
}

TEST(TerminalKeysTest, CursesCodesBecomeDeviceKeys) {
  struct Case {
    int code;
    Key key;
  } cases[] = {
      {'\r', Key::Action},          {'\n', Key::Action},       {KEY_ENTER, Key::Action},
      {KEY_BACKSPACE, Key::Back},   {127, Key::Back},          {8, Key::Back},
      {27, Key::Back},              {KEY_F(1), Key::SoftLeft}, {KEY_F(2), Key::SoftRight},
      {KEY_UP, Key::Up},            {KEY_DOWN, Key::Down},     {KEY_LEFT, Key::Left},
      {KEY_RIGHT, Key::Right},      {'0', Key::Digit0},        {'7', Key::Digit7},
      {'*', Key::Star},             {'#', Key::Hash},
  };
  for (const Case& c : cases) {
    auto events = FeedAll({c.code});
    ASSERT_EQ(events.size(), 1u) << c.code;
    EXPECT_EQ(events[0].kind, UiEvent::Kind::Key) << c.code;
    EXPECT_EQ(events[0].key, c.key) << c.code;
  }
}

TEST(TerminalKeysTest, QuitKeysEndAndOtherKeysAreIgnored) {
  for (int code : {3, 17}) {
    auto events = FeedAll({code});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, UiEvent::Kind::End);
    EXPECT_EQ(LookUpTerminalKey(code).action, TerminalKey::Action::Quit);
  }
  for (int code : {KEY_HOME, KEY_F(3), KEY_DC, 1, 9, KEY_RESIZE}) EXPECT_TRUE(FeedAll({code}).empty()) << code;
}

TEST(TerminalKeysTest, TypedUtf8BecomesUtf16Characters) {
  struct Case {
    std::vector<int> bytes;
    std::u16string typed;
  } cases[] = {
      {{'a', 'Z', ' ', '-'}, u"aZ -"},
      {{0xC3, 0xA9}, u"é"},
      {{0xE2, 0x82, 0xAC}, u"€"},
      {{0xF0, 0x9D, 0x84, 0x9E}, u"\xD834\xDD1E"},  // U+1D11E as two surrogates
      {{0xE6, 0x9D, 0xB1, 0xE4, 0xBA, 0xAC}, u"東京"},
      {{0xC3, 'a'}, u"a"},                            // cut short: dropped, the byte read afresh
      {{0xC0, 0x80, 'b'}, u"b"},                      // overlong form of NUL
      {{0xED, 0xA0, 0x80, 'c'}, u"c"},                // an encoded surrogate
      {{0xA9, 'd'}, u"d"},                            // a stray continuation byte
      {{0xF4, 0x90, 0x80, 0x80}, u""},                // beyond U+10FFFF
  };
  for (const Case& c : cases) {
    TerminalKeyDecoder decoder;
    std::u16string typed;
    for (int b : c.bytes) {
      for (const UiEvent& e : decoder.Feed(b)) {
        ASSERT_EQ(e.kind, UiEvent::Kind::Char);
        typed += e.ch;
      }
    }
    EXPECT_EQ(typed, c.typed) << c.bytes.size();
  }
}

TEST(TerminalKeysTest, AKeyInTheMiddleOfASequenceDropsIt) {
  auto events = FeedAll({0xE2, 0x82, KEY_DOWN, 0xAC, 'x'});
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, UiEvent::Kind::Key);
  EXPECT_EQ(events[0].key, Key::Down);
  EXPECT_EQ(events[1].ch, u'x');
}

}  // namespace
}  // namespace ruvex
