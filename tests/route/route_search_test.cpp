#include "route/route_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message_host.h"
#include "reference_search.h"
#include "route/random_network.h"
#include "route/route_request.h"
#include "network/service.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

struct L {
  int line, board, alight, walk;
};

std::vector<L> Legs(const Itinerary& it) {
  std::vector<L> legs;
  if (!it.found()) return legs;
  for (int i = 0; i <= it.lastLeg; ++i)
    legs.push_back({it.legs[i].line.value, it.legs[i].boardIndex, it.legs[i].alightIndex, it.legs[i].walkBefore});
  return legs;
}

bool operator==(const L& a, const L& b) {
  return a.line == b.line && a.board == b.board && a.alight == b.alight && a.walk == b.walk;
}

std::ostream& operator<<(std::ostream& out, const L& l) {
  return out << "[" << l.line << " " << l.board << "->" << l.alight << " w" << l.walk << "]";
}

class RouteSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageHandler([this](const MessageRequest& r) {
      messages.push_back(ToUtf8(r.text));
      return MessageAnswer::Ok;
    });
    selectedDay = selectedHour = 0;
  }
  void TearDown() override {
    SetMessageHandler({});
    describeItinerary = nullptr;
    ResetNetwork();
  }
  // Runs the search between two stations, checks it against the reference
  // and returns its result.
  int Search(int from, int to) {
    departureEndpoint.Clear();
    arrivalEndpoint.Clear();
    departureEndpoint.stations[0] = StationId(int16_t(from));
    arrivalEndpoint.stations[0] = StationId(int16_t(to));
    return SearchFilled();
  }
  int SearchFilled() {
    const RouteEndpoint d = departureEndpoint, a = arrivalEndpoint;
    const reference::Result expected = reference::FindRoutes();
    departureEndpoint = d;
    arrivalEndpoint = a;
    messages.clear();
    StationBestScope table;
    const RouteSearchStatus status = FindRoutes();
    ShowRouteSearchProblem(status);  // as the route request does
    const int code = status.code;
    EXPECT_EQ(code, expected.code);
    for (int slot = 0; slot < 2; ++slot) {
      EXPECT_EQ(Legs(itineraries[slot]), Legs(expected.slots[slot])) << "slot " << slot;
      EXPECT_EQ(itineraries[slot].time, expected.slots[slot].time) << "slot " << slot;
      EXPECT_EQ(itineraries[slot].changes, expected.slots[slot].changes) << "slot " << slot;
    }
    return code;
  }
  static std::string Message(TextId which) { return ToUtf8(ErrorMessageText(10, GetText(9), GetText(which))); }

  std::vector<std::string> messages;
};

TEST_F(RouteSearchTest, SameStationIsOneLegWithoutRiding) {
  NetworkBuilder b(3);
  b.AddLine({0, 1, 2});
  b.Install();
  EXPECT_EQ(Search(1, 1), 1);
  for (const Itinerary& it : itineraries) {
    EXPECT_EQ(it.time, 0);
    EXPECT_EQ(it.changes, 0);
    EXPECT_EQ(Legs(it), (std::vector<L>{{0, 1, 1, 0}}));
  }
}

TEST_F(RouteSearchTest, SamePlaceIsFoundEvenWithoutService) {
  NetworkBuilder b(3);
  b.AddLine({0, 1, 2});
  b.line(0).serviceMask.fill(0);
  b.Install();
  EXPECT_EQ(Search(2, 2), 1);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Legs(itineraries[0]), (std::vector<L>{{0, 2, 2, 0}}));
}

TEST_F(RouteSearchTest, OneWayLineRidesOnlyTowardsHigherPositions) {
  NetworkBuilder b(7);
  b.AddLine({0, 1, 2, 3, 4, 5, 6}, 6, 12, 'A');
  b.Install();
  EXPECT_EQ(Search(5, 2), 1);  // both ends served, no route, no message
  EXPECT_FALSE(itineraries[0].found());
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Search(2, 5), 1);
  EXPECT_EQ(itineraries[0].time, 3 * 6 + 12);
  EXPECT_EQ(Legs(itineraries[0]), (std::vector<L>{{0, 2, 5, 0}}));
}

