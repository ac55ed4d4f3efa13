// The browsing dialogs end to end through the script player: the program
// opens a small network from the catalogue, the script types the station
// fields and walks the lines browser, a line's stations, the places and the
// details; the printed screens are checked.
#include <gtest/gtest.h>

#include <sstream>

#include "../app/json_reader.h"
#include "../main/device_fixture.h"
#include "../network/fixture.h"
#include "app/script_player.h"
#include "browse/browse_state.h"
#include "main/device_main.h"
#include "main/main_dialog.h"
#include "route/route_description.h"
#include "route/route_dialog.h"
#include "route/route_request.h"
#include "stations/line_images.h"
#include "stations/station_entry.h"

namespace ruvex {
namespace {

using testing_json::Reader;
using testing_json::Value;
using Texts = std::vector<std::string>;

// Groups Metro (M) and Tram (T running on weekdays 6-20, N at night only);
// the one-way pair P: A B C D out, D E A back; a walk from E to C; places
// at C (free) and E.
constexpr const char* kNetwork = R"toml(
[network]
title = "Browse"

[[group]]
name = "Metro"
icon = 0

[[group]]
name = "Tram"
icon = 2

[[line]]
name = "M"
group = "Metro"
ride = "1m"
colour = "#C81E28"
note = "Step-free"
stations = ["A", "B", "C", "D"]

[[line]]
name = "T"
group = "Tram"
ride = "1m"
colour = "#00A050"
service = ["Mon-Fri 6-20"]
stations = ["F", "B", "G"]

[[line]]
id = "P-out"
name = "P"
kind = "outward"
ride = "3m"
stations = ["A", "B", "C", "D"]

[[line]]
id = "P-back"
name = "P"
kind = "return"
ride = "3m"
stations = ["D", "E", "A"]

[[line]]
name = "N"
group = "Tram"
ride = "1m"
service = ["Mon-Sun 0-4"]
stations = ["H", "C"]

[[link]]
from = "E"
to = "C"
walk = "3m"

[[site]]
station = "C"
name = "Museum (no entry fee)"

[[site]]
station = "E"
name = "Zoo"
)toml";

constexpr int kMain = kMainDialog;

class BrowseDialogsTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    Forget();
    PutFile(u"\\Browse.pdb", fixture::BuildFixture(kNetwork));
    InstallStationEntry();
    InstallRouteDialog();
    InstallBrowseDialogs();
  }
  void TearDown() override {
    Forget();
    DeviceTest::TearDown();
  }
  static void Forget() {
    routeDialogHooks = RouteDialogHooks{};
    ResetRouteRequest();
    ResetRouteDescription();
    ResetStationEntry();
    ResetBrowseState();
    ResetLineImages();
  }

  // Starts the program on Monday 9:00, opens the network, types the
  // departure field and plays the script; the printed screens, parsed.
  std::vector<Value> Play(const std::string& departure, const std::string& script, int expectedStatus = 0) {
    std::string all = "clock 2026-05-04 09:00\nscreen 240x320\nwait\npress action\npress down\n";
    if (!departure.empty()) all += "type " + departure + "\n";
    std::istringstream in(all + script);
    std::ostringstream out;
    ScriptPlayer player(in, out);
    const int status = player.Play([] {
      DeviceOptions device;
      device.singleInstance = false;
      return RunDevice(device);
    });
    EXPECT_EQ(status, expectedStatus) << (player.error() ? player.error()->message : "");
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
  static Texts Rows(const Value& screen, int list) {
    Texts texts;
    for (const Value& r : ControlById(screen, list)["rows"].array) texts.push_back(r["text"].string);
    return texts;
  }
  static std::vector<int> Images(const Value& screen, int list) {
    std::vector<int> images;
    for (const Value& r : ControlById(screen, list)["rows"].array) images.push_back(r["image"].asInt());
    return images;
  }
  static int Selected(const Value& screen, int list) {
    const Value& rows = ControlById(screen, list)["rows"];
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i]["selected"].boolean) return int(i);
    return -1;
  }
  static std::vector<int> Stack(const Value& screen) {
    std::vector<int> stack;
    for (const Value& v : screen["stack"].array) stack.push_back(v.asInt());
    return stack;
  }
  // The enabled state of each named menu item of the open menu.
  static std::map<std::string, bool> MenuEnabled(const Value& screen) {
    std::map<std::string, bool> enabled;
    for (const Value& item : screen["menu"]["items"].array)
      if (!item["separator"].boolean) enabled[item["text"].string] = item["enabled"].boolean;
    return enabled;
  }
};

