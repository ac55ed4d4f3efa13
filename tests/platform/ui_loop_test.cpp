// The event loop: running and ending modal dialogs, default focus and key
// dispatch, timers on device time, message boxes answered by keys and
// answers, and the end of input.
#include "platform/device.h"
#include "platform/message_host.h"
#include "ui_fixture.h"

namespace ruvex {
namespace {

constexpr int kDialog = 9401;

// Around the two combo boxes stand a picture, a label, a hidden list and a disabled edit, so that
// moving the focus has something to pass over.
void RegisterFields() {
  ControlTemplate hidden = MakeControl(1007, ControlKind::ListView, 0, 30, 90, 20);
  hidden.visible = false;
  ControlTemplate disabled = MakeControl(1023, ControlKind::Edit, 0, 52, 40, 10);
  disabled.enabled = false;
  RegisterTestDialog(kDialog, {MakeControl(235, ControlKind::Picture, 0, 0, 20, 20),
                               MakeControl(1005, ControlKind::ComboBox, 0, 0, 90, 30),
                               MakeControl(1027, ControlKind::Label, 0, 14, 90, 8, 0, u"title"), hidden, disabled,
                               MakeControl(1006, ControlKind::ComboBox, 0, 12, 90, 30)});
}

// Records its commands; ends on the Back key with 2, unless told otherwise.
class LoopDialog : public Dialog {
 public:
  LoopDialog() : Dialog(kDialog) {}
  bool OnInit() override {
    // The shell set-up comes before the test's own hook, which can therefore read the final
    // rectangle.
    InitShellDialog(*this);
    if (init) return init(*this);
    return true;
  }
  bool OnCommand(int id, int notification) override {
    // Recorded before the hook runs, so a command that opens an inner dialog stands ahead of those
    // that come later.
    commands.emplace_back(id, notification);
    // A hook replaces the default below, so it has to end the dialog on Back itself if the test
    // needs that.
    if (onCommand) return onCommand(*this, id, notification);
    if (id == kBackCommand && notification == notify::kNone) EndDialog(2);
    return true;
  }
  void OnTimer(int id) override {
    // The device time is stored with the tick, so that tests can compare the exact moments.
    ticks.push_back({id, DeviceTickCount()});
    if (onTimer) onTimer(*this, id);
  }
  std::function<bool(Dialog&)> init;
  std::function<bool(Dialog&, int, int)> onCommand;
  std::function<void(Dialog&, int)> onTimer;
  std::vector<std::pair<int, int>> commands;
  std::vector<std::pair<int, int64_t>> ticks;
};

class UiLoopTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterFields();
    // The tests queue their events here before RunDialog, which then takes them in order.
    SetEventSource(&source);
  }
  ListSource source;
};

using Commands = std::vector<std::pair<int, int>>;

TEST_F(UiLoopTest, DefaultFocusKeysAndCommands) {
  source.Add(UiEvent::KeyPress(Key::Digit4));
  source.Add(UiEvent::Character(u'x'));
  source.Add(UiEvent::KeyPress(Key::Action));
  source.Add(UiEvent::KeyPress(Key::Down));  // skips the label, the hidden list and the disabled edit
  source.Add(UiEvent::KeyPress(Key::Down));  // past the last control: back to the first
  source.Add(UiEvent::KeyPress(Key::Back));
  LoopDialog d;
  int shownAtFocus = -1;
  d.onCommand = [&](Dialog& self, int id, int code) {
    // Only the first focus counts. The flag is stored as 1 or 0, so -1 at the end would mean that
    // no control got the focus.
    if (code == notify::kSetFocus && shownAtFocus < 0) shownAtFocus = self.visible();
    if (id == kBackCommand) self.EndDialog(2);
    return true;
  };
  EXPECT_EQ(RunDialog(d, nullptr), 2);
  EXPECT_EQ(shownAtFocus, 1);
  // The digit and the character give one edit change each. The first Down goes from 1005 to 1006,
  // the second wraps round to 1005, and each move reports the loss before the gain.
  EXPECT_EQ(d.commands, (Commands{{1005, notify::kSetFocus},
                                  {1005, notify::kEditChange},
                                  {1005, notify::kEditChange},
                                  {kActionCommand, notify::kNone},
                                  {1005, notify::kKillFocus},
                                  {1006, notify::kSetFocus},
                                  {1006, notify::kKillFocus},
                                  {1005, notify::kSetFocus},
                                  {kBackCommand, notify::kNone}}));
  EXPECT_TRUE(UiLayers().empty());
  EXPECT_FALSE(d.created());
}

