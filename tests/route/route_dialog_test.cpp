// The route dialog end to end through the script player: the program runs
// on a device whose file store holds a small network, the catalogue opens it,
// the script types the two station fields of the main dialog, presses Go,
// moves in the route list and chooses menu items, and the printed screens
// are checked.
#include "route/route_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../app/json_reader.h"
#include "../network/fixture.h"
#include "../main/device_fixture.h"
#include "app/script_player.h"
#include "network/network.h"
#include "platform/device.h"
#include "platform/file_store.h"
#include "route/route_description.h"
#include "route/route_request.h"
#include "main/device_main.h"
#include "main/main_dialog.h"
#include "shell/main_hooks.h"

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

constexpr int kMain = kMainDialog;

class RouteDialogTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    PutFile(u"\\Dialog.pdb", fixture::BuildFixture(kNetwork));
    InstallRouteDialog();
    mainDialogHooks.updateFieldHistory = [this](Dialog& main) {
      EXPECT_EQ(main.templateId(), kMain);
      ++historyUpdates;
    };
  }

  // Starts the program, opens the network from the catalogue, types the two
  // station fields and plays the script; the printed screens, parsed.
  // `settings` are script lines for the device before the program starts;
  // the settings of the program are its defaults (statistics shown).
  std::vector<Value> Play(const std::string& departure, const std::string& arrival, const std::string& script,
                          int expectedStatus = 0, const std::string& settings = "screen 240x320\n") {
    // Opening the network leaves the focus on the start panel's picture:
    // Down moves it to the departure field.
    std::string all = settings + "wait\npress action\npress down\n";
    if (!departure.empty()) all += "type " + departure + "\n";
    all += "press down\n";
    if (!arrival.empty()) all += "type " + arrival + "\n";
    std::istringstream in(all + script);
    std::ostringstream out;
    ScriptPlayer player(in, out);
    int status = player.Play([] {
      DeviceOptions device;
      device.singleInstance = false;
      return RunDevice(device);
    });
    lastError = player.error() ? player.error()->message : "";
    EXPECT_EQ(status, expectedStatus) << lastError;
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
  std::string lastError;
};

// The rows of North -> East: A and B by the shortest route, C with no change.
const Texts kNorthToEast = {
    "Shortest route",     "2 station(s) - 1 connection(s)", "Time about 6 min",  "At North",
    "Take A",             "Direction South",                "Connect at Centre", "Take B",
    "Direction East",     "Get off at East",                "",                  "Fewest connections",
    "2 station(s) - 0 connection(s)", "Time about 20 min",  "At North",          "Take C",
    "Direction East",     "Get off at East"};

