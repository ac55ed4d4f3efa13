// The route dialog end to end through the script player: a stand-in main
// dialog with the two station fields and the route text holder opens it
// through the main dialog's hand-over points; the scripts press Go, move in
// the route list and choose menu items, and the printed screens are checked.
#include "route/route_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../app/json_reader.h"
#include "../network/fixture.h"
#include "../platform/ui_fixture.h"
#include "app/script_player.h"
#include "network/network.h"
#include "platform/device.h"
#include "platform/file_store.h"
#include "route/route_description.h"
#include "route/route_request.h"
#include "route/service.h"
#include "shell/main_hooks.h"
#include "shell/settings.h"

namespace ruvex {
namespace {

namespace fs = std::filesystem;
using testing_json::Reader;
using testing_json::Value;
using Texts = std::vector<std::string>;

// North 0, Centre 1, South 2, Lighthouse 3, West 4, East 5, Harbour 6, and
// a station with a long name on line D. A (two records: the main line and a
// branch) and B change at Centre; C is slow but direct.
constexpr const char* kNetwork = R"toml(
[network]
title = "Dialog"

[[line]]
name = "A"
ride = "1m"
stations = ["North", "Centre", "South"]

[[line]]
id = "A-branch"
name = "A"
ride = "1m"
stations = ["Centre", "Lighthouse"]

[[line]]
name = "B"
ride = "2m"
stations = ["West", "Centre", "East"]

[[line]]
name = "C"
ride = "10m"
stations = ["North", "Harbour", "East"]

[[line]]
name = "D"
ride = "1m"
stations = ["South", "Old Harbour Customs House and Fish Market Quay"]
)toml";

constexpr int kMain = 9870;

// Every text the route text holder 1023 of the stand-in main dialog received.
std::vector<WideText> holderTexts;

MenuItemTemplate Item(int command, const char16_t* text) {
  MenuItemTemplate t;
  t.command = command;
  t.text = text;
  return t;
}

void RegisterStandInMain() {
  ControlTemplate holder = MakeControl(1023, ControlKind::Edit, 90, 0, 40, 36, 0x8c4);
  holder.visible = false;
  holder.enabled = false;
  RegisterTestDialog(kMain, {MakeControl(1005, ControlKind::ComboBox, 0, 0, 90, 30, 0x102),
                             MakeControl(1006, ControlKind::ComboBox, 0, 12, 90, 30, 0x102), holder});
  MenuTemplate menu;
  menu.id = kMain;
  menu.items = {Item(40029, u"1 Back"), Item(40007, u"2 Clear")};
  RegisterMenuTemplate(menu);
  SoftKeyBarTemplate bar;
  bar.id = kMain;
  bar.menu = kMain;
  bar.left = {3, 6, false};
  bar.right = {4, 32822, true};
  RegisterSoftKeyBarTemplate(bar);
}

// The main dialog as far as the route dialog sees it: the station fields,
// the route text holder, Go, Back and Clear handed over.
class StandInMain : public Dialog {
 public:
  StandInMain(WideText departure, WideText arrival)
      : Dialog(kMain), departure_(std::move(departure)), arrival_(std::move(arrival)) {}
  bool OnInit() override {
    InitShellDialog(*this);
    CreateSoftKeyBar(*this, kMain);
    Item(1005)->SetText(departure_);
    Item(1006)->SetText(arrival_);
    return true;
  }
  bool OnCommand(int id, int notification) override {
    if (id == 1023 && notification == notify::kEditChange) holderTexts.push_back(Item(1023)->text());
    if (notification != notify::kNone) return false;
    if (id == 3 && mainDialogHooks.openRoute) mainDialogHooks.openRoute(*this, true);
    if (id == 40029 && mainDialogHooks.openRoute) mainDialogHooks.openRoute(*this, false);
    if (id == 40007 && mainDialogHooks.clearRoute) mainDialogHooks.clearRoute(*this);
    return true;
  }

