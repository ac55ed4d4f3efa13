// Edit fields, combo boxes and spinners: typing, limits, change
// notifications, the drop-down list, wrapping up-down buddies.
#include "platform/controls.h"
#include "platform/device.h"
#include "ui_fixture.h"

namespace ruvex {
namespace {

constexpr int kDialog = 9203;

class EditControlsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterTestDialog(
        kDialog,
        {MakeControl(1005, ControlKind::ComboBox, 0, 0, 102, 30, 0x102), MakeControl(1046, ControlKind::Edit, 0, 30, 96, 12),
         MakeControl(1010, ControlKind::ListBox, 0, 44, 35, 10, 0x101), MakeControl(1089, ControlKind::UpDown, 0, 0, 0, 0, 0x277),
         MakeControl(1048, ControlKind::ListBox, 40, 44, 50, 10, 0x103), MakeControl(1059, ControlKind::UpDown, 0, 0, 0, 0, 0x276),
         MakeControl(1014, ControlKind::ListBox, 0, 58, 50, 10, 0x103)});
    ASSERT_TRUE(dialog.Create(nullptr));
    dialog.Show(true);
  }
  RecordingDialog dialog{kDialog};
};

TEST_F(EditControlsTest, TypingReplacesTheSelectionAndRespectsTheLimit) {
  auto* edit = dialog.ItemAs<Edit>(1046);
  edit->SetText(u"abcd");
  edit->SetSelection(1, 3);
  dialog.commands.clear();
  EXPECT_TRUE(edit->HandleChar(u'X'));
  EXPECT_EQ(edit->text(), u"aXd");
  EXPECT_EQ(edit->selection(), (EditSelection{2, 2}));
  EXPECT_EQ(dialog.commands, (std::vector<std::pair<int, int>>{{1046, notify::kEditChange}}));
  edit->SetLimit(3);
  edit->HandleChar(u'Y');
  EXPECT_EQ(edit->text(), u"aXd");  // full
  edit->SetSelection(0, 1);
  edit->HandleChar(u'Z');  // replacing keeps it within the limit
  EXPECT_EQ(edit->text(), u"ZXd");
  edit->HandleKey(Key::Left);
  edit->HandleKey(Key::Left);
  EXPECT_EQ(edit->selection(), (EditSelection{0, 0}));
  EXPECT_TRUE(edit->HandleKey(Key::Left));  // stays at 0, still the field's key
}

TEST_F(EditControlsTest, SettingTextReportsAChangeOnlyWhenTheTextChanged) {
  auto* combo = dialog.ItemAs<ComboBox>(1005);
  dialog.commands.clear();
  combo->SetText(u"Opera;");
  combo->SetText(u"Opera;");
  EXPECT_EQ(dialog.commands, (std::vector<std::pair<int, int>>{{1005, notify::kEditChange}}));
  EXPECT_EQ(combo->editSelection(), (EditSelection{0, 0}));
  combo->SetEditSelection(6, 2);
  EXPECT_EQ(combo->editSelection(), (EditSelection{2, 6}));
  combo->SetEditSelection(0, -1);
  EXPECT_EQ(combo->editSelection(), (EditSelection{0, 6}));
}

TEST_F(EditControlsTest, ReadOnlyEditTakesNoTypingAndCopiesItsSelection) {
  RegisterTestDialog(9204, {MakeControl(1023, ControlKind::Edit, 0, 0, 47, 36, 0x8c4, u"line 1\r\nline 2\r\n")});
  RecordingDialog d(9204);
  ASSERT_TRUE(d.Create(nullptr));
  auto* edit = d.ItemAs<Edit>(1023);
  EXPECT_TRUE(edit->multiLine());
  EXPECT_FALSE(edit->HandleChar(u'x'));
  EXPECT_EQ(edit->text(), u"line 1\r\nline 2\r\n");
  edit->SelectAll();
  edit->CopySelection();
  EXPECT_EQ(ClipboardText(), u"line 1\r\nline 2\r\n");
}

