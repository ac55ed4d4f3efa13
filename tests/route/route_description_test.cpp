// The route description: rows and route text of hand-made itineraries on
// small networks.
#include "main/reset_state.h"
#include "route/route_description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../network/fixture.h"
#include "network/network.h"
#include "route/route_request.h"
#include "route/route_search.h"
#include "network/service.h"
#include "shell/settings.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

// North 0, Centre 1, South 2, West 3, East 4. A is line 0 (number 0), B is
// line 1 (number 1).
constexpr const char* kTwoLines = R"toml(
[network]
title = "Describe"

[[line]]
name = "A"
ride = "1m"
towards_end = "South side"
stations = ["North", "Centre", "-", "South"]

[[line]]
name = "B"
ride = "2m"
stations = ["West", "Centre", "East"]

[[site]]
station = "Centre"
name = "Museum (no entry fee)"

[[site]]
station = "East"
name = "Opera House"
)toml";

// Ids follow the order in which kTwoLines first names each station. The "-" in line A takes up a
// position but no id, so South is station 2 although it stands at position 3 of line A.
constexpr int kNorth = 0, kCentre = 1, kSouth = 2, kWest = 3, kEast = 4;

// board and alight are positions in the line's own station list, not station ids. walkBefore
// counts units of ten seconds, so 18 is a walk of three minutes. Each argument is narrowed to
// eight bits, which limits it to 0 to 255.
Leg MakeLeg(int line, int board, int alight, int walkBefore) {
  Leg leg;
  leg.line = LineId(uint8_t(line));
  leg.boardIndex = uint8_t(board);
  leg.alightIndex = uint8_t(alight);
  leg.walkBefore = uint8_t(walkBefore);
  return leg;
}

// The list must hold at least one leg, because lastLeg is the index of the last leg and not a
// count. The time given here is not what the description prints: the expected minutes below come
// from the rides and walks of the legs.
Itinerary MakeRoute(std::initializer_list<Leg> legs, int changes, int time = 100, int arrivalWalk = 0) {
  Itinerary route;
  int i = 0;
  for (const Leg& leg : legs) route.legs[size_t(i++)] = leg;
  route.lastLeg = uint8_t(i - 1);
  route.changes = uint8_t(changes);
  route.time = int16_t(time);
  route.arrivalWalk = uint8_t(arrivalWalk);
  return route;
}

// Clearing first removes stations left by an earlier step of the same test. The mode stays as
// Clear leaves it, unlike in SetPlace.
void SetSingle(RouteEndpoint& endpoint, int station) {
  endpoint.Clear();
  endpoint.stations[0] = StationId(int16_t(station));
}

// The mode is written after Clear so that clearing cannot undo it. The tests use 0 for a typed
// list and 11 or 12 for a contact. Even a list of one station counts as a place here and gets a
// row with the text as typed.
void SetPlace(RouteEndpoint& endpoint, int mode, std::initializer_list<int> stations) {
  endpoint.Clear();
  endpoint.mode = int16_t(mode);
  int k = 0;
  for (int s : stations) endpoint.stations[size_t(k++)] = StationId(int16_t(s));
}

// Describes both slots as the search does after finding a route.
std::vector<std::string> Describe() {
  // Describing appends to routeText and routeRows, so a second Describe in one test would add to
  // the first without this call. The two calls below keep their order even under
  // FewestChangesFirst, where the output is expected to begin with itineraries[1].
  ClearRouteDescription();
  DescribeItinerary(0);
  DescribeItinerary(1);
  std::vector<std::string> lines;
  const std::string text = ToUtf8(routeText);
  size_t start = 0;
  // Each line break ends a line, so "a\r\n\r\nb\r\n" gives "a", an empty line and "b". The empty
  // lines matter, since they stand for the separator between the two routes.
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  // After the loop start is just past the last line break. It equals the size only if nothing
  // follows that break, or if the text is empty.
  EXPECT_EQ(start, text.size()) << "route text does not end with a line break";
  return lines;
}

// A fixed six pixels for each character makes the wrap points countable by hand: a width of 60
// holds ten characters, whatever the font.
int CharWidth6(WideView text) { return int(text.size()) * 6; }