 private:
  WideText departure_, arrival_;
};

class RouteDialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ResetSettings();
    options.flags = 0;
    ResetRouteDescription();
    ResetRouteRequest();
    ResetMainDialogHooks();
    routeDialogHooks = RouteDialogHooks{};
    selectedDay = 0;
    selectedHour = 10;
    ASSERT_TRUE(fixture::LoadFixture(kNetwork));
    RegisterStandInMain();
    InstallRouteDialog();
    mainDialogHooks.updateFieldHistory = [this](Dialog& main) {
      EXPECT_EQ(main.templateId(), kMain);
      ++historyUpdates;
    };
    savedRoot = DeviceRoot();
    holderTexts.clear();
  }
  void TearDown() override {
    SetDeviceRoot(savedRoot);
    ResetMainDialogHooks();
    routeDialogHooks = RouteDialogHooks{};
    ResetRouteRequest();
    ResetRouteDescription();
    ResetSettings();
    UiTest::TearDown();
  }

  // Plays the script over a stand-in main dialog whose fields hold the two
  // texts; the printed screens, parsed.
  std::vector<Value> Play(const WideText& departure, const WideText& arrival, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    ScriptPlayer player(in, out);
    int status = player.Play([&] {
      StandInMain main(departure, arrival);
      return RunDialog(main, nullptr);
    });
    EXPECT_EQ(status, 0) << (player.error() ? player.error()->message : "");
    std::vector<Value> screens;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
      Reader reader(line);
      screens.push_back(reader.Parse());
      EXPECT_TRUE(reader.ok()) << line;
    }
    return screens;
  }

  static const Value& ControlById(const Value& screen, int id) {
    static const Value kNull;
    for (const Value& c : screen["controls"].array)
      if (c["id"].asInt() == id) return c;
    return kNull;
  }
  static Texts RouteRows(const Value& screen) {
    Texts texts;
    for (const Value& r : ControlById(screen, 1007)["rows"].array) texts.push_back(r["text"].string);
    return texts;
  }
  static int SelectedRow(const Value& screen) {
    const Value& rows = ControlById(screen, 1007)["rows"];
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i]["selected"].boolean) return int(i);
    return -1;
  }
  static std::vector<int> Stack(const Value& screen) {
    std::vector<int> stack;
    for (const Value& v : screen["stack"].array) stack.push_back(v.asInt());
    return stack;
  }
  static std::vector<std::string> Messages(const Value& screen) {
    std::vector<std::string> texts;
    for (const Value& m : screen["messages"].array) texts.push_back(m["text"].string);
    return texts;
  }

  int historyUpdates = 0;
  std::string savedRoot;
};

// The rows of North -> East: A and B by the shortest route, C with no change.
const Texts kNorthToEast = {"Shortest route",     "Time about 6 min",  "At North",
                            "Take A",             "Direction South",   "Connect at Centre",
                            "Take B",             "Direction East",    "Get off at East",
                            "",                   "Fewest connections", "Time about 20 min",
                            "At North",           "Take C",            "Direction East",
                            "Get off at East"};

TEST_F(RouteDialogTest, GoShowsTheRouteWithItsSoftKeysAndMenu) {
  auto screens = Play(u"North", u"East", "screen 240x320\npress left-soft\npress right-soft\nprint\n");
  ASSERT_EQ(screens.size(), 1u);
  const Value& s = screens[0];
  EXPECT_EQ(Stack(s), (std::vector<int>{kMain, 120}));
  const Value& list = ControlById(s, 1007);
  ASSERT_FALSE(list.isNull());
  EXPECT_EQ(RouteRows(s), kNorthToEast);
  EXPECT_EQ(SelectedRow(s), 0);
  EXPECT_EQ(s["focus"].asInt(), 1007);
  ASSERT_EQ(list["columns"].size(), 1u);
  EXPECT_EQ(list["columns"][0]["width"].asInt(), 240);
  EXPECT_EQ(list["rows"][3]["image"].asInt(), 19);      // Take A: the line image of LineNumber 0
  EXPECT_EQ(list["rows"][3]["value"].asInt(), 0);
  EXPECT_EQ(list["rows"][5]["value"].asInt(), 1);       // Connect at Centre: the station
  EXPECT_EQ(list["rows"][14]["value"].asInt(), 128);    // the ride of slot 1, leg 0
  EXPECT_EQ(s["softKeys"]["left"]["text"].string, "Ok");
  EXPECT_EQ(s["softKeys"]["left"]["command"].asInt(), 40011);
  EXPECT_EQ(s["softKeys"]["right"]["text"].string, "Options");
  const Value& items = s["menu"]["items"];
  ASSERT_EQ(items.size(), 7u);
  const struct {
    int command;
    const char* text;
  } expected[] = {{40021, "Calendar"}, {40023, "Copy"}, {0, nullptr}, {40019, "Back"},
                  {40030, "Select"},   {40022, "Details"}, {40020, "Close/Open"}};
  for (size_t i = 0; i < items.size(); ++i) {
    if (!expected[i].text) {
      EXPECT_TRUE(items[i]["separator"].boolean);
      continue;
    }
    EXPECT_EQ(items[i]["command"].asInt(), expected[i].command);
    EXPECT_EQ(items[i]["text"].string, expected[i].text);
  }
  EXPECT_EQ(historyUpdates, 1);
}

