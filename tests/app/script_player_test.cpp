// The script player end to end: a demo dialog with a list filled by a
// timer, a menu with a pop-up and a greyed item, a Yes/No message box, a
// spinner, an edit field and the clipboard, driven by scripts and checked
// in the printed JSON.
#include "app/script_player.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <sstream>

#include "../platform/ui_fixture.h"
#include "json_reader.h"
#include "platform/device.h"
#include "shell/layout.h"

namespace ruvex {
namespace {

using testing_json::Reader;
using testing_json::Value;

// Runs scripts against a small dialog and checks what comes out as JSON. The fixture registers the
// control, menu and soft key templates, and Play feeds a script to a ScriptPlayer, which opens a
// DemoDialog through the callback it is given. The script's keys and menu choices reach the
// dialog's handlers, and its print commands yield one JSON document per line, parsed for the tests
// to inspect. Templates must be registered before a dialog with their id is built. The last tests
// leave the player aside: one calls ScreenJson directly, the other runs the built program.
constexpr int kDemo = 9801;

// Inside DemoDialog the name Item means the dialog's own control lookup, which hides this helper;
// this one serves RegisterDemo.
MenuItemTemplate Item(int command, const char16_t* text, bool greyed = false) {
  MenuItemTemplate t;
  t.command = command;
  t.text = text;
  t.greyed = greyed;
  return t;
}

// The order of the controls matters to the scripts: focus starts on list 1021, and pressing down
// past its last row leads to edit field 1046, then to day list 1010.
void RegisterDemo() {
  ControlTemplate day = MakeControl(1010, ControlKind::ListBox, 0, 56, 35, 10, 0x101);
  ControlTemplate spin = MakeControl(1089, ControlKind::UpDown, 0, 0, 0, 0, 0x277);
  spin.visible = false;
  RegisterTestDialog(kDemo, {MakeControl(1021, ControlKind::ListView, 0, 0, 100, 40, 0x804d),
                             MakeControl(1046, ControlKind::Edit, 0, 42, 96, 12), day, spin,
                             MakeControl(1009, ControlKind::Label, 40, 56, 60, 8)});
  MenuTemplate menu;
  menu.id = kDemo;
  MenuItemTemplate sort = Item(0, u"Sort");
  sort.popup = {Item(50001, u"By name"), Item(50002, u"By value")};
  MenuItemTemplate separator;
  separator.separator = true;
  menu.items = {sort, separator, Item(40024, u"Delete"), Item(40023, u"Copy"), Item(50003, u"Never", true),
                Item(40012, u"Exit")};
  RegisterMenuTemplate(menu);
  SoftKeyBarTemplate bar;
  bar.id = kDemo;
  bar.menu = kDemo;
  // The left key's 40011 is the command that OnCommand answers with EndDialog(1); the right key
  // opens the menu instead.
  bar.left = {40011, 32847, false};
  bar.right = {4, 32822, true};
  RegisterSoftKeyBarTemplate(bar);
}

class DemoDialog : public Dialog {
 public:
  DemoDialog() : Dialog(kDemo) {}
  bool OnInit() override {
    if (!InitShellDialog(*this) || !CreateSoftKeyBar(*this, kDemo)) {
      EndDialog(2);
      return false;
    }
    LayoutDialog(*this);
    auto* days = ItemAs<ListBox>(1010);
    for (const char16_t* d : {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"}) days->AddString(d);
    days->SetCurSel(6);
    SetTimer(156, 10);  // the list is filled once the dialog shows
    return true;
  }
  void OnTimer(int id) override {
    // While the list is still hidden the timer is left running, so the next tick tries again.
    if (!Item(1021)->IsVisible()) return;
    // Makes the fill happen once. Without it each tick would append the same three rows, and a
    // bare "wait" would have no killed timer to stop at.
    KillTimer(id);
    auto* list = ItemAs<ListView>(1021);
    list->SetRedraw(false);
    // The rows go in unsorted, so a sort visibly changes their order. Berlin, with value 2, is the
    // one bold row and gets image 2 + 18 = 20.
    for (auto [name, value] : {std::pair{u"Cairo", 3}, std::pair{u"Amsterdam", 1}, std::pair{u"Berlin", 2}}) {
      ListRow row;
      row.cells = {name};
      row.value = value;
      row.image = value + 18;
      row.state = value == 2 ? item_state::kBold : 0;
      list->AppendRow(row);
    }
    list->SetRedraw(true);
    list->Invalidate();
  }
  // Runs as the menu opens, so Delete follows the selection of that moment; a negative row means
  // that nothing is selected.
  void OnMenuPopup(Menu& menu) override { menu.EnableItem(40024, ItemAs<ListView>(1021)->SelectedRow() >= 0); }
  bool OnCommand(int id, int notification) override {
    auto* list = ItemAs<ListView>(1021);
    int row = list->SelectedRow();
    // Must come before the check for kNone below, which turns away other notifications and would
    // drop this one too.
    if (id == 1010 && notification == notify::kSelChange) {
      Item(1009)->SetText(ItemAs<ListBox>(1010)->ItemText(ItemAs<ListBox>(1010)->curSel()));
      return true;
    }
    if (notification != notify::kNone) return false;
    switch (id) {
      case kActionCommand:
        if (row >= 0) Item(1009)->SetText(list->Row(row).text());
        return true;
      case kBackCommand:
        DeleteCharBeforeCaret(*this, 1046);
        return true;
      // Uses the row without checking it, relying on OnMenuPopup to enable Delete only with a row
      // selected. The row is read before the question opens and used after the answer.
      case 40024: {
        MessageRequest ask;
        ask.text = u"Do you want to delete\r\n\"" + list->Row(row).text() + u"\" ?";
        ask.icon = MessageIcon::Warning;
        ask.buttons = MessageButtons::YesNo;
        if (ShowMessageBox(ask) == MessageAnswer::Yes) list->DeleteRow(row);
        return true;
      }
      case 40023:
        // With no row selected, the clipboard text is replaced by an empty one.
        SetClipboardText(row >= 0 ? list->Row(row).text() : WideText());
        return true;
      case 50001:
        // The comparison is three-way: negative, zero or positive, not a true/false "less than".
        list->SortRows([](const ListRow& a, const ListRow& b) { return a.text().compare(b.text()); });
        return true;
      case 50002:
        list->SortRows([](const ListRow& a, const ListRow& b) { return a.value - b.value; });
        return true;
      case 40011:
        EndDialog(1);
        return true;
      case 40012:
        EndDialog(0);
        return true;
    }
    return false;
  }
};

class ScriptPlayerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterDemo();
  }
  // Plays the script on the demo dialog; the printed screens, parsed.
  std::vector<Value> Play(const std::string& script, int expectedStatus = 0) {
    std::istringstream in(script);
    std::ostringstream out;
    player = std::make_unique<ScriptPlayer>(in, out);
    int status = player->Play([] {
      DemoDialog demo;
      return RunDialog(demo, nullptr);
    });
    EXPECT_EQ(status, expectedStatus) << (player->error() ? player->error()->message : "");
    std::vector<Value> screens;
    std::istringstream lines(out.str());
    // A screen has to be printed on a single line to parse. A bad line fails the test, but its
    // value is still stored, so the screens keep their positions.
    for (std::string line; std::getline(lines, line);) {
      Reader reader(line);
      screens.push_back(reader.Parse());
      EXPECT_TRUE(reader.ok()) << line;
    }
    return screens;
  }
  // Returns a reference into the given screen, which must outlive it. An id that isn't listed
  // gives a shared null value, so callers can test isNull().
  static const Value& ControlById(const Value& screen, int id) {
    static const Value kNull;
    for (const Value& c : screen["controls"].array)
      if (c["id"].asInt() == id) return c;
    return kNull;
  }
  static std::vector<std::string> RowTexts(const Value& list) {
    std::vector<std::string> texts;
    for (const Value& r : list["rows"].array) texts.push_back(r["text"].string);
    return texts;
  }
  std::unique_ptr<ScriptPlayer> player;
};

using Texts = std::vector<std::string>;

TEST_F(ScriptPlayerTest, ListMenuAndMessageBox) {
  // The two presses select Cairo, then Amsterdam, so Delete asks about Amsterdam. Removing it
  // leaves Cairo and Berlin, which the sort by name turns round.
  auto screens = Play(
      "# settings before the dialog opens\n"
      "screen 240x320\n"
      "print\n"                 // the dialog is open, the timer has not run yet
      "wait 10\n"
      "press down\n"            // selects the first row
      "press down\n"
      "menu Delete\n"
      "print\n"                 // with the question open
      "answer yes\n"
      "menu Sort > By name\n"
      "press right-soft\n"
      "print\n");
  ASSERT_EQ(screens.size(), 3u);
  const Value& opened = screens[0];
  EXPECT_EQ(opened["screen"][0].asInt(), 240);
  EXPECT_EQ(opened["dialog"].asInt(), kDemo);
  EXPECT_EQ(opened["focus"].asInt(), 1021);
  EXPECT_TRUE(ControlById(opened, 1021)["rows"].array.empty());
  EXPECT_TRUE(ControlById(opened, 1089).isNull());  // hidden controls are not listed
  EXPECT_EQ(opened["softKeys"]["left"]["text"].string, "Ok");
  EXPECT_EQ(opened["softKeys"]["right"]["text"].string, "Options");
  EXPECT_TRUE(opened["softKeys"]["right"]["menu"].boolean);

  const Value& asking = screens[1];
  EXPECT_EQ(asking["messageBox"]["text"].string, "Do you want to delete\r\n\"Amsterdam\" ?");
  EXPECT_EQ(asking["messageBox"]["icon"].string, "warning");
  EXPECT_EQ(asking["messageBox"]["buttons"].string, "yesno");
  ASSERT_EQ(asking["messages"].size(), 1u);
  // The question was printed before "answer yes" ran, so its answer is still null.
  EXPECT_TRUE(asking["messages"][0]["answer"].isNull());
  const Value& list = ControlById(asking, 1021);
  EXPECT_EQ(RowTexts(list), (Texts{"Cairo", "Amsterdam", "Berlin"}));
  EXPECT_TRUE(list["rows"][1]["selected"].boolean);
  EXPECT_EQ(list["rows"][2]["value"].asInt(), 2);
  EXPECT_EQ(list["rows"][2]["image"].asInt(), 20);
  EXPECT_TRUE(list["rows"][2]["bold"].boolean);
  EXPECT_FALSE(list["rows"][0]["bold"].boolean);
  EXPECT_TRUE(asking["menu"].isNull());  // the menu closed when Delete was chosen

  const Value& last = screens[2];
  EXPECT_EQ(RowTexts(ControlById(last, 1021)), (Texts{"Berlin", "Cairo"}));
  EXPECT_EQ(last["messages"].size(), 0u);  // the box was printed already
  EXPECT_TRUE(last["messageBox"].isNull());
  const Value& items = last["menu"]["items"];
  // Sort, the separator and four plain items; the two pop-up entries are nested under Sort and not
  // counted here.
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0]["text"].string, "Sort");
  EXPECT_EQ(items[0]["popup"][1]["text"].string, "By value");
  EXPECT_TRUE(items[1]["separator"].boolean);
  EXPECT_FALSE(items[2]["enabled"].boolean);  // Delete: no row is selected now
  EXPECT_TRUE(items[3]["enabled"].boolean);
  EXPECT_FALSE(items[4]["enabled"].boolean);
  EXPECT_EQ(items[5]["command"].asInt(), 40012);
  EXPECT_EQ(player->startResult(), kDialogAbandoned);  // the script ended with the dialog open
}

