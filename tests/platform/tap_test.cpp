// Taps on the screen: a list view row or a tree item is focused and
// selected (reporting the change once), other controls take the focus, an
// open menu closes, and a message box refuses them.
#include <deque>

#include "platform/message_host.h"
#include "ui_fixture.h"

namespace ruvex {
namespace {

constexpr int kDialog = 9421;
constexpr int kLabel = 10, kList = 20, kTree = 30, kEdit = 40;

// Records its commands; the rows and items are made in OnInit.
class TapDialog : public Dialog {
 public:
  TapDialog() : Dialog(kDialog) {}
  bool OnInit() override {
    CreateSoftKeyBar(*this, kDialog);
    auto* list = ItemAs<ListView>(kList);
    list->InsertColumn(0, u"Name", 100);
    for (const char16_t* name : {u"Alma", u"Bosco", u"Cedar", u"Delta", u"Ember", u"Fjord", u"Grove"}) {
      ListRow row;
      row.cells = {name};
      list->AppendRow(row);
    }
    auto* tree = ItemAs<TreeView>(kTree);
    for (const char16_t* name : {u"One", u"Two", u"Three"}) tree->InsertRoot(name, 0, 0);
    SetFocus(kEdit);
    return false;
  }
  bool OnCommand(int id, int notification) override {
    commands.emplace_back(id, notification);
    return true;
  }
  int Count(int id, int notification) const {
    int n = 0;
    for (auto& c : commands) n += c.first == id && c.second == notification;
    return n;
  }
  std::vector<std::pair<int, int>> commands;
};

// Hands out events made when they are due, so that they may use the
// dialog's layout.
class MadeSource : public EventSource {
 public:
  void Add(std::function<UiEvent()> make) { steps_.push_back(std::move(make)); }
  UiEvent Next() override {
    if (steps_.empty()) return UiEvent::EndOfInput();
    auto make = std::move(steps_.front());
    steps_.pop_front();
    return make();
  }
  void Rejected(const UiEvent&, const std::string& reason) override { rejections.push_back(reason); }
  std::vector<std::string> rejections;

 private:
  std::deque<std::function<UiEvent()>> steps_;
};

class TapTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterTestDialog(kDialog, {MakeControl(kLabel, ControlKind::Label, 0, 0, 100, 8, 0, u"Taps"),
                                 MakeControl(kList, ControlKind::ListView, 0, 10, 100, 40),
                                 MakeControl(kTree, ControlKind::TreeView, 0, 52, 100, 24),
                                 MakeControl(kEdit, ControlKind::Edit, 0, 78, 100, 1)});
    MenuTemplate menu;
    menu.id = kDialog;
    MenuItemTemplate item;
    item.command = 50001;
    item.text = u"Item";
    menu.items = {item};
    RegisterMenuTemplate(menu);
    SoftKeyBarTemplate bar;
    bar.id = kDialog;
    bar.menu = kDialog;
    bar.right = {4, 32822, true};
    RegisterSoftKeyBarTemplate(bar);
    SetEventSource(&source);
  }
  // A tap on the point of a control given in its client coordinates.
  void Tap(int id, std::function<Point(Control&)> where) {
    source.Add([this, id, where] {
      Control* c = dialog.Item(id);
      Point p = where(*c);
      Rect r = c->WindowRect();
      return UiEvent::TapAt({r.left + p.x, r.top + p.y});
    });
  }
  void Then(std::function<void()> check) {
    source.Add([check] {
      check();
      return UiEvent::WaitFor(0);
    });
  }
  ListView& list() { return *dialog.ItemAs<ListView>(kList); }
  TreeView& tree() { return *dialog.ItemAs<TreeView>(kTree); }
  MadeSource source;
  TapDialog dialog;
};

// The middle of row `row` of the list as it is scrolled now.
std::function<Point(Control&)> Row(int row) {
  return [row](Control& c) {
    auto& list = dynamic_cast<ListView&>(c);
    return Point{30, list.HeaderHeight() + (row - list.topRow()) * list.RowHeight() + list.RowHeight() / 2};
  };
}

