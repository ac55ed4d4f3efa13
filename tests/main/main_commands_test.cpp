// The main dialog's commands, menu texts and grey states.
#include <gtest/gtest.h>

#include <set>

#include "device_fixture.h"
#include "exchange/catalogue.h"
#include "network/network.h"
#include "main/main_dialog.h"
#include "shell/main_hooks.h"
#include "shell/menu_texts.h"
#include "shell/settings.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

// EnabledItems looks at these commands only, so a new menu item has to be added here to be
// covered.
constexpr int kAllItems[] = {40005, 40001, 5, 40004, 32849, 32818, 40022, 40029, 40007, 40008, 40002, 40009, 40012};

// Returns a set so that one comparison catches both items wrongly grey and items wrongly active.
std::set<int> EnabledItems(const Menu& menu) {
  std::set<int> enabled;
  for (int command : kAllItems)
    if (menu.IsItemEnabled(command)) enabled.insert(command);
  return enabled;
}

// Brings the program past the catalogue that opens at the start, so that each test begins in the
// main dialog.
class MainCommandsTest : public DeviceTest {
 protected:
  // Starts with the given network chosen in the catalogue (or none, the
  // catalogue cancelled) and runs the steps in the main dialog.
  void RunWith(const std::vector<uint8_t>& network, std::vector<Step> steps) {
    // The lead-in depends on the network. Without one, Action closes the message and Back leaves
    // the catalogue; with one, Action accepts the only file in the store. The lead-in and the
    // test's steps form a single list, because the program runs once from start to end.
    std::vector<Step> all;
    if (network.empty()) {
      all = {Wait(), Press(Key::Action) /* the empty catalogue's message */, Press(Key::Back)};
    } else {
      PutFile(u"\\N.pdb", network);
      all = {Wait(), Press(Key::Action)};
    }
    // Checks that the lead-in arrived where the steps expect to be. A failed assertion leaves only
    // this look, so the later steps still run.
    all.push_back(Look([] { ASSERT_EQ(Active().templateId(), kMainDialog); }));
    for (Step& s : steps) all.push_back(std::move(s));
    RunProgram(std::move(all));
  }
};

TEST_F(MainCommandsTest, WithoutANetworkOnlyTheItemsThatNeedNoneAreActive) {
  RunWith({}, {Look([] {
            EXPECT_EQ(EnabledItems(Active().softKeyBar()->menu()), (std::set<int>{40005, 5, 40004, 32849, 32818, 40012}));
          }),
          Choose(u"Lines")});
  // Choosing a grey item does not end the run: the event is refused, and the reason is kept for
  // the test.
  ASSERT_EQ(rejections_.size(), 1u);
  EXPECT_NE(rejections_[0].find("greyed"), std::string::npos);
}

TEST_F(MainCommandsTest, ANetworkWithoutPlacesGreysOnlyThePlaces) {
  RunWith(NetworkBytes("Plain"), {Look([] {
            // Starts from the full list and takes out 40009, the one item that needs places; the
            // network was built with none.
            std::set<int> expected(std::begin(kAllItems), std::end(kAllItems));
            expected.erase(40009);
            EXPECT_EQ(EnabledItems(Active().softKeyBar()->menu()), expected);
          })});
}

TEST_F(MainCommandsTest, MenuNumbersStayOnPocketPcAndGoOnASmartphone) {
  RunWith(NetworkBytes("Plain"), {Look([] {
            Dialog& main = Active();
            const Menu& menu = main.softKeyBar()->menu();
            // Refreshing twice shows that the update can be repeated: the number must be neither
            // lost nor doubled, as in "4 4 Clear".
            RefreshMainTexts(main);
            RefreshMainTexts(main);
            EXPECT_EQ(menu.ItemText(40007), u"4 Clear");
            // This item shows the name of the loaded network after its number.
            EXPECT_EQ(menu.ItemText(40001), u"2 Plain");
            EXPECT_EQ(menu.ItemText(5), u"3 Preferences");
            // Corsican has no text of its own for Clear: the English word appears.
            currentLanguage = u"Corsican";
            RefreshMainTexts(main);
            EXPECT_EQ(menu.ItemText(40007), u"4 Clear");
            currentLanguage = u"English";
            // The platform changes while the dialog is open, so the next refresh must remove
            // numbers that the menu already carries.
            SetPlatform(u"SmartPhone", 5);
            RefreshMainTexts(main);
            RefreshMainTexts(main);
            EXPECT_EQ(menu.ItemText(40007), u"Clear");
            EXPECT_EQ(menu.ItemText(40012), u"Exit");
            EXPECT_EQ(main.softKeyBar()->left().text, u"Go");
            EXPECT_EQ(main.softKeyBar()->right().text, u"Options");
          })});
}