TEST_F(RouteDialogTest, MenuItemsFollowTheSelectedRow) {
  // Down to each row in turn, opening the menu there.
  std::string script = "screen 240x320\npress left-soft\n";
  for (int row = 0; row < 9; ++row) {
    if (row > 0) script += "press down\n";
    script += "press right-soft\nprint\npress back\n";
  }
  auto screens = Play(u"North", u"East", script);
  ASSERT_EQ(screens.size(), 9u);
  // Select, Details, Close/Open for each row of the first route.
  const struct {
    const char* row;
    bool select, details, closeOpen;
  } rows[] = {
      {"Shortest route", false, false, false}, {"Time about 6 min", false, false, false},
      {"At North", true, true, false},         {"Take A", false, true, true},
      {"Direction South", false, true, false}, {"Connect at Centre", true, true, false},
      {"Take B", false, true, true},           {"Direction East", false, true, false},
      {"Get off at East", true, true, false},
  };
  for (size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(rows[i].row);
    const Value& s = screens[i];
    ASSERT_EQ(SelectedRow(s), int(i));
    EXPECT_EQ(RouteRows(s)[i], rows[i].row);
    const Value& items = s["menu"]["items"];
    EXPECT_TRUE(items[0]["enabled"].boolean);  // Calendar, Copy and Back always
    EXPECT_TRUE(items[1]["enabled"].boolean);
    EXPECT_TRUE(items[3]["enabled"].boolean);
    EXPECT_EQ(items[4]["enabled"].boolean, rows[i].select);
    EXPECT_EQ(items[5]["enabled"].boolean, rows[i].details);
    EXPECT_EQ(items[6]["enabled"].boolean, rows[i].closeOpen);
  }
}

TEST_F(RouteDialogTest, EmptyAndUnknownStationsCloseTheDialogAfterTheMessage) {
  const struct {
    WideText departure, arrival;
    std::string message;
  } cases[] = {
      {u"", u"East", "Error\r\nYou did not enter\r\ndeparture station"},
      {u"North", u"", "Error\r\nYou did not enter\r\narrival station"},
      {u"Nowhere", u"Elsewhere", "Error\r\nNowhere station\r\nis unknown"},  // only the departure
      {u"North", u"Elsewhere", "Error\r\nElsewhere station\r\nis unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    historyUpdates = 0;
    auto screens = Play(c.departure, c.arrival, "press left-soft\nprint\nanswer ok\nprint\n");
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0]["messageBox"]["text"].string, c.message);
    EXPECT_EQ(screens[0]["messageBox"]["icon"].string, "error");
    EXPECT_EQ(Stack(screens[1]), std::vector<int>{kMain});  // no route dialog remains
    EXPECT_TRUE(screens[1]["messageBox"].isNull());
    EXPECT_TRUE(screens[1]["messages"].array.empty());  // one message only, printed already
    EXPECT_EQ(historyUpdates, 0);                       // no search ran
  }
}