TEST_F(TapTest, ATapSelectsTheListRowUnderIt) {
  Tap(kList, Row(2));
  Then([&] {
    EXPECT_EQ(dialog.focus(), &list());
    EXPECT_EQ(list().SelectedRow(), 2);
    EXPECT_EQ(list().FocusedRow(), 2);
    EXPECT_EQ(dialog.Count(kList, notify::kSetFocus), 1);
    EXPECT_EQ(dialog.Count(kEdit, notify::kKillFocus), 1);
    EXPECT_EQ(dialog.Count(kList, notify::kSelChange), 1);
  });
  Tap(kList, Row(2));  // the same row again: nothing changes
  Tap(kList, [](Control& c) { return Point{5, dynamic_cast<ListView&>(c).HeaderHeight() / 2}; });  // the header
  Then([&] {
    EXPECT_EQ(list().SelectedRow(), 2);
    EXPECT_EQ(dialog.Count(kList, notify::kSelChange), 1);
    list().SetTopRow(3);
  });
  Tap(kList, Row(4));  // rows count from the first one shown
  Then([&] {
    EXPECT_EQ(list().SelectedRow(), 4);
    EXPECT_EQ(dialog.Count(kList, notify::kSelChange), 2);
    list().SetTopRow(0);
    for (int row = 6; row >= 2; --row) list().DeleteRow(row);
  });
  // Below the last row: no row.
  Tap(kList, [](Control& c) { return Point{5, c.rect().height() - 2}; });
  Then([&] {
    EXPECT_EQ(list().SelectedRow(), -1);
    EXPECT_EQ(dialog.Count(kList, notify::kSelChange), 2);
  });
  EXPECT_EQ(RunDialog(dialog, nullptr), kDialogAbandoned);
  EXPECT_TRUE(source.rejections.empty());
}

TEST_F(TapTest, TreeItemsLabelsAndFields) {
  Tap(kTree, [](Control& c) {
    auto& tree = dynamic_cast<TreeView&>(c);
    return Point{10, tree.ItemRect(tree.ItemAt(1))->top + 1};
  });
  Then([&] {
    EXPECT_EQ(dialog.focus(), &tree());
    EXPECT_EQ(tree().IndexOf(tree().Selected()), 1);
    EXPECT_EQ(dialog.Count(kTree, notify::kSelChange), 1);
  });
  Tap(kLabel, [](Control&) { return Point{2, 2}; });  // a label takes no focus
  Then([&] { EXPECT_EQ(dialog.focus(), &tree()); });
  Tap(kEdit, [](Control&) { return Point{2, 1}; });
  Then([&] {
    EXPECT_EQ(dialog.focus(), dialog.Item(kEdit));
    EXPECT_EQ(dialog.Count(kTree, notify::kSelChange), 1);
  });
  RunDialog(dialog, nullptr);
  EXPECT_TRUE(source.rejections.empty());
}

TEST_F(TapTest, AnOpenMenuClosesAndAMessageBoxRefuses) {
  source.Add([] { return UiEvent::KeyPress(Key::SoftRight); });
  Tap(kList, Row(1));
  Then([&] {
    EXPECT_FALSE(dialog.menuState().open);
    EXPECT_EQ(list().SelectedRow(), -1);  // the tap only closed the menu
    MessageRequest request;
    request.text = u"Question";
    source.Add([] { return UiEvent::TapAt({5, 100}); });
    source.Add([] { return UiEvent::KeyPress(Key::Action); });
    ShowMessageBox(request);
  });
  SetMessageHandler([](const MessageRequest& r) { return RunMessageBox(r); });
  RunDialog(dialog, nullptr);
  ASSERT_EQ(source.rejections.size(), 1u);
  EXPECT_EQ(source.rejections[0], "a message box is open");
}

}  // namespace
}  // namespace ruvex