// The number stays on both Pocket PC versions and on smartphone version 6, and goes on smartphone
// versions 4 and 5.
TEST_F(MainCommandsTest, SetMenuItemTextFollowsThePlatform) {
  struct Case {
    const char16_t* platform;
    int version;
    const char16_t* expected;
  } cases[] = {
      {u"PocketPC", 5, u"4 Clear"}, {u"PocketPC", 4, u"4 Clear"}, {u"SmartPhone", 4, u"Clear"},
      {u"SmartPhone", 5, u"Clear"}, {u"SmartPhone", 6, u"4 Clear"},
  };
  for (const Case& c : cases) {
    SetPlatform(c.platform, c.version);
    MenuTemplate t;
    MenuItemTemplate item;
    item.command = 40007;
    // The item starts with a foreign word, so the result shows that the word is replaced while the
    // "4" is taken over from the old text.
    item.text = u"4 Raz";
    t.items.push_back(item);
    Menu menu(t);
    SetMenuItemText(menu, 40007, 40007);
    EXPECT_EQ(menu.ItemText(40007), WideText(c.expected)) << ToUtf8(c.platform) << c.version;
    // On smartphones 4 and 5 the second call starts from "Clear", which has no number left to
    // remove, and must leave it as it is.
    SetMenuItemText(menu, 40007, 40007);
    EXPECT_EQ(menu.ItemText(40007), WideText(c.expected)) << "again";
  }
}

TEST_F(MainCommandsTest, TheDayListTakesTheNamesOfTheCurrentLanguage) {
  RunWith(NetworkBytes("Plain"), {Look([] {
            currentLanguage = u"French";
            RefreshMainTexts(Active());
            auto& days = ActiveItem<ListBox>(1010);
            ASSERT_EQ(days.Count(), 7);
            WideText names = GetText(32828);
            // The seven names sit in one text, four characters apart, with three used for each
            // name: day 2 takes characters 8 to 10.
            for (int d = 0; d < 7; ++d) EXPECT_EQ(days.ItemText(d), names.substr(size_t(4 * d), 3));
            // The loop alone would also pass if the English names were still in use, since both
            // sides would then agree.
            EXPECT_NE(days.ItemText(0), u"Mon");
          })});
}

TEST_F(MainCommandsTest, TheActionKeyOpensTheChooserInTheModeOfTheSegment) {
  std::vector<ChooserMode> modes;
  // The hook only records the mode and opens nothing, so the main dialog stays active for the next
  // case.
  mainDialogHooks.openStationChooser = [&](Dialog&, ChooserMode mode) { modes.push_back(mode); };
  // The segment is the part between semicolons that holds the caret. In these cases an empty one
  // gives the history, one or two letters give the full list, and three letters give the matching
  // list unless StationAutoFill is set. For "Opera;ha" with the caret at 8 the segment is "ha", so
  // the full list opens.
  struct Case {
    const char16_t* text;
    int caret;
    uint8_t flags;
    ChooserMode mode;
  } cases[] = {
      {u"", 0, 0, FromHistory},
      {u"Harbour;", 8, 0, FromHistory},  // right after a final ";"
      {u"ha", 2, 0, FromFullList},
      {u"h", 1, StationAutoFill, FromFullList},
      {u"har", 3, 0, FromMatchingList},
      {u"har", 3, StationAutoFill, FromFullList},
      {u"Opera;ha", 8, 0, FromFullList},
      {u"ha;Opera", 1, 0, FromFullList},  // the segment under the caret, not the longer one
  };
  // Each case becomes a look that prepares the field, the focus and the flags, followed by the key
  // press that reads them. All cases share one run of the program.
  std::vector<Step> steps;
  for (const Case& c : cases) {
    steps.push_back(Look([c] {
      auto& field = ActiveItem<ComboBox>(1006);
      field.SetText(c.text);
      // Equal start and end make a plain caret. It is set after the text because its position
      // counts within the new text.
      field.SetEditSelection(c.caret, c.caret);
      focusedField = 1006;
      options.flags = c.flags;
    }));
    steps.push_back(Press(Key::Action));
  }
  RunWith(NetworkBytes("Plain"), std::move(steps));
  // The counts must agree before the loop, which pairs each recorded mode with the case of the
  // same index.
  ASSERT_EQ(modes.size(), std::size(cases));
  for (size_t i = 0; i < modes.size(); ++i) EXPECT_EQ(modes[i], cases[i].mode) << ToUtf8(cases[i].text);
}

