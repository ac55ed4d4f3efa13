// Taps of the pointer (focus, the click notification, the last position)
// and texts set together with their caret, so that a field's edit change is
// seen with the caret already in place.
#include <functional>

#include "platform/controls.h"
#include "platform/device.h"
#include "platform/message_host.h"
#include "shell/layout.h"
#include "ui_fixture.h"

namespace ruvex {
namespace {

constexpr int kDialog = 9402;

// Records (id, notification) and, for edit changes, the field's selection
// at that moment.
class TapDialog : public Dialog {
 public:
  TapDialog() : Dialog(kDialog) {}
  bool OnInit() override {
    InitShellDialog(*this);
    if (shown) SetTimer(1, 1, [this] {
        KillTimer(1);
        shown();
      });
    return true;
  }
  std::function<void()> shown;  // runs once the dialog shows
  bool OnCommand(int id, int notification) override {
    commands.emplace_back(id, notification);
    if (notification == notify::kEditChange)
      if (auto* combo = ItemAs<ComboBox>(id)) caretsSeen.push_back(combo->editSelection());
    if (id == kBackCommand && notification == notify::kNone) DeleteCharBeforeCaret(*this, 1005);
    return true;
  }
  std::vector<std::pair<int, int>> commands;
  std::vector<EditSelection> caretsSeen;
};

class PointerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ControlTemplate hidden = MakeControl(1034, ControlKind::TreeView, 0, 40, 100, 30);
    hidden.visible = false;
    RegisterTestDialog(kDialog, {MakeControl(1005, ControlKind::ComboBox, 0, 0, 100, 30),
                                 MakeControl(1027, ControlKind::Label, 0, 20, 100, 8, 0, u"title"), hidden,
                                 MakeControl(1035, ControlKind::TreeView, 0, 40, 100, 30)});
  }
};

Point Inside(const Control& c) {
  Rect r = c.WindowRect();
  return {r.left + 2, r.top + 2};
}

TEST_F(PointerTest, TapFocusesAndNotifiesTheVisibleControlUnderThePoint) {
  TapDialog dialog;
  ListSource source;
  SetEventSource(&source);
  Point onTree, onLabel, nowhere;
  dialog.shown = [&] {
    onTree = Inside(*dialog.Item(1035));
    onLabel = Inside(*dialog.Item(1027));
    nowhere = {onTree.x, dialog.Item(1035)->WindowRect().bottom + 40};
    dialog.commands.clear();
    source.Add(UiEvent::TapAt(onTree));
    source.Add(UiEvent::TapAt(onLabel));
    source.Add(UiEvent::TapAt(nowhere));
  };
  source.Add(UiEvent::WaitFor(1));
  RunDialog(dialog, nullptr);
  // The hidden list at the same place gets nothing; a label takes no tap;
  // a tap on no control does nothing but move the pointer.
  std::vector<std::pair<int, int>> expected = {
      {1005, notify::kKillFocus}, {1035, notify::kSetFocus}, {1035, notify::kClicked}};
  EXPECT_EQ(dialog.commands, expected);
  EXPECT_EQ(LastPointerPosition(), nowhere);
  EXPECT_TRUE(source.rejections.empty());
}

TEST_F(PointerTest, TapWhileAMessageBoxIsOpenIsRefused) {
  SetMessageHandler(RunMessageBox);
  TapDialog dialog;
  ListSource source({UiEvent::WaitFor(1), UiEvent::TapAt({5, 5}), UiEvent::AnswerBox(MessageAnswer::Ok)});
  SetEventSource(&source);
  dialog.shown = [&] {
    MessageRequest request;
    request.text = u"Hello";
    ShowMessageBox(request);
  };
  RunDialog(dialog, nullptr);
  ASSERT_EQ(source.rejections.size(), 1u);
  EXPECT_EQ(source.rejections[0], "a message box is open");
}

TEST_F(PointerTest, TextSetWithItsCaretReportsTheChangeWithTheCaretInPlace) {
  TapDialog dialog;
  ASSERT_TRUE(dialog.Create(nullptr));
  auto* field = dialog.ItemAs<ComboBox>(1005);
  field->SetTextAndSelection(u"Harbour;Op", 10, 10);
  field->SetTextAndSelection(u"Harbour;Op", 3, 3);  // same text: a caret move only, no change reported
  EXPECT_EQ(field->editSelection(), (EditSelection{3, 3}));
  field->SetEditSelection(10, 10);
  // Back in the field: the change is reported with the caret after "O".
  dialog.SendCommand(kBackCommand, notify::kNone);
  EXPECT_EQ(field->text(), u"Harbour;O");
  ASSERT_EQ(dialog.caretsSeen.size(), 2u);
  EXPECT_EQ(dialog.caretsSeen[0], (EditSelection{10, 10}));
  EXPECT_EQ(dialog.caretsSeen[1], (EditSelection{9, 9}));
  dialog.Destroy();
}

}  // namespace
}  // namespace ruvex