TEST_F(RouteDialogTest, BackTurnsTheTripAroundAndTwiceComesBack) {
  auto screens = Play(u"North", u"East", "press left-soft\nmenu Back\nprint\nmenu Back\nprint\npress back\nprint\n");
  ASSERT_EQ(screens.size(), 3u);
  Texts returned = RouteRows(screens[0]);
  ASSERT_GE(returned.size(), 3u);
  EXPECT_EQ(returned[2], "At East");
  EXPECT_EQ(Stack(screens[0]), (std::vector<int>{kMain, 120}));  // a fresh dialog, not a second one
  EXPECT_EQ(SelectedRow(screens[0]), 0);
  EXPECT_EQ(RouteRows(screens[1]), kNorthToEast);
  EXPECT_EQ(Stack(screens[2]), std::vector<int>{kMain});  // the Back key ends it
  EXPECT_EQ(routeMode, kRouteForward);
  EXPECT_EQ(historyUpdates, 3);

  // The main dialog's Back opens the return route directly.
  auto back = Play(u"North", u"East", "menu Back\nprint\n");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(RouteRows(back[0])[2], "At East");
  EXPECT_EQ(routeMode, kRouteReturn);
}

TEST_F(RouteDialogTest, SelectMakesTheStationTheDepartureInBothDirections) {
  // Forward: "Connect at Centre" (row 5) becomes the departure in field 1005.
  WideText field1005, field1006;
  mainDialogHooks.updateFieldHistory = [&](Dialog& main) {
    field1005 = main.Item(1005)->text();
    field1006 = main.Item(1006)->text();
  };
  auto screens = Play(u"North", u"East", "press left-soft\npress down 5\nprint\nmenu Select\nprint\n");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(RouteRows(screens[0])[5], "Connect at Centre");
  Texts rows = RouteRows(screens[1]);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[2], "At Centre");
  EXPECT_EQ(rows[3], "Take B");
  EXPECT_EQ(rows[5], "Get off at East");
  EXPECT_EQ(rows[6], "");  // one route is both the shortest and the one without changes
  EXPECT_EQ(field1005, u"Centre;");
  EXPECT_EQ(field1006, u"East");
  EXPECT_EQ(routeMode, kRouteForward);

  // Return: East -> North by B and A; "Connect at Centre" goes into field
  // 1006 and the new route runs forward from field 1005 to it.
  screens = Play(u"North", u"East", "press left-soft\nmenu Back\npress down 5\nprint\nmenu Select\nprint\n");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(RouteRows(screens[0])[2], "At East");
  EXPECT_EQ(RouteRows(screens[0])[5], "Connect at Centre");
  rows = RouteRows(screens[1]);
  ASSERT_GE(rows.size(), 6u);
  EXPECT_EQ(rows[2], "At North");
  EXPECT_EQ(rows[3], "Take A");
  EXPECT_EQ(rows[5], "Get off at Centre");
  EXPECT_EQ(field1005, u"North");
  EXPECT_EQ(field1006, u"Centre;");
  EXPECT_EQ(routeMode, kRouteForward);

  // A row that is not a station: the menu item is greyed and refused.
  std::istringstream in("press left-soft\npress down 3\nmenu Select\n");
  std::ostringstream out;
  ScriptPlayer player(in, out);
  EXPECT_EQ(player.Play([] {
    StandInMain main(u"North", u"East");
    return RunDialog(main, nullptr);
  }), 1);
  ASSERT_TRUE(player.error().has_value());
  EXPECT_NE(player.error()->message.find("greyed"), std::string::npos);
}