TEST_F(MainCommandsTest, BackDeletesInTheFocusedFieldAndDoesNothingInAnEmptyOne) {
  RunWith(NetworkBytes("Plain"), {Look([] {
                                    // The focus is on the empty field while the other one holds
                                    // text, so a Back that deleted in the wrong field would show.
                                    focusedField = 1005;
                                    ActiveItem<ComboBox>(1005).SetText(u"");
                                    ActiveItem<ComboBox>(1006).SetText(u"Nor");
                                  }),
                                  Press(Key::Back), Look([] {
                                    EXPECT_EQ(Active().Item(1005)->text(), u"");
                                    EXPECT_EQ(Active().Item(1006)->text(), u"Nor");
                                    focusedField = 1006;
                                    // With the caret after the third letter, Back removes the "r"
                                    // and leaves "No".
                                    ActiveItem<ComboBox>(1006).SetEditSelection(3, 3);
                                  }),
                                  Press(Key::Back), Look([] {
                                    EXPECT_EQ(Active().Item(1006)->text(), u"No");
                                    // Back was used up by the field and did not close the dialog.
                                    EXPECT_EQ(Active().templateId(), kMainDialog);
                                  })});
}

TEST_F(MainCommandsTest, CommandsReachTheirHandlers) {
  // Every hook appends to this one list, so the final comparison checks the order of the calls as
  // well as their arguments.
  std::vector<std::string> calls;
  mainDialogHooks.openRoute = [&](Dialog&, bool forward) { calls.push_back(forward ? "go" : "back"); };
  mainDialogHooks.openLines = [&](Dialog&) { calls.push_back("lines"); };
  mainDialogHooks.openContacts = [&](Dialog&) { calls.push_back("contacts"); };
  mainDialogHooks.openDetails = [&](Dialog&, const WideText& text) { calls.push_back("details " + ToUtf8(text)); };
  mainDialogHooks.startMailProgram = [&](const WideText& line) { calls.push_back("mail " + ToUtf8(line)); };
  mainDialogHooks.fieldFocused = [&](Dialog&, int field) { calls.push_back("focus " + std::to_string(field)); };
  mainDialogHooks.fieldEdited = [&](Dialog&, int field) { calls.push_back("edit " + std::to_string(field)); };
  // The first look empties the list, so that calls made while the program started do not count.
  RunWith(NetworkBytes("Plain"),
          {Look([&] { calls.clear(); }), Press(Key::SoftLeft), Choose(u"Back"), Choose(u"Lines"), Choose(u"Contacts"),
           Press(Key::Down),  // from the start panel to the departure field
           Do(UiEvent::Character(u'N')), Look([] { EXPECT_EQ(focusedField, 1005); }), Choose(u"Details"),
           Choose(u"Ruvex > Send us comments"), Choose(u"Ruvex > Join mailing list"),
           Look([] {
             // The soft-key menu command, 40011 and unknown commands are not the dialog's.
             EXPECT_FALSE(Active().SendCommand(4, 0));
             EXPECT_FALSE(Active().SendCommand(40011, 0));
             EXPECT_FALSE(Active().SendCommand(12345, 0));
           })});
  // Typing a letter adds only the edit call, and Details receives the text just typed. The mail
  // lines are compared exactly, down to the two spaces after the first address. The three commands
  // refused at the end must add nothing.
  std::vector<std::string> expected = {
      "go",
      "back",
      "lines",
      "contacts",
      "focus 1005",
      "edit 1005",
      "details N",
      "mail -to \"comments@ruvex.example\"  -subject \"Comments on Ruvex for MS Smartphone\" -a",
      "mail -to \"list-subscribe@ruvex.example\" -cc \"\" -bcc \"\" -subject \"Just send this email to suscribe\" -a",
  };
  EXPECT_EQ(calls, expected);
}

TEST_F(MainCommandsTest, NetworkMenuReopensTheCatalogueAndOkClearsTheRoute) {
  // Counts calls of the hook; the first look sets it back to zero, so clears made during the start
  // are left out.
  int clears = 0;
  mainDialogHooks.clearRoute = [&](Dialog&) { ++clears; };
  RunWith(NetworkBytes("Plain"), {Look([&] { clears = 0; }), Choose(u"Ruvex > Network"),
                                  Look([] { EXPECT_EQ(Active().templateId(), kCatalogueDialog); }), Wait(),
                                  Press(Key::Back), Look([&] {
                                    EXPECT_EQ(Active().templateId(), kMainDialog);
                                    // Leaving the catalogue with Back keeps the current network,
                                    // and so the route must stay too.
                                    EXPECT_EQ(clears, 0);
                                  }),
                                  Choose(u"Ruvex > Network"), Wait(), Press(Key::Action), Look([&] {
                                    EXPECT_EQ(Active().templateId(), kMainDialog);
                                    // Accepting a network clears the route even if it is the one
                                    // already loaded. How often the hook is called is left open.
                                    EXPECT_GE(clears, 1);
                                  })});
}

}  // namespace
}  // namespace ruvex