// A field holds its text in logical order; right to left it is shown in
// display order, Arabic joined, with the caret at the leading edge of the
// character after it (at the end: the trailing edge of the last one).
TEST(ShowFieldLineTest, RightToLeftLinesShowInDisplayOrderWithTheCaretWhereItGoesOn) {
  struct Case {
    const char16_t* logical;
    EditSelection selection;
    const char16_t* shown;
    int selStart, selEnd, caret;
  } cases[] = {
      // Hebrew, a Latin name and digits: the Latin run stands at the left.
      {u"תחנה Kings 12", {13, 13}, u"Kings 12 הנחת", 8, 8, 8},
      {u"תחנה Kings 12", {0, 0}, u"Kings 12 הנחת", 13, 13, 13},     // start: the right edge
      {u"תחנה Kings 12", {5, 5}, u"Kings 12 הנחת", 0, 0, 0},        // before "Kings"
      {u"תחנה Kings 12", {5, 10}, u"Kings 12 הנחת", 0, 5, 5},       // "Kings" selected
      {u"תחנה Kings 12", {0, 13}, u"Kings 12 הנחת", 0, 13, 8},      // all of it
      // A line that starts in Latin reads left to right: its full stop stays
      // at its end, and a Hebrew word after it stands at its right.
      {u"Kings Cross.", {12, 12}, u"Kings Cross.", 12, 12, 12},
      {u"Kings תחנה", {10, 10}, u"Kings הנחת", 6, 6, 6},
      {u"12 תחנה", {0, 0}, u"הנחת 12", 7, 7, 7},                   // digits first: still right to left
      // Arabic is joined; a number after it stands at its left.
      {u"محطة 5", {6, 6}, u"5 \uFE94\uFEC4\uFEA4\uFEE3", 1, 1, 1},
      {u"محطة 5", {0, 4}, u"5 \uFE94\uFEC4\uFEA4\uFEE3", 2, 6, 2},
      // Lam and alef become one ligature: both halves show at it.
      {u"سلام", {4, 4}, u"\uFEE1\uFEFC\uFEB3", 0, 0, 0},
      {u"سلام", {0, 0}, u"\uFEE1\uFEFC\uFEB3", 3, 3, 3},
      {u"سلام", {1, 3}, u"\uFEE1\uFEFC\uFEB3", 1, 2, 1},
      {u"", {0, 0}, u"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.logical) + " [" + std::to_string(c.selection.start) + ", " +
                 std::to_string(c.selection.end) + "]");
    const ShownFieldLine shown = ShowFieldLine(c.logical, c.selection, true);
    EXPECT_EQ(ToUtf8(shown.text), ToUtf8(c.shown));
    EXPECT_EQ(shown.selStart, c.selStart);
    EXPECT_EQ(shown.selEnd, c.selEnd);
    EXPECT_EQ(shown.caret, c.caret);
  }
  // Left to right the line stands as typed, Arabic in it too.
  const ShownFieldLine plain = ShowFieldLine(u"محطة Kings", {2, 4}, false);
  EXPECT_EQ(plain.text, u"محطة Kings");
  EXPECT_EQ(std::vector<int>({plain.selStart, plain.selEnd, plain.caret}), std::vector<int>({2, 4, 4}));
}

TEST_F(EditControlsTest, ComboFieldIsItsRectangleAndTheHeightGivenIsTheList) {
  auto* combo = dialog.ItemAs<ComboBox>(1005);
  combo->SetSize(239, 140);
  EXPECT_EQ(combo->rect().width(), 239);
  EXPECT_EQ(combo->dropHeight(), 140);
  EXPECT_EQ(combo->rect().height(), combo->FieldHeight());
  combo->SetPosition(3, 4);
  EXPECT_EQ(combo->dropHeight(), 140);
  EXPECT_EQ(combo->rect().left, 3);
}

TEST_F(EditControlsTest, ComboListAddsSearchesAndShowsTheSelection) {
  auto* combo = dialog.ItemAs<ComboBox>(1005);
  combo->InsertString(-1, u"Opera;");
  combo->InsertString(0, u"Harbour;");
  combo->AddString(u"Bank;");  // 0x102 holds the sort flag
  EXPECT_EQ(combo->ItemText(0), u"Bank;");
  EXPECT_EQ(combo->FindStringExact(-1, u"opera;"), 2);
  EXPECT_EQ(combo->FindStringExact(2, u"OPERA;"), 2);  // wraps round to itself
  EXPECT_EQ(combo->FindStringExact(-1, u"Oper"), -1);
  dialog.commands.clear();
  combo->SetCurSel(1);
  EXPECT_EQ(combo->text(), u"Harbour;");
  EXPECT_TRUE(dialog.commands.empty());
  combo->ShowDropDown(true);
  dialog.SetFocus(1005);
  dialog.commands.clear();
  EXPECT_TRUE(combo->HandleKey(Key::Down));
  EXPECT_EQ(combo->text(), u"Opera;");
  EXPECT_EQ(dialog.commands, (std::vector<std::pair<int, int>>{{1005, notify::kSelChange}}));
  EXPECT_TRUE(combo->HandleKey(Key::Action));
  EXPECT_FALSE(combo->droppedDown());
  EXPECT_FALSE(combo->HandleKey(Key::Action));  // closed: the Action key is the dialog's
}

TEST_F(EditControlsTest, SpinnersWrapOnlyWithTheWrapStyle) {
  auto* day = dialog.ItemAs<ListBox>(1010);
  for (const char16_t* d : {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"}) day->AddString(d);
  ASSERT_NE(day->buddy(), nullptr);
  EXPECT_EQ(day->ItemText(6), u"Sun");  // not sorted without the sort flag
  day->SetCurSel(6);
  dialog.commands.clear();
  EXPECT_TRUE(day->HandleKey(Key::Right));
  EXPECT_EQ(day->curSel(), 0);
  EXPECT_TRUE(day->HandleKey(Key::Left));
  EXPECT_EQ(day->curSel(), 6);
  EXPECT_EQ(dialog.commands, (std::vector<std::pair<int, int>>(2, {1010, notify::kSelChange})));
  EXPECT_FALSE(day->HandleKey(Key::Up));  // a horizontal spinner leaves Up to the dialog

  auto* fonts = dialog.ItemAs<ListBox>(1048);
  fonts->AddString(u"Tahoma");
  fonts->AddString(u"arial");
  fonts->AddString(u"Courier");
  EXPECT_EQ(fonts->ItemText(0), u"arial");  // sorted without regard to case
  fonts->SetCurSel(2);
  dialog.commands.clear();
  EXPECT_TRUE(fonts->HandleKey(Key::Right));
  EXPECT_EQ(fonts->curSel(), 2);  // 0x276 does not wrap
  EXPECT_TRUE(dialog.commands.empty());

  auto* plain = dialog.ItemAs<ListBox>(1014);
  EXPECT_EQ(plain->buddy(), nullptr);
  EXPECT_FALSE(plain->HandleKey(Key::Right));
}

TEST_F(EditControlsTest, ListBoxPrefixSearchStartsAfterTheGivenItem) {
  auto* list = dialog.ItemAs<ListBox>(1014);
  for (const char16_t* n : {u"Arial", u"Arial Black", u"Courier", u"Tahoma"}) list->AddString(n);
  EXPECT_EQ(list->FindString(0, u"arial"), 1);  // after entry 0 first
  EXPECT_EQ(list->FindString(1, u"arial"), 0);  // wraps to the start
  EXPECT_EQ(list->FindString(-1, u"COU"), 2);
  EXPECT_EQ(list->SelectString(0, u"tah"), 3);
  EXPECT_EQ(list->curSel(), 3);
  EXPECT_EQ(list->SelectString(0, u"zzz"), -1);
  EXPECT_EQ(list->curSel(), 3);
}

}  // namespace
}  // namespace ruvex