class RouteDescription : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first because the settings, endpoints and layout below are globals that it
    // would otherwise put back.
    ResetAllState();
    // The site at Centre is spelled "(no entry fee)" in lower case, so the marked image expected
    // for Centre also relies on a match that ignores case.
    siteFilter = u"No entry fee";
    routeListLayout.measure = CharWidth6;
    routeListLayout.textWidth = 1 << 20;  // no wrapping unless a test asks for it
    // Day 0 and hour 10 lie within the "Mon-Fri 5-20" service of the branch test, which switches
    // to day 6 for Sunday.
    selectedDay = 0;
    selectedHour = 10;
    departureEndpoint.Clear();
    arrivalEndpoint.Clear();
  }
  // Language, options and layout changed by a test are globals, so they are put back for whichever
  // test runs next in the process.
  void TearDown() override { ResetAllState(); }
};

TEST_F(RouteDescription, OneRideWithStatisticsRowsImagesAndValues) {
  ASSERT_TRUE(fixture::LoadFixture(kTwoLines));
  options.flags = ShowStatistics;
  SetSingle(departureEndpoint, kNorth);
  SetSingle(arrivalEndpoint, kSouth);
  // With the same route in both slots the second one is not written out again. It adds only the
  // empty line that closes the expected output.
  itineraries[0] = itineraries[1] = MakeRoute({MakeLeg(0, 0, 3, 0)}, 0);

  // Three positions ridden, one of them without a stop: 2 stations, 18
  // units = 3 minutes.
  EXPECT_EQ(Describe(), (std::vector<std::string>{"\u00A4 Shortest route \u00A4", "2 station(s) - 0 connection(s)",
                                                  "Time about 3 min", "At North", "Take A",
                                                  "Direction South (South side)", "Get off at South", ""}));
  // The images of the lines start at 19 and go by line number, so numbers 0 and 1 take 19 and 20
  // and the first free one is 21. The direction row below takes its image from there on.
  const int firstFree = FirstFreeIcon();
  EXPECT_EQ(firstFree, 19 + 2);
  const std::vector<RouteRow> expected = {
      {u"Shortest route", RouteRowKind::Title, kTextImage, 0},
      {u"2 station(s) - 0 connection(s)", RouteRowKind::Statistics, kTextImage, 0},
      {u"Time about 3 min", RouteRowKind::Statistics, kTextImage, 0},
      {u"At North", RouteRowKind::Station, kStationImage, kNorth},
      {u"Take A", RouteRowKind::TakeLine, 19 + 0, 0},
      {u"Direction South (South side)", RouteRowKind::Direction, firstFree + 0, 0},
      {u"Get off at South", RouteRowKind::Station, kStationImage, kSouth},
      {u"", RouteRowKind::Title, kTextImage, 0},
  };
  EXPECT_EQ(routeRows, expected);
}