TEST_F(BrowseDialogsTest, LinesBrowserShowsGroupsAndLinesWithTheirImages) {
  auto screens = Play("", "menu Lines\nprint\n");
  ASSERT_EQ(screens.size(), 1u);
  const Value& s = screens[0];
  EXPECT_EQ(Stack(s), (std::vector<int>{kMain, 114}));
  EXPECT_EQ(Rows(s, 1020), (Texts{"Metro", "Tram", "", "M", "T", "P", "N"}));
  // Discs for the lines running on Monday 9:00, a red cross for the night line.
  EXPECT_EQ(Images(s, 1020), (std::vector<int>{12, 14, 2, 19, 20, 21, 8}));
  // currentLine starts at record 0: the first line row is selected.
  EXPECT_EQ(Selected(s, 1020), 3);
  EXPECT_EQ(s["softKeys"]["left"]["text"].string, "Ok");
  EXPECT_EQ(s["softKeys"]["right"]["text"].string, "Options");
}

TEST_F(BrowseDialogsTest, LinesMenuGreysByTheSelectedRow) {
  // Rows 3 (a running line), 2 (the separator), 1 (a group), 6 (a red cross).
  auto screens = Play("",
                      "menu Lines\npress right-soft\nprint\npress back\n"
                      "press up\npress right-soft\nprint\npress back\n"
                      "press up\npress right-soft\nprint\npress back\n"
                      "press down 5\npress right-soft\nprint\npress back\n");
  ASSERT_EQ(screens.size(), 4u);
  using Enabled = std::map<std::string, bool>;
  EXPECT_EQ(MenuEnabled(screens[0]), (Enabled{{"1 Details", true}, {"2 Close/Open", true}}));
  EXPECT_EQ(MenuEnabled(screens[1]), (Enabled{{"1 Details", false}, {"2 Close/Open", false}}));
  EXPECT_EQ(MenuEnabled(screens[2]), (Enabled{{"1 Details", false}, {"2 Close/Open", true}}));
  EXPECT_EQ(MenuEnabled(screens[3]), (Enabled{{"1 Details", false}, {"2 Close/Open", false}}));
}

TEST_F(BrowseDialogsTest, ClosingAGroupSquaresItsRunningLinesAndReopeningRestoresThem) {
  // Tram holds T (running) and N (not running at 9:00).
  auto screens = Play("",
                      "menu Lines\npress up 2\nmenu Close/Open\nprint\n"
                      "menu Close/Open\nprint\n"
                      "press down 3\nmenu Close/Open\nprint\nmenu Close/Open\nprint\n"
                      "press back\nmenu Lines\nprint\n");
  ASSERT_EQ(screens.size(), 5u);
  EXPECT_EQ(Images(screens[0], 1020), (std::vector<int>{12, 7, 2, 19, 7, 21, 8}));
  EXPECT_EQ(Images(screens[1], 1020), (std::vector<int>{12, 14, 2, 19, 20, 21, 8}));
  // A single line: T closed and reopened.
  EXPECT_EQ(Images(screens[2], 1020), (std::vector<int>{12, 14, 2, 19, 7, 21, 8}));
  EXPECT_EQ(Images(screens[3], 1020), (std::vector<int>{12, 14, 2, 19, 20, 21, 8}));
  // The list opens again on the first line row: the last choice was a group.
  EXPECT_EQ(Selected(screens[4], 1020), 3);
}

TEST_F(BrowseDialogsTest, AClosedLineIsAvoidedByTheRoute) {
  const std::string go = "press down\ntype D\npress left-soft\nprint\npress back\n";
  auto open = Play("A", go);
  ASSERT_EQ(open.size(), 1u);
  const Texts before = Rows(open[0], 1007);
  EXPECT_NE(std::find(before.begin(), before.end(), "Take M"), before.end());

  NewProgramRun();
  PutFile(u"\\Browse.pdb", fixture::BuildFixture(kNetwork));
  InstallStationEntry();
  InstallRouteDialog();
  InstallBrowseDialogs();
  // M is row 3 of the lines list, selected when it opens.
  auto closed = Play("A", "menu Lines\nmenu Close/Open\nprint\npress back\n" + go);
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_EQ(Images(closed[0], 1020)[3], kClosedImage);
  const Texts after = Rows(closed[1], 1007);
  EXPECT_EQ(std::find(after.begin(), after.end(), "Take M"), after.end());
  EXPECT_NE(std::find(after.begin(), after.end(), "Take P"), after.end());
}