TEST_F(RouteSearchTest, SameVehicleContinuationCountsNoChangeAndOnlyTheExtraWait) {
  struct Case {
    uint8_t secondWait;
    int time;
  } cases[] = {{18, 12 + 2 * 6 + 6 + 2 * 6}, {6, 12 + 2 * 6 + 0 + 2 * 6}};
  for (const Case& c : cases) {
    NetworkBuilder b(5);
    b.AddLine({0, 1, 2});
    b.AddLine({2, 3, 4}, 6, c.secondWait);
    b.line(1).lineNumber = 0;
    b.Connect(0, 2, 1, 0, 0);
    b.Install();
    EXPECT_EQ(Search(0, 4), 1);
    EXPECT_EQ(itineraries[0].time, c.time);
    EXPECT_EQ(itineraries[0].changes, 0);
    EXPECT_EQ(Legs(itineraries[0]), (std::vector<L>{{0, 0, 2, 0}, {1, 0, 2, 0}}));
  }
}

TEST_F(RouteSearchTest, CandidatesOfEqualTimeAndChangesFollowTheTieRules) {
  NetworkBuilder(1).Install();
  struct Offer {
    int changes, time;
  };
  struct Case {
    std::vector<Offer> offers;
    int fastest, fewest;  // index of the offer kept in each slot, -1 none
  } cases[] = {
      {{{2, 50}, {1, 50}}, 1, 1},   // equal time, fewer changes: the second wins both
      {{{1, 50}, {1, 50}}, 1, 0},   // equal time and changes: later wins Fastest, earlier keeps FewestChanges
      {{{1, 50}, {0, 60}}, 0, 1},
      {{{1, 50}, {1, 40}}, 1, 1},
      {{{3, 32766}}, 0, 0},         // the longest time a slot can hold
      {{{0, 32767}, {0, 40000}}, -1, -1},  // past it: never kept, not even posing as "none"
      {{{1, 70000}, {2, 100}}, 1, 1},      // a long sum does not wrap round into a winner
  };
  for (const Case& c : cases) {
    itineraries.fill(Itinerary{});
    for (size_t i = 0; i < c.offers.size(); ++i) {
      currentPath[0] = Leg{LineId(0), uint8_t(i), uint8_t(i), 0};
      RecordCandidate(c.offers[i].changes, 0, c.offers[i].time, 0);
    }
    auto kept = [](const Itinerary& it) { return it.found() ? int(it.legs[0].boardIndex) : -1; };
    EXPECT_EQ(kept(itineraries[0]), c.fastest);
    EXPECT_EQ(kept(itineraries[1]), c.fewest);
  }
}

TEST_F(RouteSearchTest, FastestAndFewestChangesDiffer) {
  // 0 -> 3 directly on a slow line, or with one change over two fast lines.
  NetworkBuilder b(4);
  b.AddLine({0, 9, 9, 9, 3}, 20, 6);  // positions without a stop in between
  b.AddLine({0, 1}, 2, 6);
  b.AddLine({1, 2, 3}, 2, 6);
  b.Connect(1, 1, 2, 0, 3);
  b.Install();
  EXPECT_EQ(Search(0, 3), 1);
  EXPECT_EQ(itineraries[0].time, 6 + 2 + 3 + 6 + 4);
  EXPECT_EQ(itineraries[0].changes, 1);
  EXPECT_EQ(Legs(itineraries[0]), (std::vector<L>{{1, 0, 1, 0}, {2, 0, 2, 3}}));
  EXPECT_EQ(itineraries[1].time, 6 + 4 * 20);
  EXPECT_EQ(itineraries[1].changes, 0);
  EXPECT_EQ(Legs(itineraries[1]), (std::vector<L>{{0, 0, 4, 0}}));
}