TEST_F(RouteDialogTest, GoShowsTheRouteWithItsSoftKeysAndMenu) {
  auto screens = Play("North", "East", "press left-soft\npress right-soft\nprint\n");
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
  EXPECT_EQ(list["rows"][4]["image"].asInt(), 19);    // Take A: the line image of LineNumber 0
  EXPECT_EQ(list["rows"][4]["value"].asInt(), 0);
  EXPECT_EQ(list["rows"][6]["value"].asInt(), 1);     // Connect at Centre: the station
  EXPECT_EQ(list["rows"][16]["value"].asInt(), 128);  // the ride of slot 1, leg 0
  EXPECT_EQ(s["softKeys"]["left"]["text"].string, "Ok");
  EXPECT_EQ(s["softKeys"]["left"]["command"].asInt(), 40011);
  EXPECT_EQ(s["softKeys"]["right"]["text"].string, "Options");
  const Value& items = s["menu"]["items"];
  ASSERT_EQ(items.size(), 7u);
  const struct {
    int command;
    const char* text;
  } expected[] = {{40021, "1 Calendar"}, {40023, "2 Copy"},    {0, nullptr},           {40019, "3 Back"},
                  {40030, "4 Select"},   {40022, "5 Details"}, {40020, "6 Close/Open"}};  // Pocket PC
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
  std::string script = "press left-soft\n";
  for (int row = 0; row < 10; ++row) {
    if (row > 0) script += "press down\n";
    script += "press right-soft\nprint\npress back\n";
  }
  auto screens = Play("North", "East", script);
  ASSERT_EQ(screens.size(), 10u);
  // Select, Details, Close/Open for each row of the first route.
  const struct {
    const char* row;
    bool select, details, closeOpen;
  } rows[] = {
      {"Shortest route", false, false, false}, {"2 station(s) - 1 connection(s)", false, false, false},
      {"Time about 6 min", false, false, false},
      {"At North", true, true, false},         {"Take A", false, true, true},
      {"Direction South", false, true, false}, {"Connect at Centre", true, true, false},
      {"Take B", false, true, true},           {"Direction East", false, true, false},
      {"Get off at East", true, true, false},
  };
  for (size_t i = 0; i < 10; ++i) {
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
    std::string departure, arrival, message;
  } cases[] = {
      {"", "East", "Error\r\nYou did not enter\r\ndeparture station"},
      {"North", "", "Error\r\nYou did not enter\r\narrival station"},
      {"Nowhere", "Elsewhere", "Error\r\nNowhere station\r\nis unknown"},  // only the departure
      {"North", "Elsewhere", "Error\r\nElsewhere station\r\nis unknown"},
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
  auto screens = Play("North", "East", "press left-soft\nmenu Back\nprint\nmenu Back\nprint\npress back\nprint\n");
  ASSERT_EQ(screens.size(), 3u);
  Texts returned = RouteRows(screens[0]);
  ASSERT_GE(returned.size(), 4u);
  EXPECT_EQ(returned[3], "At East");
  EXPECT_EQ(Stack(screens[0]), (std::vector<int>{kMain, 120}));  // a fresh dialog, not a second one
  EXPECT_EQ(SelectedRow(screens[0]), 0);
  EXPECT_EQ(RouteRows(screens[1]), kNorthToEast);
  EXPECT_EQ(Stack(screens[2]), std::vector<int>{kMain});  // the Back key ends it
  EXPECT_EQ(routeMode, kRouteForward);
  EXPECT_EQ(historyUpdates, 3);

  // The main dialog's Back opens the return route directly.
  auto back = Play("North", "East", "menu Back\nprint\n");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(RouteRows(back[0])[3], "At East");
  EXPECT_EQ(routeMode, kRouteReturn);
}

TEST_F(RouteDialogTest, SelectMakesTheStationTheDepartureInBothDirections) {
  // Forward: "Connect at Centre" (row 6) becomes the departure in field 1005.
  WideText field1005, field1006;
  mainDialogHooks.updateFieldHistory = [&](Dialog& main) {
    field1005 = main.Item(1005)->text();
    field1006 = main.Item(1006)->text();
  };
  auto screens = Play("North", "East", "press left-soft\npress down 6\nprint\nmenu Select\nprint\n");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(RouteRows(screens[0])[6], "Connect at Centre");
  Texts rows = RouteRows(screens[1]);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[3], "At Centre");
  EXPECT_EQ(rows[4], "Take B");
  EXPECT_EQ(rows[6], "Get off at East");
  EXPECT_EQ(rows[7], "");  // one route is both the shortest and the one without changes
  EXPECT_EQ(field1005, u"Centre;");
  EXPECT_EQ(field1006, u"East");
  EXPECT_EQ(routeMode, kRouteForward);

  // Return: East -> North by B and A; "Connect at Centre" goes into field
  // 1006 and the new route runs forward from field 1005 to it.
  screens = Play("North", "East", "press left-soft\nmenu Back\npress down 6\nprint\nmenu Select\nprint\n");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(RouteRows(screens[0])[3], "At East");
  EXPECT_EQ(RouteRows(screens[0])[6], "Connect at Centre");
  rows = RouteRows(screens[1]);
  ASSERT_GE(rows.size(), 7u);
  EXPECT_EQ(rows[3], "At North");
  EXPECT_EQ(rows[4], "Take A");
  EXPECT_EQ(rows[6], "Get off at Centre");
  EXPECT_EQ(field1005, u"North");
  EXPECT_EQ(field1006, u"Centre;");
  EXPECT_EQ(routeMode, kRouteForward);

  // A row that is not a station: the menu item is greyed and refused.
  Play("North", "East", "press left-soft\npress down 4\nmenu Select\n", 1);
  EXPECT_NE(lastError.find("greyed"), std::string::npos) << lastError;
}

