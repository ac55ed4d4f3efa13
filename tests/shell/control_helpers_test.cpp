// SetFittedText, GetListSelection, DeleteCharBeforeCaret, the platform
// tests, RestoreCursor, SetControlText and FillLanguageList.
#include "texts/control_texts.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "../platform/ui_fixture.h"

namespace ruvex {
namespace {

constexpr int kDialog = 9701;

// Each test gets a fresh dialog with controls of several kinds and reaches them by number. The
// numbers matter as much as the kinds: 1005 and 1006 get the semicolon, 1008 the padding and the
// bold font, and 1014 the language names.
class ControlHelpersTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    currentLanguage = u"English";
    RegisterTestDialog(kDialog, {MakeControl(1005, ControlKind::ComboBox, 0, 0, 102, 30, 0x102),
                                 MakeControl(1006, ControlKind::ComboBox, 0, 12, 102, 30, 0x102),
                                 MakeControl(1046, ControlKind::Edit, 0, 30, 96, 12),
                                 MakeControl(1008, ControlKind::Label, 0, 44, 100, 8, style::kLabelCentre),
                                 MakeControl(1009, ControlKind::Label, 0, 54, 100, 8),
                                 MakeControl(1007, ControlKind::ListView, 0, 64, 100, 20),
                                 MakeControl(1014, ControlKind::ListBox, 0, 0, 96, 12, 0x101),
                                 MakeControl(1048, ControlKind::ListBox, 0, 0, 96, 12, 0x103)});
    // The template must be registered before this call. A fatal failure here keeps the test body
    // from running, so the tests use the dialog's controls without checking for null.
    ASSERT_TRUE(dialog.Create(nullptr));
  }
  void TearDown() override {
    // The language is global and one test switches it to French; putting it back keeps that from
    // reaching later tests.
    currentLanguage = u"English";
    UiTest::TearDown();
  }
  RecordingDialog dialog{kDialog};
};

// The semicolon is added only to a non-empty text that does not already end in one, so "A;B" still
// gets its own. A label doubles the ampersand in "Bus & Tram" but not the one in "R&D", and a
// station field doubles none.
TEST_F(ControlHelpersTest, StationFieldsEndWithASemicolon) {
  struct Case {
    int id;
    const char16_t* given;
    const char16_t* shown;
  } cases[] = {
      {1005, u"Opera", u"Opera;"},         {1006, u"Opera", u"Opera;"},   {1005, u"Opera;", u"Opera;"},
      {1005, u"", u""},                    {1005, u"A;B", u"A;B;"},       {1046, u"Opera", u"Opera"},
      {1009, u"Bus & Tram", u"Bus && Tram"}, {1009, u"R&D", u"R&D"},      {1005, u"A & B", u"A & B;"},
  };
  for (const Case& c : cases) {
    // Leaves an old text with the caret at 2, so the check below proves that the caret was moved
    // and not merely left at the end.
    if (auto* field = dialog.ItemAs<ComboBox>(c.id)) field->SetTextAndSelection(u"typed", 2, 2);
    SetFittedText(dialog, c.id, c.given);
    EXPECT_EQ(dialog.Item(c.id)->text(), c.shown) << c.id << " " << ToUtf8(c.given);
    // A station field written by the program: typing goes on at its end.
    if (auto* field = dialog.ItemAs<ComboBox>(c.id)) {
      // The end counts the added semicolon: "Opera" is shown as "Opera;" and the caret stands at
      // 6.
      const int end = int(field->text().size());
      EXPECT_EQ(field->editSelection(), (EditSelection{end, end})) << c.id << " " << ToUtf8(c.given);
    }
  }
  SetFittedText(dialog, 4242, u"nowhere");  // a missing control is no fault
}