TEST_F(UiLoopTest, InitCanKeepItsOwnFocus) {
  source.Add(UiEvent::KeyPress(Key::Back));
  LoopDialog d;
  d.init = [](Dialog& self) {
    self.SetFocus(235);
    // Returning false keeps the focus set here; with true, the default focus would go to 1005 as
    // in the test above.
    return false;
  };
  RunDialog(d, nullptr);
  EXPECT_EQ(d.commands, (Commands{{235, notify::kSetFocus}, {kBackCommand, notify::kNone}}));
}

TEST_F(UiLoopTest, DialogEndedDuringInitIsNeverShown) {
  LoopDialog d;
  bool everShown = false;
  d.init = [](Dialog& self) {
    // The result given during init is the one RunDialog returns, and not even a focus command is
    // sent.
    self.EndDialog(7);
    return true;
  };
  d.onCommand = [&](Dialog& self, int, int) {
    everShown |= self.visible();
    return true;
  };
  EXPECT_EQ(RunDialog(d, nullptr), 7);
  EXPECT_FALSE(everShown);
  EXPECT_TRUE(d.commands.empty());
  EXPECT_EQ(source.left(), 0u);

  struct NoTemplate : Dialog {
    NoTemplate() : Dialog(4711) {}
  } none;
  // No template is registered under 4711, so RunDialog reports failure instead of running the
  // dialog.
  EXPECT_EQ(RunDialog(none, nullptr), kDialogFailed);
}

TEST_F(UiLoopTest, ShellDialogFillsTheScreenBetweenTheBars) {
  SetScreenSize(240, 320);
  LoopDialog d;
  Rect seen;
  d.init = [&](Dialog& self) {
    seen = self.rect();
    self.EndDialog(1);
    return true;
  };
  RunDialog(d, nullptr);
  // The edges are left, top, right, bottom: 26 rows stay free above and 320 - 294 = 26 below.
  EXPECT_EQ(seen, (Rect{0, 26, 240, 294}));
  // From here the shell set-up is made to fail, even for a dialog that was created properly.
  SetShellFailures(true, false);
  Dialog plain(kDialog);
  ASSERT_TRUE(plain.Create(nullptr));
  EXPECT_FALSE(InitShellDialog(plain));
  EXPECT_FALSE(CreateSoftKeyBar(plain, 4711));
}

TEST_F(UiLoopTest, TimersFireOnDeviceTimeUntilKilled) {
  LoopDialog d;
  d.init = [](Dialog& self) {
    self.SetTimer(157, 10);
    return true;
  };
  d.onTimer = [](Dialog& self, int id) {
    if (DeviceTickCount() >= 30) self.KillTimer(id);
  };
  // The waits end at 5, 25 and 125. The timer fires at 10 and 20 within the second and at 30
  // within the third, where the hook kills it; the clock still runs on to 125.
  source.Add(UiEvent::WaitFor(5));
  source.Add(UiEvent::WaitFor(20));
  source.Add(UiEvent::WaitFor(100));
  source.Add(UiEvent::KeyPress(Key::Back));
  RunDialog(d, nullptr);
  EXPECT_EQ(d.ticks, (std::vector<std::pair<int, int64_t>>{{157, 10}, {157, 20}, {157, 30}}));
  EXPECT_EQ(DeviceTickCount(), 125);
  EXPECT_FALSE(AnyTimerSet());
}

