// Soft keys and menus: commands of the buttons, greying, one pop-up level,
// menu keys and digits, choosing an item by its text.
#include "platform/menus.h"
#include "ui_fixture.h"

namespace ruvex {
namespace {

// Dialog, soft key bar and menu may share one number because each kind is registered and looked up
// on its own.
constexpr int kDialog = 9301;
constexpr int kBar = 9301;
constexpr int kMenu = 9301;

MenuItemTemplate Item(int command, const char16_t* text, bool greyed = false) {
  MenuItemTemplate t;
  t.command = command;
  t.text = text;
  t.greyed = greyed;
  return t;
}
MenuItemTemplate Separator() {
  MenuItemTemplate t;
  t.separator = true;
  return t;
}

// The menu has a pop-up as its first item, then a separator and four plain items. "About" is
// greyed in the template, while "Details" is not: its state is set by the dialog each time the
// menu opens.
void RegisterMenuResources() {
  MenuTemplate menu;
  menu.id = kMenu;
  MenuItemTemplate popup = Item(0, u"Ruvex");
  popup.popup = {Item(40005, u"Network"), Item(40001, u"About", true), Separator(), Item(5, u"3 Preferences")};
  // A pop-up inside the pop-up is flattened to a plain item.
  MenuItemTemplate deeper = Item(77, u"Deeper");
  // Command 78 can't be reached afterwards, while 77 stays as an item of the pop-up.
  deeper.popup = {Item(78, u"Too deep")};
  popup.popup.push_back(deeper);
  menu.items = {popup, Separator(), Item(40022, u"Details"), Item(40029, u"Back"), Item(40007, u"4 Raz"),
                Item(40012, u"Exit")};
  RegisterMenuTemplate(menu);
  SoftKeyBarTemplate bar;
  bar.id = kBar;
  bar.menu = kMenu;
  // The first number is the id by which a key is found and which it sends as its command. The last
  // value tells whether the key opens the menu instead of sending it.
  bar.left = {3, 6, false};
  bar.right = {4, 7, true};
  RegisterSoftKeyBarTemplate(bar);
  RegisterTestDialog(kDialog, {MakeControl(1005, ControlKind::Edit, 0, 0, 90, 12)});
}

// The dialog records the commands it gets and counts how often its menu opens. It ends with 0 on
// Exit and with 2 if its shell or soft key bar can't be made, so the result tells the two apart.
class MenuDialog : public Dialog {
 public:
  MenuDialog() : Dialog(kDialog) {}
  bool OnInit() override {
    if (!InitShellDialog(*this) || !CreateSoftKeyBar(*this, kBar)) {
      EndDialog(2);
      return false;
    }
    return true;
  }
  void OnMenuPopup(Menu& menu) override {
    ++popups;
    // This runs at each opening, so a change of the flag shows the next time the menu opens.
    menu.EnableItem(40022, detailsEnabled);
  }
  bool OnCommand(int id, int notification) override {
    // Notifications of controls, such as focus changes, are left out, so the recorded list holds
    // menu and soft key commands only.
    if (notification != notify::kNone) return false;
    commands.push_back(id);
    if (id == 40012) EndDialog(0);
    return true;
  }
  bool detailsEnabled = false;
  int popups = 0;
  std::vector<int> commands;
};

class MenuTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterMenuResources();
  }
  // Runs the dialog with the events (Exit is chosen at the end).
  void Run(std::vector<UiEvent> events) {
    // Without a closing Exit the events could run out with the dialog still open.
    events.push_back(UiEvent::ChooseMenu(u"Exit"));
    source = ListSource(std::move(events));
    SetEventSource(&source);
    result = RunDialog(dialog, nullptr);
  }
  MenuDialog dialog;
  ListSource source;
  // A value that the dialog does not return itself, so a run that never took place can't pass for
  // a good one.
  int result = -100;
};

TEST(MenuModelTest, ItemsAreFoundInTheMenuAndItsPopUp) {
  RegisterMenuResources();
  Menu menu(*FindMenuTemplate(kMenu));
  EXPECT_EQ(menu.ItemText(40005), u"Network");
  EXPECT_FALSE(menu.IsItemEnabled(40001));
  // Both setters report whether the item was found, so the unknown 4242 below gives false. An
  // unknown item also counts as not enabled.
  EXPECT_TRUE(menu.EnableItem(40001, true));
  EXPECT_TRUE(menu.IsItemEnabled(40001));
  EXPECT_TRUE(menu.SetItemText(40007, u"Clear"));
  EXPECT_EQ(menu.ItemText(40007), u"Clear");
  EXPECT_FALSE(menu.SetItemText(4242, u"none"));
  EXPECT_FALSE(menu.IsItemEnabled(4242));
  EXPECT_EQ(menu.ItemText(78), std::nullopt);  // only one pop-up level
  EXPECT_TRUE(menu.ItemText(77).has_value());
}