TEST_F(RouteDialogTest, CloseOpenRecomputesWithoutTheLine) {
  auto screens = Play("North", "East",
                      "press left-soft\npress down 4\nmenu Close/Open\nprint\n"
                      "press down 4\nmenu Close/Open\nprint\nanswer ok\nprint\n");
  ASSERT_EQ(screens.size(), 3u);
  // Without A only C is left: both itineraries are the same, so the second
  // block is only the separator.
  EXPECT_EQ(RouteRows(screens[0]), (Texts{"Shortest route", "2 station(s) - 0 connection(s)", "Time about 20 min",
                                          "At North", "Take C", "Direction East", "Get off at East", ""}));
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

// Waits (at most five seconds) for a file that a started program writes.
std::string WaitForFile(const fs::path& file) {
  for (int i = 0; i < 500 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(RouteDialogTest, CopyPutsEveryLineOnTheClipboard) {
  auto screens = Play("North", "East", "press left-soft\nmenu Copy\nprint\n");
  ASSERT_EQ(screens.size(), 1u);
  std::string expected;
  for (const char* line : {"\u00A4 Shortest route \u00A4", "2 station(s) - 1 connection(s)", "Time about 6 min",
                           "At North", "Take A", "Direction South", "Connect at Centre", "Take B", "Direction East",
                           "Get off at East", "", "\u00A4 Fewest connections \u00A4", "2 station(s) - 0 connection(s)",
                           "Time about 20 min", "At North", "Take C", "Direction East", "Get off at East"})
    expected += line + std::string("\r\n");
  EXPECT_EQ(screens[0]["clipboard"].string, expected);
  EXPECT_EQ(ToUtf8(heldRouteText), expected);
}

TEST_F(RouteDialogTest, TheHolderKeepsTheLastComputedRoute) {
  // Go computes North -> East; then the arrival is spoilt, and Clear is
  // chosen: neither the failed request nor the Clear touch the holder 1023.
  std::vector<WideText> holderAtClear;
  mainDialogHooks.clearRoute = [&, clear = mainDialogHooks.clearRoute](Dialog& main) {
    clear(main);
    holderAtClear.push_back(main.Item(1023)->text());
  };
  auto screens = Play("North", "East", "press left-soft\npress back\ntype x\npress left-soft\nprint\nanswer ok\n"
                                       "menu Clear\n");
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0]["messageBox"]["text"].string, "Error\r\nEastx station\r\nis unknown");
  // Opening the network clears too, before any route; the last Clear is
  // the menu's.
  ASSERT_GE(holderAtClear.size(), 2u);
  EXPECT_TRUE(holderAtClear.front().empty());
  EXPECT_EQ(holderAtClear.back(), heldRouteText);
  EXPECT_NE(holderAtClear.back().find(u"At North\r\n"), WideText::npos);
  EXPECT_TRUE(routeRows.empty());  // Clear forgot the route list
  EXPECT_EQ(historyUpdates, 1);
}

TEST_F(RouteDialogTest, CalendarCopiesAndStartsTheCalendarProgram) {
  fs::create_directories(root_ / "windows");
  const fs::path program = root_ / "windows" / "POUTLOOK.EXE";
  const fs::path written = root_ / "argument.txt";
  {
    // Writes its arguments, one a line, then renames the file into place so
    // that the test never reads half of it.
    std::ofstream script(program);
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << written.string()
           << ".part'\nmv '" << written.string() << ".part' '" << written.string() << "'\n";
  }
  fs::permissions(program, fs::perms::owner_all);

  auto screens = Play("North", "East", "press left-soft\nmenu Calendar\nprint\n");
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(WaitForFile(written), "calendar\n");
  EXPECT_EQ(screens[0]["clipboard"].string, ToUtf8(heldRouteText));
  EXPECT_FALSE(heldRouteText.empty());
  EXPECT_TRUE(screens[0]["messages"].array.empty());
  EXPECT_EQ(Stack(screens[0]), (std::vector<int>{kMain, 120}));
}

TEST_F(RouteDialogTest, AMissingCalendarProgramIsNotReported) {
  auto screens = Play("North", "East", "press left-soft\nmenu Calendar\nprint\n");
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_TRUE(screens[0]["messages"].array.empty());
  EXPECT_TRUE(screens[0]["messageBox"].isNull());
  EXPECT_EQ(Stack(screens[0]), (std::vector<int>{kMain, 120}));
  EXPECT_EQ(screens[0]["clipboard"].string, ToUtf8(heldRouteText));  // the copy still happened
}

TEST_F(RouteDialogTest, DetailsOpenTheDialogOfTheRow) {
  // Without the browsing dialogs the rows do nothing.
  auto screens = Play("North", "East", "press left-soft\npress down 3\npress action\nprint\n");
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
      {6, "press action", "station Centre"},  {7, "menu Details", "line 2"},  // Take B: record 2
      {8, "press action", "ride 1"},          {16, "menu Details", "ride 128"},
      {0, "press action", ""},                {2, "press action", ""},      // text rows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opened);
    opened.clear();
    std::string script = "press left-soft\n";
    if (c.down) script += "press down " + std::to_string(c.down) + "\n";
    screens = Play("North", "East", script + c.how + "\nprint\n");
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

TEST_F(RouteDialogTest, TheWalkToAnArrivalPlaceNamesNoStation) {
  // The arrival is a list of stations: the last row walks to the text as
  // typed. Select and Details are offered on it, as on every walk, but do
  // nothing since it names no station.
  bool detailsOpened = false;
  routeDialogHooks.showStationDetails = [&](Dialog&, const WideText&) { detailsOpened = true; };
  auto screens = Play("North", "South;Lighthouse", "press left-soft\npress down 7\npress right-soft\nprint\n"
                                                   "press back\nmenu Select\npress action\nprint\n");
  ASSERT_EQ(screens.size(), 2u);
  // Both routes are the same: the walk is the last row before the separator.
  const Value& walk = ControlById(screens[0], 1007)["rows"][7];
  ASSERT_EQ(SelectedRow(screens[0]), 7);
  EXPECT_EQ(walk["text"].string, "Walk to South;Lighthouse");
  EXPECT_EQ(walk["image"].asInt(), 0);
  EXPECT_EQ(walk["value"].asInt(), -3);
  EXPECT_TRUE(screens[0]["menu"]["items"][4]["enabled"].boolean);
  EXPECT_EQ(Stack(screens[1]), (std::vector<int>{kMain, 120}));  // still open: nothing happened
  EXPECT_EQ(SelectedRow(screens[1]), 7);
  EXPECT_FALSE(detailsOpened);
  EXPECT_EQ(historyUpdates, 1);  // no new route was asked for
}

TEST_F(RouteDialogTest, WithoutItsSoftKeyBarTheDialogDoesNothingMore) {
  // The shell refuses the soft-key bar from Go on: the route dialog asks
  // for no route, and Back leaves it.
  mainDialogHooks.openRoute = [open = mainDialogHooks.openRoute](Dialog& main, bool forward) {
    SetShellFailures(false, true);
    open(main, forward);
    SetShellFailures(false, false);
  };
  auto screens = Play("North", "East", "press left-soft\nprint\npress back\nprint\n");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(Stack(screens[0]), (std::vector<int>{kMain, 120}));
  EXPECT_TRUE(screens[0]["softKeys"].isNull());
  EXPECT_TRUE(ControlById(screens[0], 1007)["rows"].array.empty());
  EXPECT_EQ(Stack(screens[1]), std::vector<int>{kMain});
  EXPECT_EQ(historyUpdates, 0);
  EXPECT_TRUE(heldRouteText.empty());
}

TEST_F(RouteDialogTest, WideRowsAreWrappedToTheList) {
  // On the 176-pixel screen the long station name does not fit one row.
  const std::string name = "Old Harbour Customs House and Fish Market Quay";
  auto screens = Play("South", name, "print\npress left-soft\nprint\n", 0, "screen 176x220\n");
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