TEST_F(RouteDialogTest, CloseOpenRecomputesWithoutTheLine) {
  auto screens = Play(u"North", u"East",
                      "press left-soft\npress down 3\nmenu Close/Open\nprint\n"
                      "press down 3\nmenu Close/Open\nprint\nanswer ok\nprint\n");
  ASSERT_EQ(screens.size(), 3u);
  // Without A only C is left: both itineraries are the same, so the second
  // block is only the separator.
  EXPECT_EQ(RouteRows(screens[0]), (Texts{"Shortest route", "Time about 20 min", "At North", "Take C",
                                          "Direction East", "Get off at East", ""}));
  // Both records of the public line A are closed, nothing else.
  EXPECT_EQ(net.lineStates[0], kLineClosed);
  EXPECT_EQ(net.lineStates[1], kLineClosed);
  EXPECT_NE(net.lineStates[2], kLineClosed);
  EXPECT_EQ(net.lineStates[3], kLineClosed);  // C, closed by the second Close/Open

  // With C closed as well North has no line: the search's message, then the
  // dialog closes; the field history was updated for every search.
  EXPECT_EQ(screens[1]["messageBox"]["icon"].string, "error");
  EXPECT_EQ(Stack(screens[2]), std::vector<int>{kMain});
  EXPECT_EQ(historyUpdates, 3);
}

// A temporary device root, removed at the end of the test.
struct TempDeviceRoot {
  TempDeviceRoot() {
    char pattern[] = "/tmp/ruvex-route-dialog-XXXXXX";
    path = ::mkdtemp(pattern);
    SetDeviceRoot(path);
  }
  ~TempDeviceRoot() { fs::remove_all(path); }
  std::string path;
};

// Waits (at most five seconds) for a file that a started program writes.
std::string WaitForFile(const fs::path& file) {
  for (int i = 0; i < 500 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(RouteDialogTest, CopyPutsEveryLineOnTheClipboard) {
  auto screens = Play(u"North", u"East", "press left-soft\nmenu Copy\nprint\n");
  ASSERT_EQ(screens.size(), 1u);
  std::string expected;
  for (const char* line : {"\u00A4 Shortest route \u00A4", "Time about 6 min", "At North", "Take A",
                           "Direction South", "Connect at Centre", "Take B", "Direction East", "Get off at East",
                           "", "\u00A4 Fewest connections \u00A4", "Time about 20 min", "At North", "Take C",
                           "Direction East", "Get off at East"})
    expected += line + std::string("\r\n");
  EXPECT_EQ(screens[0]["clipboard"].string, expected);
  EXPECT_EQ(ToUtf8(heldRouteText), expected);
}

TEST_F(RouteDialogTest, TheHolderKeepsTheLastComputedRoute) {
  // Go computes North -> East; then the departure is spoilt and Clear is
  // chosen: the failed request and the Clear leave the holder 1023 alone.
  auto screens = Play(u"North", u"East",
                      "press left-soft\npress back\ntype x\nmenu Clear\npress left-soft\nprint\nanswer ok\n");
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0]["messageBox"]["text"].string, "Error\r\nxNorth station\r\nis unknown");
  ASSERT_EQ(holderTexts.size(), 1u);
  EXPECT_EQ(holderTexts[0], heldRouteText);
  EXPECT_NE(holderTexts[0].find(u"At North\r\n"), WideText::npos);
  EXPECT_TRUE(routeRows.empty());  // Clear forgot the route list
  EXPECT_EQ(historyUpdates, 1);
}

TEST_F(RouteDialogTest, CalendarCopiesAndStartsTheCalendarProgram) {
  TempDeviceRoot root;
  fs::create_directories(fs::path(root.path) / "windows");
  const fs::path program = fs::path(root.path) / "windows" / "POUTLOOK.EXE";
  const fs::path written = fs::path(root.path) / "argument.txt";
  {
    // Writes its arguments, one a line, then renames the file into place so
    // that the test never reads half of it.
    std::ofstream script(program);
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << written.string()
           << ".part'\nmv '" << written.string() << ".part' '" << written.string() << "'\n";
  }
  fs::permissions(program, fs::perms::owner_all);

  auto screens = Play(u"North", u"East", "press left-soft\nmenu Calendar\nprint\n");
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(WaitForFile(written), "calendar\n");
  EXPECT_EQ(screens[0]["clipboard"].string, ToUtf8(heldRouteText));
  EXPECT_FALSE(heldRouteText.empty());
  EXPECT_TRUE(screens[0]["messages"].array.empty());
  EXPECT_EQ(Stack(screens[0]), (std::vector<int>{kMain, 120}));
}