TEST_F(RouteSearchTest, BestRouteMayChangeOnFootAtTheDepartureStation) {
  // From station 0 (line 1's platform): one stop out on line 0, back on
  // line 1, a walk at station 0 to the platform of line 2 (station 3), then
  // line 3. Line 1 also runs on from station 0 to the arrival, slowly. The
  // record test (the departure's own record: no change, time 0) cut every
  // change on foot at station 0.
  NetworkBuilder b(12);
  b.AddLine({0, 1}, 12, 6, 'A');
  b.AddLine({1, 0, 6, 7, 8, 9, 10, 11, 5}, 12, 6, 'A');
  b.AddLine({3, 4}, 6, 6);
  b.AddLine({4, 5}, 6, 6);
  b.Connect(0, 1, 1, 0, 3);
  b.ConnectStations(1, 1, 2, 0, 3, 0, 3);
  b.Connect(2, 1, 3, 0, 3);
  b.Install();
  EXPECT_EQ(Search(0, 5), 1);
  EXPECT_EQ(itineraries[0].time, 6 + 12 + 3 + 6 + 12 + 3 + 6 + 6 + 3 + 6 + 6);
  EXPECT_EQ(itineraries[0].changes, 3);
  EXPECT_EQ(Legs(itineraries[0]), (std::vector<L>{{0, 0, 1, 0}, {1, 0, 1, 3}, {2, 0, 1, 3}, {3, 0, 1, 3}}));
  EXPECT_EQ(Legs(itineraries[1]), (std::vector<L>{{1, 1, 8, 0}}));
  const reference::Result old = reference::FindRoutes({.recordTest = true});
  EXPECT_EQ(old.slots[0].time, 6 + 7 * 12);
}

// Lines 0..count-1, line k from station k to k + 1, with a change on foot at
// every shared station.
void Chain(int count, uint8_t limit) {
  NetworkBuilder b(count + 1);
  for (int k = 0; k < count; ++k) b.AddLine({int16_t(k), int16_t(k + 1)}, 2, 1);
  for (int k = 0; k + 1 < count; ++k) {
    b.Connect(k, 1, k + 1, 0, 1);
    b.Connect(k + 1, 0, k, 1, 1);
  }
  b.SetChangeLimit(limit);
  b.Install();
}

TEST_F(RouteSearchTest, ChangeLimitAllowsOneMoreChangeOnFootAndOneMoreArrival) {
  Chain(5, 0);
  EXPECT_EQ(Search(0, 2), 1);
  EXPECT_EQ(itineraries[1].changes, 1);
  EXPECT_EQ(Search(0, 3), 1);  // limit 0: the first change is still expanded, the arrival adds one
  EXPECT_EQ(itineraries[1].changes, 2);
  EXPECT_EQ(Search(0, 4), 1);
  EXPECT_FALSE(itineraries[0].found());
  EXPECT_TRUE(messages.empty());
  net.properties.bytes[2] = 1;
  EXPECT_EQ(Search(0, 4), 1);
  EXPECT_EQ(itineraries[0].changes, 3);
}

TEST_F(RouteSearchTest, RoutesHaveAtMostNineLegs) {
  Chain(10, 20);
  EXPECT_EQ(Search(0, 9), 1);
  EXPECT_EQ(itineraries[0].lastLeg, 8);
  EXPECT_EQ(itineraries[0].changes, 8);
  EXPECT_EQ(Search(0, 10), 1);
  EXPECT_FALSE(itineraries[0].found());
  EXPECT_TRUE(messages.empty());
}

TEST_F(RouteSearchTest, PlaceKeepsTheTwoSmallestAccessTimes) {
  struct Case {
    std::vector<int> extras;
    EndpointSlots want;
  } cases[] = {
      {{30, 12, 18}, {{2, 1}, {18, 12}}},
      {{5, 5, 5}, {{0, 2}, {5, 5}}},  // equal ones: the later place takes entry 1
      {{7}, {{0, 255}, {7, 0}}},
      {{9, 4, 4}, {{2, 1}, {4, 4}}},
  };
  for (const Case& c : cases) {
    EndpointSlots slots;
    for (size_t i = 0; i < c.extras.size(); ++i) slots.Place(uint8_t(i), uint8_t(c.extras[i]));
    EXPECT_EQ(slots.position, c.want.position);
    EXPECT_EQ(slots.extra, c.want.extra);
  }
  // The same through a departure place of three stations on one line.
  NetworkBuilder b(5);
  b.AddLine({0, 1, 2, 3, 4});
  b.Install();
  departureEndpoint.Clear();
  departureEndpoint.mode = 0;
  departureEndpoint.stations.fill(kNoStation);
  for (int16_t s : {1, 2, 3}) departureEndpoint.stations[size_t(s - 1)] = StationId(s);
  departureEndpoint.extraTimes[0] = 30;
  departureEndpoint.extraTimes[1] = 12;
  departureEndpoint.extraTimes[2] = 18;
  arrivalEndpoint.Clear();
  arrivalEndpoint.stations[0] = StationId(4);
  StationBestScope table;
  EXPECT_EQ(PrepareLineEndpoints(true), 3);
  EXPECT_EQ(BoardingSlots[0].position, (std::array<uint8_t, 2>{3, 2}));
  EXPECT_EQ(stationBestTable[2].time, 12);
  EXPECT_EQ(SearchFilled(), 1);
  // Both places give 36 units with no change: the later one (entry 1) wins
  // the Fastest slot, the earlier keeps FewestChanges.
  EXPECT_EQ(itineraries[0].time, 18 + 12 + 6);
  EXPECT_EQ(Legs(itineraries[0]), (std::vector<L>{{0, 2, 4, 12}}));
  EXPECT_EQ(Legs(itineraries[1]), (std::vector<L>{{0, 3, 4, 18}}));
}