TEST_F(ScriptPlayerTest, KeysTextSpinnerAndClipboard) {
  auto screens = Play(
      "wait\n"                  // runs the fill timer until it is killed
      "press down 3\n"          // Berlin
      "press action\n"
      "menu Copy\n"
      "menu Sort > By name\n"
      "print\n"
      "press down 2\n"          // Cairo, then past the last row on to the edit field
      "type Opéra 12\n"
      "press left\n"
      "press back\n"            // deletes the "1"
      "press 7\n"
      "press down\n"            // the day spinner
      "press right\n"           // Sun -> Mon
      "print\n"
      "answer yes\n"            // no message box: the script stops here
      "print\n", 1);
  // The script has three prints, but the failing answer stops it before the last.
  ASSERT_EQ(screens.size(), 2u);
  const Value& sorted = screens[0];
  EXPECT_EQ(sorted["clipboard"].string, "Berlin");
  EXPECT_EQ(ControlById(sorted, 1009)["text"].string, "Berlin");
  EXPECT_EQ(RowTexts(ControlById(sorted, 1021)), (Texts{"Amsterdam", "Berlin", "Cairo"}));
  EXPECT_TRUE(ControlById(sorted, 1021)["rows"][1]["selected"].boolean);  // travelled with the sort
  const Value& s = screens[1];
  EXPECT_TRUE(ControlById(s, 1021)["rows"][2]["selected"].boolean);
  EXPECT_EQ(ControlById(s, 1046)["text"].string, "Opéra 72");
  // Typing "Opéra 12" puts the caret at 8, left moves it to 7, back removes the "1" and leaves it
  // at 6, and typing 7 brings it to 7 again. Positions count characters: the é is one, though it
  // takes two bytes in UTF-8.
  EXPECT_EQ(ControlById(s, 1046)["selection"][0].asInt(), 7);
  // The day list starts on index 6, Sun, so one step right wraps round to index 0.
  EXPECT_TRUE(ControlById(s, 1010)["items"][0]["selected"].boolean);
  EXPECT_EQ(ControlById(s, 1009)["text"].string, "Mon");  // the spinner's notification reached the dialog
  EXPECT_EQ(s["focus"].asInt(), 1010);
  ASSERT_TRUE(player->error().has_value());
  // Line numbers start at 1, and "press down 3" counts as one line however often it repeats the
  // key.
  EXPECT_EQ(player->error()->line, 15);
  EXPECT_EQ(player->error()->message, "no message box is open");
}