TEST_F(RouteDialogTest, AMissingCalendarProgramIsNotReported) {
  TempDeviceRoot root;
  auto screens = Play(u"North", u"East", "press left-soft\nmenu Calendar\nprint\n");
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_TRUE(screens[0]["messages"].array.empty());
  EXPECT_TRUE(screens[0]["messageBox"].isNull());
  EXPECT_EQ(Stack(screens[0]), (std::vector<int>{kMain, 120}));
  EXPECT_EQ(screens[0]["clipboard"].string, ToUtf8(heldRouteText));  // the copy still happened
}

TEST_F(RouteDialogTest, DetailsOpenTheDialogOfTheRow) {
  // Without the browsing dialogs the rows do nothing.
  auto screens = Play(u"North", u"East", "press left-soft\npress down 2\npress action\nprint\n");
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(Stack(screens[0]), (std::vector<int>{kMain, 120}));

  std::vector<std::string> opened;
  routeDialogHooks.showStationDetails = [&](Dialog& route, const WideText& name) {
    EXPECT_EQ(route.templateId(), 120);
    EXPECT_TRUE(route.ended());  // the route dialog closes behind the details
    opened.push_back("station " + ToUtf8(name));
  };
  routeDialogHooks.showRideDetails = [&](Dialog& main, int32_t leg) {
    EXPECT_EQ(main.templateId(), kMain);
    EXPECT_EQ(UiLayers().size(), 1u);  // the route dialog has gone
    opened.push_back("ride " + std::to_string(leg));
  };
  routeDialogHooks.showLineStations = [&](Dialog& main, int32_t line) {
    EXPECT_EQ(main.templateId(), kMain);
    opened.push_back("line " + std::to_string(line));
  };
  const struct {
    int down;
    const char* how;
    std::string opened;
  } cases[] = {
      {5, "press action", "station Centre"},  {6, "menu Details", "line 2"},  // Take B: record 2
      {7, "press action", "ride 1"},          {14, "menu Details", "ride 128"},
      {0, "press action", ""},                {1, "press action", ""},      // text rows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opened);
    opened.clear();
    std::string script = "press left-soft\n";
    if (c.down) script += "press down " + std::to_string(c.down) + "\n";
    screens = Play(u"North", u"East", script + c.how + "\nprint\n");
    ASSERT_EQ(screens.size(), 1u);
    if (c.opened.empty()) {
      EXPECT_TRUE(opened.empty());
      EXPECT_EQ(Stack(screens[0]), (std::vector<int>{kMain, 120}));
    } else {
      EXPECT_EQ(opened, std::vector<std::string>{c.opened});
      EXPECT_EQ(Stack(screens[0]), std::vector<int>{kMain});
    }
  }
}

TEST_F(RouteDialogTest, WideRowsAreWrappedToTheList) {
  // On the 176-pixel screen the long station name does not fit one row.
  const std::string name = "Old Harbour Customs House and Fish Market Quay";
  auto screens = Play(u"South", FromUtf8(name), "print\npress left-soft\nprint\n");
  ASSERT_EQ(screens.size(), 2u);
  const Value& list = ControlById(screens[1], 1007);
  const int width = list["columns"][0]["width"].asInt();
  EXPECT_EQ(width, 176);
  std::vector<const Value*> pieces;
  for (const Value& row : list["rows"].array)
    if (row["value"].asInt() == 7 && row["image"].asInt() == 1) pieces.push_back(&row);
  ASSERT_GE(pieces.size(), 2u);
  std::string joined;
  for (const Value* piece : pieces) {
    EXPECT_LE(MeasureTextWidth(routeListLayout.font, FromUtf8(piece->operator[]("text").string)), width - 24);
    joined += (joined.empty() ? "" : " ") + piece->operator[]("text").string;
  }
  EXPECT_EQ(joined, "Get off at " + name);
  // The route text keeps it as one line.
  EXPECT_NE(ToUtf8(heldRouteText).find("Get off at " + name + "\r\n"), std::string::npos);
}

}  // namespace
}  // namespace ruvex