TEST_F(RouteSearchTest, StationLinksServeSingleStations) {
  NetworkBuilder b(4);
  b.AddLine({0, 1, 2});
  b.Link(3, 0, 0, 4);  // station 3 lies 4 units from the line's first stop
  b.Install();
  EXPECT_EQ(Search(3, 2), 1);
  EXPECT_EQ(Legs(itineraries[0]), (std::vector<L>{{0, 0, 2, 4}}));
  EXPECT_EQ(itineraries[0].time, 4 + 12 + 12);
  EXPECT_EQ(Search(2, 3), 1);
  EXPECT_EQ(itineraries[0].arrivalWalk, 4);
  // A place of several stations does not use links.
  departureEndpoint.Clear();
  departureEndpoint.mode = 0;
  departureEndpoint.stations[0] = StationId(3);
  arrivalEndpoint.Clear();
  arrivalEndpoint.stations[0] = StationId(2);
  EXPECT_EQ(SearchFilled(), 0);
  EXPECT_EQ(messages, (std::vector<std::string>{Message(12)}));
}

TEST_F(RouteSearchTest, ClosedLinesAreNeitherBoardedNorReached) {
  NetworkBuilder b(3);
  b.AddLine({0, 1}, 6, 6);
  b.AddLine({1, 2}, 6, 6);
  b.AddLine({0, 2}, 1, 1);  // the direct line, much faster
  b.Connect(0, 1, 1, 0, 2);
  b.Install();
  net.lineStates[2] = kLineClosed;
  EXPECT_EQ(Search(0, 2), 1);
  EXPECT_EQ(Legs(itineraries[0]), (std::vector<L>{{0, 0, 1, 0}, {1, 0, 1, 2}}));
  EXPECT_EQ(net.lineStates, (std::vector<uint8_t>{kLineInService, kLineInService, kLineClosed}));
  net.lineStates[1] = kLineClosed;
  EXPECT_EQ(Search(0, 2), 0);
  EXPECT_EQ(messages, (std::vector<std::string>{Message(13)}));
}

TEST_F(RouteSearchTest, UnservedEndsAreReportedDepartureFirst) {
  NetworkBuilder b(4);
  b.AddLine({0, 1});
  b.AddLine({2, 3});
  b.Connect(0, 1, 1, 0, 1);
  b.line(0).serviceMask.fill(0);
  b.line(0).serviceMask[7] = 1 << 3;  // Thursday 7:00 only
  b.line(1).serviceMask.fill(0);
  b.line(1).serviceMask[7] = 1 << 3;
  b.Install();
  selectedDay = 3;
  selectedHour = 8;
  EXPECT_EQ(Search(0, 3), 0);  // neither end served: the departure is named
  EXPECT_EQ(messages, (std::vector<std::string>{Message(12)}));
  EXPECT_EQ(net.lineStates, (std::vector<uint8_t>{kLineOpen, kLineOpen}));
  net.lines[0].serviceMask[8] = 1 << 3;
  EXPECT_EQ(Search(0, 3), 0);
  EXPECT_EQ(messages, (std::vector<std::string>{Message(13)}));
  selectedHour = 7;
  EXPECT_EQ(Search(0, 3), 1);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(itineraries[0].changes, 1);
}