TEST_F(RouteDescription, TwoRoutesAndFewestChangesFirst) {
  ASSERT_TRUE(fixture::LoadFixture(kTwoLines));
  SetSingle(departureEndpoint, kNorth);
  SetSingle(arrivalEndpoint, kEast);
  // Fastest: A to Centre, change, B to East. Fewest changes: walk to West, B.
  itineraries[0] = MakeRoute({MakeLeg(0, 0, 1, 0), MakeLeg(1, 1, 2, 18)}, 1, 60);
  // The printed times come from the legs, not from the 60 and 70 passed here. The first route is 6
  // + 18 + 12 = 36 units, or 6 minutes; this one is a walk of 24 and two hops of 12, 48 units or 8
  // minutes.
  itineraries[1] = MakeRoute({MakeLeg(1, 0, 2, 24)}, 0, 70);

  const std::vector<std::string> fastest = {"\u00A4 Shortest route \u00A4", "Time about 6 min", "At North", "Take A",
                                            "Direction South (South side)", "Connect at Centre", "Take B",
                                            "Direction East", "Get off at East"};
  // Boarding at West, which is not the departure, is what calls for the walk row. The 18 units
  // before line B in the other route give none, because that change stays at Centre.
  const std::vector<std::string> fewest = {"\u00A4 Fewest connections \u00A4", "Time about 8 min", "At North",
                                           "Walk to West", "Take B", "Direction East", "Get off at East"};
  std::vector<std::string> expected = fastest;
  expected.push_back("");
  expected.insert(expected.end(), fewest.begin(), fewest.end());
  EXPECT_EQ(Describe(), expected);

  // Images: Centre's place matches the filter, East's does not; West is a walk.
  auto rowWith = [](const char16_t* text) -> const RouteRow* {
    // The result points into routeRows, so it holds only until the next Describe rebuilds the
    // list.
    for (const RouteRow& row : routeRows)
      if (row.text == text) return &row;
    return nullptr;
  };
  ASSERT_NE(rowWith(u"Connect at Centre"), nullptr);
  EXPECT_EQ(rowWith(u"Connect at Centre")->image, kMarkedSiteImage);
  EXPECT_EQ(rowWith(u"Connect at Centre")->value, kCentre);
  EXPECT_EQ(rowWith(u"Get off at East")->image, kSiteImage);
  ASSERT_NE(rowWith(u"Walk to West"), nullptr);
  EXPECT_EQ(rowWith(u"Walk to West")->image, kWalkImage);
  EXPECT_EQ(rowWith(u"Walk to West")->value, kWest);

  auto directionValues = [] {
    std::vector<int> values;
    for (const RouteRow& row : routeRows)
      if (row.kind == RouteRowKind::Direction) values.push_back(row.value);
    return values;
  };
  // A direction value is the slot times 128 plus the leg: 0 and 1 are the two legs of slot 0, and
  // 128 is leg 0 of slot 1.
  EXPECT_EQ(directionValues(), (std::vector<int>{0, 1, 128}));

  options.flags = FewestChangesFirst;
  expected = fewest;
  expected.push_back("");
  expected.insert(expected.end(), fastest.begin(), fastest.end());
  EXPECT_EQ(Describe(), expected);
  // The values keep naming the slot that holds the ride, not its place in the list, so 128 now
  // comes first.
  EXPECT_EQ(directionValues(), (std::vector<int>{128, 0, 1}));
}

TEST_F(RouteDescription, SameStationIsDescribedOnce) {
  ASSERT_TRUE(fixture::LoadFixture(kTwoLines));
  options.flags = ShowStatistics;
  SetSingle(departureEndpoint, kCentre);
  SetSingle(arrivalEndpoint, kCentre);
  // The two slots stay on different lines, but neither rides anywhere.
  itineraries[0] = MakeRoute({MakeLeg(1, 1, 1, 0)}, 0, 0);
  // Boarding and alighting at one position means that the leg rides nowhere. Position 1 is Centre
  // on both lines, so the slots describe the same stay although their lines differ.
  itineraries[1] = MakeRoute({MakeLeg(0, 1, 1, 0)}, 0, 0);
  EXPECT_EQ(Describe(), (std::vector<std::string>{"\u00A4 Shortest route \u00A4", "0 station(s) - 0 connection(s)",
                                                  "Time about 0 min", "At Centre", "Walk to Centre", ""}));

  // Equal totals but different rides are both described.
  itineraries[0] = MakeRoute({MakeLeg(1, 1, 2, 0)}, 0, 50);
  // Time and changes equal those of slot 0, so only the legs can tell the two routes apart.
  itineraries[1] = MakeRoute({MakeLeg(0, 1, 3, 0)}, 0, 50);
  options.flags = 0;
  SetSingle(arrivalEndpoint, kEast);
  const std::vector<std::string> lines = Describe();
  // Each described route has one "At Centre" row, so the count of this line is the number of
  // routes written out.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "At Centre"), 2);

  // Only one of the two staying is not the same route either.
  itineraries[0] = MakeRoute({MakeLeg(1, 1, 1, 0)}, 0, 50);
  // Slot 1 still holds the ride to South from the step before, while slot 0 now stays at Centre.
  const std::vector<std::string> again = Describe();
  EXPECT_EQ(std::count(again.begin(), again.end(), "At Centre"), 2);
}