TEST_F(ControlHelpersTest, TitleLineIsPaddedToTheScreenWidth) {
  for (int width : {176, 240}) {
    SetScreenSize(width, 320);
    SetFittedText(dialog, 1008, u"Line 2 & 3");
    WideText shown = dialog.Item(1008)->text();
    size_t core = shown.find(u"Line 2 && 3");
    ASSERT_NE(core, WideText::npos) << ToUtf8(shown);
    size_t leading = core, trailing = shown.size() - core - 11;
    EXPECT_TRUE(shown.substr(0, leading) == WideText(leading, u' '));
    // Blanks went alternately to the end (first) and the start, and one
    // blank at the start was taken off again.
    EXPECT_TRUE(trailing == leading + 1 || trailing == leading + 2) << leading << " " << trailing;
    // Rebuilds the text as it was measured: a single ampersand, and the leading blank that was
    // taken off put back.
    WideText padded = u" " + WideText(leading, u' ') + u"Line 2 & 3" + WideText(trailing, u' ');
    EXPECT_GE(MeasureTextWidth(SystemFont(), padded), width);
    // Without the blank added last it was still too narrow.
    WideText shorter = trailing == leading + 1 ? padded.substr(1) : padded.substr(0, padded.size() - 1);
    EXPECT_LT(MeasureTextWidth(SystemFont(), shorter), width);
  }
  // A text as wide as the screen already gets no blank.
  WideText wide(60, u'W');
  SetFittedText(dialog, 1008, wide);
  EXPECT_EQ(dialog.Item(1008)->text(), wide);
}

TEST_F(ControlHelpersTest, TitleLinesGetTheBoldFont) {
  FontDescription d;
  d.height = -14;
  d.weight = 700;
  d.faceName = u"DejaVu Sans";
  boldFont = CreateFontFromDescription(d);
  SetFittedText(dialog, 1008, u"x");
  SetFittedText(dialog, 1009, u"x");
  EXPECT_EQ(dialog.Item(1008)->font(), boldFont);
  EXPECT_EQ(dialog.Item(1009)->font(), kNoFont);
  DeleteFont(boldFont);
}

// With a bare caret the character before it goes: "abcd" at 3 becomes "abd" with the caret at 2. A
// selection goes as a whole and leaves the caret at its start. At position 0, or in an empty
// field, nothing changes.
TEST_F(ControlHelpersTest, DeleteCharBeforeCaret) {
  struct Case {
    int id;
    const char16_t* text;
    int start, end;
    const char16_t* left;
    int caret;
  } cases[] = {
      {1046, u"abcd", 3, 3, u"abd", 2},  {1046, u"abcd", 1, 3, u"ad", 1},  {1046, u"abcd", 0, 0, u"abcd", 0},
      {1005, u"abcd", 3, 3, u"abd", 2},  {1005, u"abcd", 1, 3, u"ad", 1},  {1005, u"", 0, 0, u"", 0},
      {1006, u"abcd", 4, 4, u"abc", 3},  {1046, u"abcd", 0, 4, u"", 0},
  };
  for (const Case& c : cases) {
    Control* control = dialog.Item(c.id);
    control->SetText(c.text);
    // The cases may name only edit fields and combo boxes, since whatever is not an Edit is cast
    // to ComboBox unchecked.
    if (auto* edit = dynamic_cast<Edit*>(control)) edit->SetSelection(c.start, c.end);
    else static_cast<ComboBox*>(control)->SetEditSelection(c.start, c.end);
    // Drops what was recorded so far, so that the count below belongs to the deletion alone.
    dialog.commands.clear();
    DeleteCharBeforeCaret(dialog, c.id);
    EXPECT_EQ(control->text(), c.left) << c.id << " " << ToUtf8(c.text) << " " << c.start;
    EditSelection sel = dynamic_cast<Edit*>(control) ? static_cast<Edit*>(control)->selection()
                                                     : static_cast<ComboBox*>(control)->editSelection();
    EXPECT_EQ(sel, (EditSelection{c.caret, c.caret}));
    // Only a real deletion reports an edit.
    EXPECT_EQ(dialog.commands.size(), WideView(c.text) == c.left ? 0u : 1u);
  }
}

TEST_F(ControlHelpersTest, DeleteCharBeforeCaretKeepsTextsBeyond255Characters) {
  auto* edit = dialog.ItemAs<Edit>(1046);
  WideText text = WideText(300, u'a') + u"b";
  edit->SetText(text);
  edit->SetSelection(301, 301);
  DeleteCharBeforeCaret(dialog, 1046);
  EXPECT_EQ(edit->text(), WideText(300, u'a'));
  EXPECT_EQ(edit->selection(), (EditSelection{300, 300}));
}