TEST_F(ScriptPlayerTest, BadLinesStopTheScriptWithTheirNumber) {
  struct Case {
    const char* script;
    int line;
    const char* message;
  } cases[] = {
      {"wait 10\npress jump\nprint\n", 2, "press wants"},
      {"wait 10\nmenu Never\nprint\n", 2, "menu item \"Never\" is greyed"},
      {"wait 10\nmenu Nothing\n", 2, "no menu item \"Nothing\""},
      {"clock 2024-02-30 10:00\n", 1, "clock wants"},
      {"screen 240*320\n", 1, "screen wants"},
      {"\n# comment\nfly away\n", 3, "unknown command"},
      {"wait -5\n", 1, "wait wants"},
      {"menu Exit\npress action\n", 2, "no dialog is open"},
  };
  for (const Case& c : cases) {
    auto screens = Play(c.script, 1);
    // No script gets as far as a print: where there is one, it follows the bad line.
    EXPECT_TRUE(screens.empty()) << c.script;
    ASSERT_TRUE(player->error().has_value()) << c.script;
    EXPECT_EQ(player->error()->line, c.line) << c.script;
    EXPECT_NE(player->error()->message.find(c.message), std::string::npos) << player->error()->message;
  }
}

TEST_F(ScriptPlayerTest, ClockScreenAndPlatformSettings) {
  auto screens = Play(
      "clock 2024-06-02 23:40\n"
      "platform PocketPC 4\n"
      "screen 320x240\n"
      "dpi 120\n"
      "menu Exit\n"
      "print\n");
  ASSERT_EQ(screens.size(), 1u);
  // Printing still works with no dialog open; the settings are shown and the dialog is null.
  EXPECT_TRUE(screens[0]["dialog"].isNull());  // Exit ended the dialog
  EXPECT_EQ(screens[0]["screen"][0].asInt(), 320);
  // Exit calls EndDialog(0), and that result passes through RunDialog and the callback to the
  // player.
  EXPECT_EQ(player->startResult(), 0);
  LocalTime t = DeviceLocalTime();
  // 2 June 2024 is a Sunday, and days count from Sunday as 0.
  EXPECT_EQ(t.dayOfWeek, 0);
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.minute, 40);
  EXPECT_TRUE(IsPocketPC2003());
  EXPECT_EQ(ScreenDpiY(), 120);
  // The dpi outlives the dialog and the player, so it is put back for tests that run later in the
  // same process.
  SetScreenDpiY(96);
}