TEST_F(RouteDescription, TimeIsRoundedToWholeMinutes) {
  ASSERT_TRUE(fixture::LoadFixture(kTwoLines));
  SetSingle(departureEndpoint, kCentre);
  SetSingle(arrivalEndpoint, kCentre);
  // Six units make a minute and halves round up: 8 units are 1.33 minutes and give 1, 9 are 1.5
  // and give 2, and 255 are 42.5 and give 43. 255 is also the longest walk that a leg can hold.
  const struct {
    int units, minutes;
  } cases[] = {{0, 0}, {2, 0}, {3, 1}, {8, 1}, {9, 2}, {57, 10}, {255, 43}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    // The time counts the walk before boarding; waits are not part of it.
    itineraries[0] = itineraries[1] = MakeRoute({MakeLeg(0, 1, 1, c.units)}, 0, 999);
    const std::vector<std::string> lines = Describe();
    // Without the statistics option the time is the second line. The check ends the test before
    // lines[1] could be read out of range.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Time about " + std::to_string(c.minutes) + " min");
  }
  // Riding, the change on foot and the walk to the arrival add up.
  SetSingle(departureEndpoint, kWest);
  SetSingle(arrivalEndpoint, kSouth);
  itineraries[0] = itineraries[1] =
      MakeRoute({MakeLeg(1, 0, 1, 0), MakeLeg(0, 1, 3, 18)}, 1, 999, 5);  // 12 + 12 + 18 + 5 = 47 units
  // 47 units are 7.8 minutes and round to 8. Without the 5 units of the arrival walk the sum would
  // be 42, exactly 7 minutes, so the result shows that this walk is counted.
  EXPECT_EQ(Describe()[1], "Time about 8 min");
}

// Right to left, every kind of row reads from the right: the label first,
// then the name or number in its own order. The visual forms are written
// out as they stand on the screen, left to right.
TEST_F(RouteDescription, RightToLeftRowsOfEveryKindReadFromTheRight) {
  ASSERT_TRUE(fixture::LoadFixture(kTwoLines));
  options.flags = ShowStatistics;
  SetSingle(departureEndpoint, kNorth);
  SetSingle(arrivalEndpoint, kEast);
  itineraries[0] = itineraries[1] = MakeRoute({MakeLeg(0, 0, 1, 0), MakeLeg(1, 1, 2, 18)}, 1);
  const struct {
    const char16_t* language;
    std::vector<WideText> rows;  // title, statistics, time, at, take, direction, connect, take, direction, get off
    const char16_t* logicalAt;   // the route text keeps the logical order
  } cases[] = {
      {u"Hebrew",
       {u"רתויב ריהמה לולסמה", u"1 :תופלחה - ׳חת 2", u"׳קד 6 רעושמ ןמז", u"North :אצומ", u"A לע ולע",
        u"South (South side) ןוויכל", u"Centre הנחתב ופילחה", u"B לע ולע", u"East ןוויכל", u"East הנחתב ודר", u""},
       u"מוצא: North"},
      {u"Arabic",
       {u"راسم رصقأ", u"1 :تاليدبتلا ،(تاطحملا ددع) 2", u"د 6 يلاوح ةدملا", u"North نم", u"A لقتسا",
        u"South (South side) هاجتاب", u"Centre يف طخلا لدب", u"B لقتسا", u"East هاجتاب", u"East يف لزنا", u""},
       u"من North"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.language));
    currentLanguage = c.language;
    const std::vector<std::string> lines = Describe();
    std::vector<WideText> shown;
    for (const RouteRow& row : routeRows) shown.push_back(row.text);
    // The list rows hold the order seen on the screen, while the route text checked next keeps the
    // reading order. Station and line names keep their left-to-right letters in both.
    EXPECT_EQ(shown, c.rows);
    EXPECT_NE(std::find(lines.begin(), lines.end(), ToUtf8(c.logicalAt)), lines.end());
  }
}