TEST_F(UiLoopTest, WaitWithoutTimeRunsUntilNoTimerIsSet) {
  LoopDialog d;
  d.init = [](Dialog& self) {
    self.SetTimer(156, 10);
    self.SetTimer(157, 25);
    return true;
  };
  d.onTimer = [](Dialog& self, int id) {
    // Both timers must go, because the wait below ends only when none is left.
    if (id == 157) {
      self.KillTimer(156);
      self.KillTimer(157);
    }
  };
  // The timer of 10 fires at 10 and 20 and the one of 25 at 25, so the clock stops there, before a
  // third tick at 30.
  source.Add(UiEvent::WaitFor(-1));
  source.Add(UiEvent::KeyPress(Key::Back));
  RunDialog(d, nullptr);
  EXPECT_EQ(d.ticks, (std::vector<std::pair<int, int64_t>>{{156, 10}, {156, 20}, {157, 25}}));
  EXPECT_EQ(DeviceTickCount(), 25);
}

TEST_F(UiLoopTest, ATimerOpeningADialogIsNotFiredAgainMeanwhile) {
  // Like a start-up timer that opens a dialog before it is killed: while the
  // inner dialog runs, further ticks of the same timer are held back.
  LoopDialog outer;
  outer.init = [](Dialog& self) {
    self.SetTimer(157, 10);
    return true;
  };
  int innerResult = 0;
  outer.onTimer = [&](Dialog& self, int id) {
    LoopDialog inner;
    // RunDialog returns only when the inner dialog has ended, so the outer timer is still set
    // during the whole inner run.
    innerResult = RunDialog(inner, &self);
    self.KillTimer(id);
  };
  source.Add(UiEvent::WaitFor(10));
  // Ticks of the outer timer would fall due at 20, 30, 40, 50 and 60 here, yet the list of ticks
  // must end with a single entry.
  source.Add(UiEvent::WaitFor(50));  // inside the inner dialog
  source.Add(UiEvent::KeyPress(Key::Back));  // ends the inner dialog
  source.Add(UiEvent::WaitFor(50));
  source.Add(UiEvent::KeyPress(Key::Back));
  EXPECT_EQ(RunDialog(outer, nullptr), 2);
  EXPECT_EQ(innerResult, 2);
  EXPECT_EQ(outer.ticks.size(), 1u);
}

TEST_F(UiLoopTest, TheEndOfInputAbandonsEveryOpenDialog) {
  LoopDialog outer;
  int innerResult = 0;
  outer.onCommand = [&](Dialog& self, int id, int code) {
    if (id == kActionCommand && code == notify::kNone) {
      LoopDialog inner;
      // The one key is used up by now, so the inner dialog meets the end of input at once. The
      // outer one is still the main window when control comes back, and is abandoned next.
      innerResult = RunDialog(inner, &self);
      EXPECT_EQ(MainWindow(), &self);
    }
    return true;
  };
  source.Add(UiEvent::KeyPress(Key::Action));
  EXPECT_EQ(RunDialog(outer, nullptr), kDialogAbandoned);
  EXPECT_EQ(innerResult, kDialogAbandoned);
  EXPECT_EQ(ActiveDialog(), nullptr);
}