TEST_F(ScriptPlayerTest, ScreenJsonEscapesTexts) {
  RegisterTestDialog(9802, {MakeControl(1009, ControlKind::Label, 0, 0, 50, 8, 0, u"say \"hi\"\\\t\x01")});
  std::string json;
  // Writes the JSON from within OnInit and ends itself there, so RunDialog returns without needing
  // any input.
  struct Printing : Dialog {
    Printing(std::string& out) : Dialog(9802), out_(out) {}
    bool OnInit() override {
      Show(true);  // only visible controls are printed
      out_ = ScreenJson({});
      EndDialog(1);
      return true;
    }
    std::string& out_;
  } printing(json);
  RunDialog(printing, nullptr);
  Reader reader(json);
  Value v = reader.Parse();
  ASSERT_TRUE(reader.ok()) << json;
  // Compares the text after parsing, so a quote, backslash, tab and control character must survive
  // the round trip, however they are escaped.
  EXPECT_EQ(v["controls"][0]["text"].string, "say \"hi\"\\\t\x01");
}

// The command itself, as a program.
int RunPlay(const std::string& arguments) {
  // The program's path is quoted against spaces, but the arguments are left for the shell to
  // split. Input comes from /dev/null, so the program can't wait for a keyboard.
  std::string command = std::string("'") + RUVEX_BINARY + "' play " + arguments + " </dev/null >/dev/null 2>&1";
  int status = std::system(command.c_str());
  // std::system returns a wait status, not an exit code. A command that didn't exit normally gives
  // -1, which can't be mistaken for an expected code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PlayCommandTest, RefusesWithoutADialogToPlay) {
  // One argument is a well-formed number and the other is no number at all; both must end with
  // status 2.
  EXPECT_EQ(RunPlay("--dialog 4711"), 2);
  EXPECT_EQ(RunPlay("--dialog x"), 2);
}

}  // namespace
}  // namespace ruvex