TEST_F(BrowseDialogsTest, LineStationsShowTheTrackAndReverseTwiceRestoresIt) {
  auto screens = Play("",
                      "menu Lines\npress down 2\npress action\nprint\n"
                      "menu Back\nprint\nmenu Back\nprint\n");
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_EQ(Stack(screens[0]), (std::vector<int>{kMain, 114, 123}));
  EXPECT_NE(ControlById(screens[0], 1008)["text"].string.find("P"), std::string::npos);
  EXPECT_EQ(Rows(screens[0], 1028), (Texts{"A", "B", "C", "E", "D"}));
  EXPECT_EQ(Images(screens[0], 1028), (std::vector<int>{7, 1, 1, 4, 9}));
  EXPECT_EQ(Rows(screens[1], 1028), (Texts{"D", "E", "C", "B", "A"}));
  EXPECT_EQ(Images(screens[1], 1028), (std::vector<int>{7, 0, 5, 5, 9}));
  EXPECT_EQ(Rows(screens[2], 1028), Rows(screens[0], 1028));
  EXPECT_EQ(Images(screens[2], 1028), Images(screens[0], 1028));
}

TEST_F(BrowseDialogsTest, SelectingAStationOfALineFillsTheFieldAndClosesTheBrowser) {
  // M: group header, note, then A B C D. The header and note offer nothing.
  auto screens = Play("",
                      "menu Lines\npress action\npress right-soft\nprint\npress back\n"
                      "press down\npress right-soft\nprint\npress back\n"
                      "press down 2\nmenu Select\nprint\n");
  ASSERT_EQ(screens.size(), 3u);
  using Enabled = std::map<std::string, bool>;
  const Enabled none{{"1 Select", false}, {"2 Details", false}, {"3 Close/Open", false}, {"4 Back", true}};
  EXPECT_EQ(MenuEnabled(screens[0]), none);
  EXPECT_EQ(MenuEnabled(screens[1]), none);
  EXPECT_EQ(Stack(screens[2]), (std::vector<int>{kMain}));
  EXPECT_EQ(ControlById(screens[2], 1005)["text"].string, "B;");
}

TEST_F(BrowseDialogsTest, PlacesShowStarsByTheFilterAndStartAtTheFieldsStation) {
  auto screens = Play("E", "menu Places of interest\nprint\nmenu Select\nprint\n");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(Stack(screens[0]), (std::vector<int>{kMain, 118}));
  EXPECT_EQ(Rows(screens[0], 1019), (Texts{"C", "E"}));
  EXPECT_EQ(Images(screens[0], 1019), (std::vector<int>{5, 3}));
  EXPECT_EQ(Selected(screens[0], 1019), 1);
  EXPECT_EQ(Stack(screens[1]), (std::vector<int>{kMain}));
  EXPECT_EQ(ControlById(screens[1], 1005)["text"].string, "E;");

  NewProgramRun();
  PutFile(u"\\Browse.pdb", fixture::BuildFixture(kNetwork));
  InstallStationEntry();
  InstallRouteDialog();
  InstallBrowseDialogs();
  // A list naming both: the first listed one is selected.
  screens = Play("E;C", "menu Places of interest\nprint\n");
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(Selected(screens[0], 1019), 0);
}

TEST_F(BrowseDialogsTest, DetailsOfAStationWithAPlaceAndTheirMenu) {
  // E: the place, an empty row, C on foot, E, then the lines.
  auto screens = Play("E",
                      "menu Details\nprint\npress right-soft\nprint\npress back\n"
                      "press down 2\npress right-soft\nprint\npress back\n"
                      "press down 2\npress right-soft\nprint\npress back\n"
                      "press down 3\npress right-soft\nprint\npress back\n");
  ASSERT_EQ(screens.size(), 5u);
  const Value& s = screens[0];
  EXPECT_EQ(Stack(s), (std::vector<int>{kMain, 122}));
  EXPECT_EQ(ControlById(s, 1009)["text"].string, "E");
  EXPECT_EQ(Rows(s, 1015), (Texts{"Zoo", "", "C", "E", "P", "M", "N"}));
  EXPECT_EQ(Images(s, 1015), (std::vector<int>{2, 2, 1, 1, 21, 19, 8}));
  using Enabled = std::map<std::string, bool>;
  EXPECT_EQ(MenuEnabled(screens[1]), (Enabled{{"1 Select", false}, {"2 Details", false}, {"3 Close/Open", false}, {"4 Back", false}}));
  EXPECT_EQ(MenuEnabled(screens[2]), (Enabled{{"1 Select", true}, {"2 Details", true}, {"3 Close/Open", false}, {"4 Back", false}}));
  EXPECT_EQ(MenuEnabled(screens[3]), (Enabled{{"1 Select", false}, {"2 Details", true}, {"3 Close/Open", true}, {"4 Back", false}}));
  EXPECT_EQ(MenuEnabled(screens[4]), (Enabled{{"1 Select", false}, {"2 Details", false}, {"3 Close/Open", false}, {"4 Back", false}}));
}