TEST_F(RouteSearchTest, LongSumsNeverWinAsShortOnes) {
  // 200 positions of 255 units: 51000 units, beyond a 16-bit sum; a slower
  // looking but real route over another line must win.
  std::vector<int16_t> stops(201, int16_t(-1));
  stops.front() = 0;
  stops.back() = 1;
  NetworkBuilder b(2);
  b.AddLine(stops, 255, 0);
  b.AddLine({0, 1}, 200, 100);
  b.Install();
  EXPECT_EQ(Search(0, 1), 1);
  EXPECT_EQ(Legs(itineraries[0]), (std::vector<L>{{1, 0, 1, 0}}));
  EXPECT_EQ(itineraries[0].time, 300);
  net.lineStates[1] = kLineClosed;
  EXPECT_EQ(Search(0, 1), 1);  // the only route is too long to be kept
  EXPECT_FALSE(itineraries[0].found());
  EXPECT_FALSE(itineraries[1].found());
}

TEST_F(RouteSearchTest, FindRoutesBetweenFillsSingleStationsAndDescribesBothSlots) {
  NetworkBuilder b(3);
  b.AddLine({0, 1, 2});
  b.Install();
  std::vector<int> described;
  describeItinerary = [&](int slot) { described.push_back(slot); };
  departureEndpoint.Clear();
  arrivalEndpoint.Clear();
  StationBestScope table;
  EXPECT_EQ(FindRoutesBetween(0, 2).code, 1);
  EXPECT_EQ(departureEndpoint.mode, -1);
  EXPECT_EQ(arrivalEndpoint.stations[0].value, 2);
  EXPECT_EQ(described, (std::vector<int>{0, 1}));
  EXPECT_EQ(Legs(itineraries[0]), (std::vector<L>{{0, 0, 2, 0}}));
  described.clear();
  arrivalEndpoint.stations[0] = StationId(1);
  EXPECT_EQ(FindRoutesBetween(-1, -1).code, 1);  // negative values keep the endpoints as filled
  EXPECT_EQ(Legs(itineraries[0]), (std::vector<L>{{0, 0, 1, 0}}));
  net.lines[0].serviceMask.fill(0);
  described.clear();
  EXPECT_EQ(FindRoutesBetween(0, 2).code, 0);
  EXPECT_TRUE(described.empty());
}

TEST_F(RouteSearchTest, AClosedEndIsReportedAsAStatusAndShownByTheRouteRequestOnly) {
  // Line 0 serves station 0 only at hours it does not run; line 1 serves 1 and 2.
  struct Case {
    int from, to;
    TextId argument;
  } cases[] = {{0, 2, text::kDeparture}, {2, 0, text::kArrival}};
  for (const Case& c : cases) {
    NetworkBuilder b(3);
    b.AddLine({0, 1});
    b.AddLine({1, 2});
    b.line(0).serviceMask.fill(0);
    b.Install();
    departureEndpoint.Clear();
    arrivalEndpoint.Clear();
    messages.clear();
    StationBestScope table;
    const RouteSearchStatus status = FindRoutesBetween(c.from, c.to);
    EXPECT_EQ(status.code, 0);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.headline, text::kPathNotComputed);
    EXPECT_EQ(status.format, text::kStationClosed);
    EXPECT_EQ(status.argument, c.argument);
    EXPECT_TRUE(messages.empty()) << "the search itself shows no box";
    ShowRouteSearchProblem(status);
    EXPECT_EQ(messages, std::vector<std::string>{Message(c.argument)});
  }
  // A search that ran to its end has nothing to show, found route or not.
  messages.clear();
  const RouteSearchStatus ran = FindRoutesBetween(1, 2);
  EXPECT_TRUE(ran.ok());
  EXPECT_EQ(ran.headline, 0);
  ShowRouteSearchProblem(ran);
  EXPECT_TRUE(messages.empty());
}

TEST_F(RouteSearchTest, MalformedConnectionsAreIgnored) {
  NetworkBuilder b(3);
  b.AddLine({0, 1});
  b.AddLine({1, 2});
  b.Connect(0, 1, 1, 0, 2);
  b.Install();
  // Point the connection at a line and a position that do not exist.
  net.connections[0].toLine = LineId(7);
  EXPECT_EQ(Search(0, 2), 1);
  EXPECT_FALSE(itineraries[0].found());
  net.connections[0].toLine = LineId(1);
  net.connections[0].toIndex = 40;
  EXPECT_EQ(Search(0, 2), 1);
  EXPECT_FALSE(itineraries[0].found());
  net.connections[0].toIndex = 0;
  net.connections[0].fromStation = StationId(2999);  // not a station: no record, still followed
  EXPECT_EQ(Search(0, 2), 1);
  EXPECT_TRUE(itineraries[0].found());
}

}  // namespace
}  // namespace ruvex