TEST_F(ControlHelpersTest, GetListSelection) {
  auto* list = dialog.ItemAs<ListView>(1007);
  int index = 99, image = 99;
  WideText text = u"untouched";
  // Without a selected row the result is 0 and the index -1, while image and text keep what the
  // caller had in them.
  EXPECT_EQ(GetListSelection(dialog, 1007, &index, &image, &text), 0);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(image, 99);
  EXPECT_EQ(text, u"untouched");

  ListRow a;
  a.cells = {u"first"};
  a.image = 3;
  a.value = 17;
  list->AppendRow(a);
  ListRow b;
  // Longer than the 255 characters that come back, and with a second column that must not appear
  // in the text.
  b.cells = {WideText(300, u'x'), u"second column"};
  b.image = 19;
  b.value = -5;
  list->AppendRow(b);
  list->SelectRow(1);
  EXPECT_EQ(GetListSelection(dialog, 1007, &index, &image, &text), -5);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(image, 19);
  EXPECT_EQ(text, WideText(255, u'x'));
  // The list can also be passed directly, and each output may be null.
  EXPECT_EQ(GetListSelection(*list, nullptr, nullptr, nullptr), -5);
  index = 5;
  EXPECT_EQ(GetListSelection(dialog, 4242, &index, nullptr, nullptr), 0);
  EXPECT_EQ(index, -1);
}

// The type must match exactly, including case and trailing blanks, and the major version must be 4
// for the 2003 tests or 5 for the 2005 ones; version 6 matches none.
TEST_F(ControlHelpersTest, PlatformTestsAreEachTrueOnOnePlatform) {
  struct Case {
    const char16_t* type;
    int major;
    bool sp2003, sp2005, ppc2003, ppc2005;
  } cases[] = {
      {u"SmartPhone", 4, true, false, false, false}, {u"SmartPhone", 5, false, true, false, false},
      {u"PocketPC", 4, false, false, true, false},   {u"PocketPC", 5, false, false, false, true},
      {u"Smartphone", 5, false, false, false, false}, {u"SmartPhone", 6, false, false, false, false},
      {u"SmartPhone ", 5, false, false, false, false},
  };
  for (const Case& c : cases) {
    SetPlatform(c.type, c.major);
    EXPECT_EQ(IsSmartphone2003(), c.sp2003) << ToUtf8(c.type) << c.major;
    EXPECT_EQ(IsSmartphone2005(), c.sp2005) << ToUtf8(c.type) << c.major;
    EXPECT_EQ(IsPocketPC2003(), c.ppc2003) << ToUtf8(c.type) << c.major;
    EXPECT_EQ(IsPocketPC2005(), c.ppc2005) << ToUtf8(c.type) << c.major;
  }
  // The last case matched no platform, so the next check holds only if the reset really took
  // effect.
  ResetDevice();
  EXPECT_TRUE(IsSmartphone2005());  // the default device
}

TEST_F(ControlHelpersTest, RestoreCursor) {
  CursorHandle saved = SetCursor(kWaitCursor);
  EXPECT_EQ(CurrentCursor(), kWaitCursor);
  RestoreCursor(saved);
  EXPECT_EQ(CurrentCursor(), kArrowCursor);
  SetCursor(kWaitCursor);
  // With no cursor to go back to, the arrow is set instead of leaving the wait cursor.
  RestoreCursor(kNoCursor);
  EXPECT_EQ(CurrentCursor(), kArrowCursor);
  // A real handle is set as given, even the wait cursor, so restoring is not simply a return to
  // the arrow.
  RestoreCursor(kWaitCursor);
  EXPECT_EQ(CurrentCursor(), kWaitCursor);
}

TEST_F(ControlHelpersTest, ControlTextsAndTheLanguageList) {
  SetControlText(dialog, 1009, 4);
  EXPECT_EQ(dialog.Item(1009)->text(), u"Routes with statistics");
  currentLanguage = u"French";
  SetControlText(dialog, 1009, 4);
  EXPECT_EQ(dialog.Item(1009)->text(), GetText(4));
  // Without this the check above would also pass if the language switch had changed nothing.
  EXPECT_NE(GetText(4), u"Routes with statistics");

  FillLanguageList(dialog);  // into 1014, which does not sort
  auto* list = dialog.ItemAs<ListBox>(1014);
  // Stops here on a wrong count, before rows are read by index. The names must stand in the order
  // of the table.
  ASSERT_EQ(list->Count(), kLanguageCount);
  for (int i = 0; i < kLanguageCount; ++i) EXPECT_EQ(list->ItemText(i), kLanguageNames[i]);
}

}  // namespace
}  // namespace ruvex