TEST_F(BrowseDialogsTest, DetailsLeadToAnotherStationAndToALine) {
  // From E's details: C (row 2) opens C's details; there the line M opens
  // its stations over the main dialog.
  auto screens = Play("E",
                      "menu Details\npress down 2\npress action\nprint\n"
                      "press down 3\npress action\nprint\n");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(Stack(screens[0]), (std::vector<int>{kMain, 122}));
  EXPECT_EQ(ControlById(screens[0], 1009)["text"].string, "C");
  EXPECT_EQ(Rows(screens[0], 1015), (Texts{"Museum (no entry fee)", "", "C", "M", "P", "N"}));
  EXPECT_EQ(Stack(screens[1]), (std::vector<int>{kMain, 123}));
  EXPECT_EQ(Rows(screens[1], 1028), (Texts{"Metro", "Step-free", "A", "B", "C", "D"}));
}

TEST_F(BrowseDialogsTest, AnUnknownStationGivesTheMessageAndNoDetails) {
  auto screens = Play("Nowhere", "menu Details\nprint\nanswer ok\nprint\n");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0]["messageBox"]["text"].string.find("You did not enter\r\ndeparture station") !=
                std::string::npos,
            true);
  EXPECT_EQ(Stack(screens[1]), (std::vector<int>{kMain}));
}

TEST_F(BrowseDialogsTest, RideDetailsFromTheRouteListTheStationsOfTheRide) {
  // A to G: M from A to B, then T from B to G. Row 5 is M's direction row.
  auto screens = Play("A", "press down\ntype G\npress left-soft\nprint\npress down 5\nmenu Details\nprint\n");
  ASSERT_EQ(screens.size(), 2u);
  const Texts route = Rows(screens[0], 1007);
  ASSERT_GT(route.size(), 5u);
  EXPECT_EQ(route[4], "Take M");
  EXPECT_EQ(Images(screens[0], 1007)[4], 19);
  const Value& ride = screens[1];
  EXPECT_EQ(Stack(ride), (std::vector<int>{kMain, 122}));
  EXPECT_NE(ControlById(ride, 1008)["text"].string.find("M"), std::string::npos);
  EXPECT_TRUE(ControlById(ride, 1009).isNull());  // hidden
  EXPECT_EQ(Rows(ride, 1015), (Texts{"A", "B"}));
}

TEST_F(BrowseDialogsTest, AtTheFormatsLimitsTheDialogsOpenWholeAndBounded) {
  // 256 line records, each its own public line through Hub.
  NetworkSource source = fixture::MakeSource({"Hub"}, "Limits");
  for (int k = 0; k < 256; ++k) {
    const std::string name = "L" + std::to_string(k);
    fixture::AddLine(source, name, {"Hub", name + "a", name + "b"}, k);
  }
  source.generateConnections = false;
  PutFile(u"\\Browse.pdb", fixture::WriteOrFail(source));
  auto screens = Play("Hub",
                      "menu Lines\npress down 300\nprint\npress action\nprint\npress back\npress back\n"
                      "menu Details\nprint\n");
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_EQ(Rows(screens[0], 1020).size(), 256u);
  EXPECT_EQ(Selected(screens[0], 1020), 255);
  EXPECT_EQ(Images(screens[0], 1020).back(), 19 + 255);
  EXPECT_EQ(Rows(screens[1], 1028), (Texts{"Hub", "L255a", "L255b"}));
  EXPECT_EQ(Images(screens[1], 1028), (std::vector<int>{7, 2, 8}));
  // The hub's details: every line once, as many as the item table holds.
  const Texts details = Rows(screens[2], 1015);
  ASSERT_EQ(details.size(), 256u);
  EXPECT_EQ(details.front(), "L0");
  EXPECT_EQ(details.back(), "L255");
}

}  // namespace
}  // namespace ruvex