TEST_F(UiLoopTest, MessageBoxesAreAnsweredByKeysOrAnswers) {
  // Without this handler ShowMessageBox would not take its answers from the event source; TearDown
  // removes it again.
  SetMessageHandler(RunMessageBox);
  MessageRequest ask;
  ask.text = u"Do you want to delete\r\n\"x.pdb\" ?";
  ask.icon = MessageIcon::Warning;
  ask.buttons = MessageButtons::YesNo;
  MessageRequest error;
  error.text = u"Error";
  std::vector<MessageAnswer> answers;
  LoopDialog d;
  d.onCommand = [&](Dialog& self, int id, int code) {
    // Focus changes arrive here too and must not be taken for keys.
    if (code != notify::kNone) return true;
    if (id == kActionCommand) {
      answers.push_back(ShowMessageBox(ask));
      EXPECT_EQ(OpenMessageBox(), nullptr);
    }
    if (id == 3) answers.push_back(ShowMessageBox(error));
    if (id == kBackCommand) self.EndDialog(2);
    return true;
  };
  d.init = [](Dialog& self) {
    SoftKeyBarTemplate bar;
    bar.id = 9402;
    // The left soft key sends command 3, which the hook above answers with the error box.
    bar.left = {3, 6, false};
    RegisterSoftKeyBarTemplate(bar);
    CreateSoftKeyBar(self, 9402);
    return true;
  };
  // Digit1 does nothing in a Yes/No box, and Ok is rejected there, so the box stays open until
  // Yes. Back counts as No. In the box with only Ok, No is rejected and the right soft key closes
  // it. The next answer finds no box open.
  for (UiEvent e : {UiEvent::KeyPress(Key::Action), UiEvent::KeyPress(Key::Digit1), UiEvent::AnswerBox(MessageAnswer::Ok),
                    UiEvent::AnswerBox(MessageAnswer::Yes),  // the first box
                    UiEvent::KeyPress(Key::Action), UiEvent::KeyPress(Key::Back),  // No
                    UiEvent::KeyPress(Key::SoftLeft), UiEvent::AnswerBox(MessageAnswer::No),
                    UiEvent::KeyPress(Key::SoftRight),  // Ok
                    UiEvent::AnswerBox(MessageAnswer::Ok), UiEvent::KeyPress(Key::Action)})
    source.Add(e);
  // The last box is left open when the input ends: it gets No.
  RunDialog(d, nullptr);
  EXPECT_EQ(answers, (std::vector<MessageAnswer>{MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Ok,
                                                  MessageAnswer::No}));
  EXPECT_EQ(source.rejections, (std::vector<std::string>{"the message box asks Yes or No", "the message box has only Ok",
                                                         "no message box is open"}));
}

TEST_F(UiLoopTest, DeviceClockAdvancesWithDeviceTime) {
  // Three seconds after 23:59:58 on the 2nd it is 00:00:01 on the 3rd, so day and weekday must
  // both roll over.
  ASSERT_TRUE(SetDeviceLocalTime(2024, 6, 2, 23, 59, 58));
  LocalTime t = DeviceLocalTime();
  EXPECT_EQ(t.dayOfWeek, 0);  // a Sunday
  EXPECT_EQ(t.hour, 23);
  RunTimers(3000);
  t = DeviceLocalTime();
  EXPECT_EQ(t.day, 3);
  EXPECT_EQ(t.dayOfWeek, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.second, 1);
  // 2023 is not a leap year, and hours end at 23.
  EXPECT_FALSE(SetDeviceLocalTime(2023, 2, 29, 0, 0, 0));
  EXPECT_FALSE(SetDeviceLocalTime(2024, 1, 1, 24, 0, 0));
}

TEST_F(UiLoopTest, ControlsAreMadeInPixelsFromDialogUnits) {
  Dialog d(kDialog);
  ASSERT_TRUE(d.Create(nullptr));
  BaseUnits u = DialogBaseUnits();
  // The average width of the system font's letters and its line height.
  int letters = MeasureTextWidth(SystemFont(), u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
  // The string has 52 letters, so dividing by 26 gives twice the average width; adding 1 before
  // halving rounds it. A width of 390 gives 15, then 16 / 2 = 8.
  EXPECT_EQ(u.x, (letters / 26 + 1) / 2);
  EXPECT_EQ(u.y, FontLineHeight(SystemFont()));
  // Four units across or eight down make one base unit. The right edge is (4 + 8) / 4 = 3 base
  // units and the bottom (8 + 16) / 8 = 3.
  EXPECT_EQ(DialogUnitsToPixels(4, 8, 8, 16), (Rect{u.x, u.y, 3 * u.x, 3 * u.y}));
  // Adding half the divisor rounds to the nearest pixel: with u.x = 7, (14 + 2) / 4 = 4 for an
  // exact 3.5.
  EXPECT_EQ(DialogUnitsToPixels(0, 0, 2, 4).width(), (2 * u.x + 2) / 4);
  Control* label = d.Item(1027);  // 0,14 90x8
  EXPECT_EQ(label->rect(), DialogUnitsToPixels(0, 14, 90, 8));
  // rect() counts from the dialog's corner, WindowRect() from the screen's.
  EXPECT_EQ(label->WindowRect().top, d.rect().top + label->rect().top);
}

}  // namespace
}  // namespace ruvex