TEST_F(RouteDescription, RightToLeftRowsWrapAfterTheWordsReadFirst) {
  ASSERT_TRUE(fixture::LoadFixture(kTwoLines));
  SetSingle(departureEndpoint, kNorth);
  SetSingle(arrivalEndpoint, kEast);
  itineraries[0] = itineraries[1] = MakeRoute({MakeLeg(0, 0, 1, 0), MakeLeg(1, 1, 2, 18)}, 1);
  // The Hebrew label is exactly twelve characters long, so it just fits and the name has to move
  // to the next row.
  routeListLayout.textWidth = 72;  // twelve characters
  currentLanguage = u"Hebrew";
  Describe();
  std::vector<WideText> connect;
  for (const RouteRow& row : routeRows)
    if (row.kind == RouteRowKind::Station && row.value == kCentre) connect.push_back(row.text);
  // "החליפו בתחנה Centre": the label on the first row, the name below.
  EXPECT_EQ(connect, (std::vector<WideText>{u"הנחתב ופילחה", u"Centre"}));
}

TEST_F(RouteDescription, SameVehicleRunningOnIsOneRide) {
  ASSERT_TRUE(fixture::LoadFixture(R"toml(
[network]
title = "Loop"

[[line]]
id = "out"
name = "X out"
number = 0
kind = "outward"
ride = "1m"
stations = ["Depot", "Lilac", "Seagate"]

[[line]]
id = "back"
name = "X back"
number = 0
kind = "return"
ride = "1m"
stations = ["Seagate", "Rope", "Loop"]
)toml"));
  SetSingle(departureEndpoint, 1);  // Lilac
  SetSingle(arrivalEndpoint, 3);    // Rope
  itineraries[0] = itineraries[1] = MakeRoute({MakeLeg(0, 1, 2, 0), MakeLeg(1, 0, 1, 0)}, 0);
  // The two legs give one take row and one direction row, both from the return half, and no row
  // for Seagate. The time still covers both legs: 6 + 6 units are 2 minutes.
  EXPECT_EQ(Describe(), (std::vector<std::string>{"\u00A4 Shortest route \u00A4", "Time about 2 min", "At Lilac",
                                                  "Take X back", "Direction Loop", "Get off at Rope", ""}));
  // The outward half names its own end; the return half its last station.
  itineraries[0] = MakeRoute({MakeLeg(0, 0, 2, 0)}, 0);
  // Slot 0 now has a single leg that ends at Seagate with nothing following it, so the direction
  // is the end of the outward line itself.
  EXPECT_EQ(ToUtf8(DirectionText(0, 0)), "Direction Seagate");
}

TEST_F(RouteDescription, LimitedHoursNotes) {
  ASSERT_TRUE(fixture::LoadFixture(R"toml(
[network]
title = "Hours"

[[line]]
name = "A"
ride = "1m"
stations = ["Fair*", "Mid*", "Far"]

[[line]]
name = "B"
ride = "1m"
stations = ["Gap*", "End*"]
)toml"));
  SetSingle(departureEndpoint, 0);  // Fair*
  SetSingle(arrivalEndpoint, 4);    // End*
  // The ids run Fair* 0, Mid* 1, Far 2, Gap* 3, End* 4. One hop, a walk of 18 units and another
  // hop make 6 + 18 + 6 = 30 units, the 5 minutes expected below.
  itineraries[0] = itineraries[1] = MakeRoute({MakeLeg(0, 0, 1, 0), MakeLeg(1, 0, 1, 18)}, 1);
  // The walk between the two rides names Gap* without a note.
  EXPECT_EQ(Describe(), (std::vector<std::string>{"\u00A4 Shortest route \u00A4", "Time about 5 min", "At Fair*",
                                                  "(limited operating hours)", "Take A", "Direction Far",
                                                  "Connect at Mid*", "(limited operating hours)", "Walk to Gap*",
                                                  "Take B", "Direction End*", "Get off at End*",
                                                  "(limited operating hours)", ""}));
  for (const RouteRow& row : routeRows) {
    if (row.text == u"(limited operating hours)") {
      // The note is a row of its own and has the kind of the station row it belongs to.
      EXPECT_EQ(row.kind, RouteRowKind::Station);
    }
  }

  // From a place, the walk to the first boarding station gets the note.
  SetPlace(departureEndpoint, 0, {0, 2});
  routeDepartureText = u"Fair*;Far";
  const std::vector<std::string> lines = Describe();
  ASSERT_GE(lines.size(), 5u);
  // The first two lines are the title and the time, so the range starts at the departure. The
  // place row names limited stations without a note; the note waits for the station where the ride
  // begins.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 5),
            (std::vector<std::string>{"At Fair*;Far", "Walk to Fair*", "(limited operating hours)"}));
}

TEST_F(RouteDescription, DepartureAndArrivalRows) {
  ASSERT_TRUE(fixture::LoadFixture(kTwoLines));
  itineraries[0] = itineraries[1] = MakeRoute({MakeLeg(0, 0, 1, 0)}, 0);
  // The list is described anew at each call, so it follows the endpoints set just before. Rows
  // from both ends of the ride are collected in list order. A single departure station adds none,
  // because its "At" row has the kind Station.
  auto rowsAfterRide = [] {
    Describe();
    std::vector<RouteRow> rows;
    for (const RouteRow& row : routeRows)
      if (row.kind == RouteRowKind::WalkTo || row.kind == RouteRowKind::DeparturePlace ||
          row.kind == RouteRowKind::DepartureContact)
        rows.push_back(row);
    return rows;
  };

  // A single arrival reached by the ride: no walk at the end.
  SetSingle(departureEndpoint, kNorth);
  SetSingle(arrivalEndpoint, kCentre);
  // The ride ends at Centre, which is the arrival itself.
  EXPECT_TRUE(rowsAfterRide().empty());

  // A single arrival behind a walk from the last stop.
  SetSingle(arrivalEndpoint, kEast);
  EXPECT_EQ(rowsAfterRide(), (std::vector<RouteRow>{{u"Walk to East", RouteRowKind::WalkTo, kWalkImage, kEast}}));

  // A typed list to a contact: the texts as the fields held them.
  SetPlace(departureEndpoint, 0, {kNorth, kWest});
  routeDepartureText = u"North;West";
  SetPlace(arrivalEndpoint, 11, {kCentre});
  routeArrivalText = u"@Anna Berg(B)";
  // A value of zero or more on a walk row is a station id, and a negative one means that the
  // target is no station. A contact gives its mode negated, here -11 for mode 11, and a typed
  // arrival list gives -3.
  EXPECT_EQ(rowsAfterRide(), (std::vector<RouteRow>{
                                 {u"At North;West", RouteRowKind::DeparturePlace, kTextImage, 0},
                                 {u"Walk to North", RouteRowKind::WalkTo, kWalkImage, kNorth},
                                 {u"Walk to @Anna Berg(B)", RouteRowKind::WalkTo, kWalkImage, -11},
                             }));

  // A contact to a typed list; a list text beginning with "@" counts as a contact.
  SetPlace(departureEndpoint, 12, {kNorth});
  routeDepartureText = u"@Cleo Marsh(H)";
  SetPlace(arrivalEndpoint, 0, {kCentre, kEast});
  routeArrivalText = u"Centre;East";
  EXPECT_EQ(rowsAfterRide(), (std::vector<RouteRow>{
                                 {u"At @Cleo Marsh(H)", RouteRowKind::DepartureContact, kContactImage, -12},
                                 {u"Walk to North", RouteRowKind::WalkTo, kWalkImage, kNorth},
                                 {u"Walk to Centre;East", RouteRowKind::WalkTo, kWalkImage, -3},
                             }));
  SetPlace(departureEndpoint, 0, {kNorth});
  routeDepartureText = u"@North";
  // The departure row comes first. For the list "North;West" its value was 0; the leading "@"
  // alone turns it into a contact row with -4, since the mode is still 0.
  EXPECT_EQ(rowsAfterRide()[0].value, -4);
}

TEST_F(RouteDescription, CircleAndBranchDirections) {
  ASSERT_TRUE(fixture::LoadFixture(R"toml(
[network]
title = "Directions"

[[line]]
name = "Ring"
kind = "plain"
ride = "1m"
stations = ["Hub", "Ash", "-", "Cedar", "Dove", "Elm", "Hub"]

[[line]]
id = "trunk"
name = "M"
kind = "a"
ride = "1m"
stations = ["S1", "S2", "Fork"]

[[line]]
id = "left"
name = "M"
kind = "b"
ride = "1m"
stations = ["S1", "S2", "Fork", "L1", "Lend"]

[[line]]
id = "right"
name = "M"
kind = "b"
ride = "1m"
service = ["Mon-Fri 5-20"]
stations = ["S1", "S2", "Fork", "R1", "Rend"]

[[line]]
name = "N"
ride = "1m"
towards_start = "Downtown"
stations = ["P", "Q", "R"]
)toml"));
  constexpr int kRing = 0, kTrunk = 1, kLeft = 2, kRight = 3, kN = 4;
  // On the ring, position 2 is a "-" and is passed over in the direction of travel. Forward from
  // Ash at 1 the next station is therefore Cedar at 3, and three positions on is Dove at 4.
  // Backward from Elm at 5 the next is Dove, and three positions back is the "-", so Ash at 1 is
  // named instead.
  const struct {
    const char* name;
    int day;
    std::vector<Leg> legs;
    std::string expected;
  } cases[] = {
      // The next real station, and the one half-way round.
      {"circle forward", 0, {MakeLeg(kRing, 1, 4, 0)}, "Direction Cedar/ Dove"},
      {"circle backward", 0, {MakeLeg(kRing, 5, 3, 0)}, "Direction Dove/ Ash"},
      // Running on past the end: counted from where the ride began.
      {"circle running on", 0, {MakeLeg(kRing, 4, 6, 0), MakeLeg(kRing, 0, 1, 0)}, "Direction Elm/ Hub"},
      // The trunk names the ends of the branches in service.
      {"trunk, both branches", 0, {MakeLeg(kTrunk, 0, 2, 0)}, "Direction Lend/ Rend"},
      {"trunk, on Sunday", 6, {MakeLeg(kTrunk, 0, 2, 0)}, "Direction Lend"},
      {"branch", 0, {MakeLeg(kLeft, 0, 4, 0)}, "Direction Lend"},
      {"last branch", 0, {MakeLeg(kRight, 1, 4, 0)}, "Direction Rend"},
      {"branch backward", 0, {MakeLeg(kRight, 4, 0, 0)}, "Direction S1"},
      {"label backward", 0, {MakeLeg(kN, 2, 0, 0)}, "Direction P (Downtown)"},
      {"no label forward", 0, {MakeLeg(kN, 0, 2, 0)}, "Direction R"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the day changes between the cases; the hour stays at 10. On day 6 the right branch does
    // not run, so the trunk names Lend alone.
    selectedDay = uint8_t(c.day);
    Itinerary route;
    for (size_t i = 0; i < c.legs.size(); ++i) route.legs[i] = c.legs[i];
    route.lastLeg = uint8_t(c.legs.size() - 1);
    route.changes = 0;
    route.time = 10;
    itineraries[0] = route;
    // The last leg is asked for, which matters when the circle runs on: leg 1 boards at Hub,
    // position 0, but the text has to look back to leg 0, which boarded at Dove. Counted from Hub,
    // the next station would be Ash and not Elm.
    EXPECT_EQ(ToUtf8(DirectionText(0, int(c.legs.size()) - 1)), c.expected);
  }
}

TEST_F(RouteDescription, WideRowsAreWrappedAtSpaces) {
  const auto measure = CharWidth6;  // 10 characters reach a width of 60
  // A row may fill the width exactly, as "Get off at" does with ten characters. "Take a very"
  // would have eleven, so the break falls before "very". A word longer than the row is cut after
  // ten characters, and a width of 0 turns wrapping off.
  const struct {
    const char16_t* text;
    int width;
    std::vector<WideText> pieces;
  } cases[] = {
      {u"short", 60, {u"short"}},
      {u"0123456789", 60, {u"0123456789"}},
      {u"abcdefghijklmno", 60, {u"abcdefghij", u"klmno"}},
      {u"Get off at South", 60, {u"Get off at", u"South"}},
      {u"Take a very long line name", 60, {u"Take a", u"very long", u"line name"}},
      {u"abcdefghijklmnopqrstuvwxy", 60, {u"abcdefghij", u"klmnopqrst", u"uvwxy"}},
      {u"Take a very long line name", 0, {u"Take a very long line name"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(WrapRowText(c.text, c.width, measure), c.pieces);
  }

  // In the route list: several rows with one image and value; the route
  // text keeps the whole line.
  ASSERT_TRUE(fixture::LoadFixture(kTwoLines));
  SetSingle(departureEndpoint, kNorth);
  SetSingle(arrivalEndpoint, kSouth);
  itineraries[0] = itineraries[1] = MakeRoute({MakeLeg(0, 0, 3, 0)}, 0);
  routeListLayout.textWidth = 60;
  const std::vector<std::string> lines = Describe();
  // Wrapping touches only the list rows, so copying the route text still gives one line for each
  // entry.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Get off at South"), lines.end());
  std::vector<RouteRow> getOff;
  for (const RouteRow& row : routeRows)
    if (row.value == kSouth && row.kind == RouteRowKind::Station) getOff.push_back(row);
  // Both pieces carry the image and station of the whole row, so either of them leads to the same
  // station.
  EXPECT_EQ(getOff, (std::vector<RouteRow>{{u"Get off at", RouteRowKind::Station, kStationImage, kSouth},
                                           {u"South", RouteRowKind::Station, kStationImage, kSouth}}));
}

TEST_F(RouteDescription, WrappingWithTheListFont) {
  routeListLayout.measure = nullptr;  // the font's own widths
  routeListLayout.textWidth = 80;
  const WideText text = u"Direction Fairview Junction/ Botanic Gardens (Airport and Northfield)";
  const std::vector<WideText> pieces = WrapRowText(text, 80, [](WideView t) { return MeasureTextWidth(kNoFont, t); });
  // At least three pieces are required so that the checks below also cover a middle piece, which
  // has a break on both sides.
  ASSERT_GT(pieces.size(), 2u);
  WideText joined;
  for (const WideText& piece : pieces) {
    EXPECT_FALSE(piece.empty());
    EXPECT_NE(piece.front(), u' ');
    joined += (joined.empty() ? u"" : u" ") + piece;
  }
  // Joining with single spaces restores the text only if each break fell on a space and dropped
  // just that space. A word cut in two would gain a space here and fail.
  EXPECT_EQ(joined, text);

  std::vector<RouteRow> list;
  // The pieces come from the last argument, and the row serves only as a pattern for kind, image
  // and value; its own text must not appear. The width and measure come from routeListLayout, set
  // above to match the direct call. The value 129 would be leg 1 of slot 1.
  InsertWrappedRow(list, RouteRow{u"ignored", RouteRowKind::Direction, 30, 129}, text);
  ASSERT_EQ(list.size(), pieces.size());
  for (size_t i = 0; i < list.size(); ++i)
    EXPECT_EQ(list[i], (RouteRow{pieces[i], RouteRowKind::Direction, 30, 129}));
}

TEST_F(RouteDescription, AddRouteRowKeepsTheTextWholeInTheRouteText) {
  AddRouteRow(u"  Indented", RouteRowKind::WalkTo, 0, 7);
  AddRouteRow(u"\u00A4 Title \u00A4", RouteRowKind::Title, 0, 0);
  // The route text takes each string unchanged, with its leading spaces and marks, and adds a line
  // break.
  EXPECT_EQ(routeText, u"  Indented\r\n\u00A4 Title \u00A4\r\n");
  ASSERT_EQ(routeRows.size(), 2u);
  // The list row drops the leading spaces, and the title below drops its marks with the spaces
  // beside them. Kind, image and value pass through unchanged.
  EXPECT_EQ(routeRows[0], (RouteRow{u"Indented", RouteRowKind::WalkTo, kWalkImage, 7}));
  EXPECT_EQ(routeRows[1].text, u"Title");
}

}  // namespace
}  // namespace ruvex