TEST_F(MenuTest, SoftKeysSendTheirCommandOrOpenTheMenu) {
  // The left key sends 3, the right key opens the menu and Back closes it without a command. The
  // 40012 comes from the Exit that Run adds.
  Run({UiEvent::KeyPress(Key::SoftLeft), UiEvent::KeyPress(Key::SoftRight), UiEvent::KeyPress(Key::Back)});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(dialog.commands, (std::vector<int>{3, 40012}));
  EXPECT_EQ(dialog.popups, 2);  // the key and the Exit choice each opened it
  EXPECT_TRUE(source.rejections.empty());
}

TEST_F(MenuTest, GreyedItemsCannotBeChosen) {
  // A choice may name the pop-up, as in "Ruvex > About", or the item alone, as with "Network".
  // "Raz" finds "4 Raz", so the leading digit is not part of the name.
  Run({UiEvent::ChooseMenu(u"Details"), UiEvent::ChooseMenu(u"Ruvex > About"), UiEvent::ChooseMenu(u"Nothing"),
       UiEvent::ChooseMenu(u"Raz"), UiEvent::ChooseMenu(u"Network")});
  EXPECT_EQ(dialog.commands, (std::vector<int>{40007, 40005, 40012}));
  // Refused choices send no command but leave a message each, in the order tried, and the events
  // after them still run.
  EXPECT_EQ(source.rejections,
            (std::vector<std::string>{"menu item \"Details\" is greyed", "menu item \"About\" is greyed",
                                      "no menu item \"Nothing\""}));
}

TEST_F(MenuTest, TheGreyStateFollowsTheDialogWhenTheMenuOpens) {
  dialog.detailsEnabled = true;
  Run({UiEvent::ChooseMenu(u"Details")});
  EXPECT_EQ(dialog.commands, (std::vector<int>{40022, 40012}));
}

TEST_F(MenuTest, KeysWalkTheMenuAndItsPopUp) {
  // The menu opens on its first item, the pop-up, which is why a single Down has to cross the
  // separator.
  Run({UiEvent::KeyPress(Key::SoftRight),
       UiEvent::KeyPress(Key::Down),    // over the separator to Details
       UiEvent::KeyPress(Key::Up),      // back to the pop-up
       UiEvent::KeyPress(Key::Right),   // opens it on Network
       UiEvent::KeyPress(Key::Down),    // About (greyed)
       UiEvent::KeyPress(Key::Action),  // does nothing
       UiEvent::KeyPress(Key::Left),    // closes the pop-up only
       UiEvent::KeyPress(Key::Action),  // opens it again
       UiEvent::KeyPress(Key::Digit3),  // its third item: Preferences
       UiEvent::KeyPress(Key::SoftRight), UiEvent::KeyPress(Key::Up),
       UiEvent::KeyPress(Key::Action)});  // wraps to the last item: Exit
  // Exit appears once: the last Action already ended the dialog, so the choice that Run adds is
  // not used.
  EXPECT_EQ(dialog.commands, (std::vector<int>{5, 40012}));
  EXPECT_EQ(result, 0);
}

TEST_F(MenuTest, GreyedSoftKeysDoNothing) {
  source = ListSource();
  SetEventSource(&source);
  source.Add(UiEvent::KeyPress(Key::SoftLeft));
  source.Add(UiEvent::ChooseMenu(u"Exit"));
  // Run would start the fixture's own dialog, so the events are set up by hand for this variant.
  struct Greyed : MenuDialog {
    bool OnInit() override {
      // The base call comes first because it creates the soft key bar that the next lines change.
      MenuDialog::OnInit();
      softKeyBar()->EnableButton(3, false);
      softKeyBar()->SetButtonText(4, u"Options");
      return true;
    }
  } greyed;
  EXPECT_EQ(RunDialog(greyed, nullptr), 0);
  // The left key sends no 3 while greyed, and Exit still opens the menu although the right key has
  // a new text.
  EXPECT_EQ(greyed.commands, (std::vector<int>{40012}));
}

TEST_F(MenuTest, SoftKeyTextsComeFromTheStringTable) {
  // The bar is built from its template alone, without a dialog. The template carries no texts, so
  // "Go" and "Menu" have to be looked up.
  SoftKeyBar bar(*FindSoftKeyBarTemplate(kBar));
  EXPECT_EQ(bar.left().text, u"Go");
  EXPECT_EQ(bar.right().text, u"Menu");
  EXPECT_TRUE(bar.right().opensMenu);
  EXPECT_TRUE(bar.SetButtonText(4, u"Options"));
  EXPECT_EQ(bar.Button(4)->text, u"Options");
  // An id that neither key has gives a null pointer, so a caller must check before using the
  // button.
  EXPECT_EQ(bar.Button(40011), nullptr);
}

}  // namespace
}  // namespace ruvex
