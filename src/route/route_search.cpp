// The route search's rules: the endpoints placed on the lines, the two
// itinerary slots and what replaces them, and the query as a whole (the
// search itself is in route_search_layers.cpp).
#include "route/route_search.h"

#include <algorithm>

#include "network/service.h"
#include "route/route_search_layers.h"
#include "route/route_search_tables.h"

namespace ruvex {

RouteEndpoint departureEndpoint;
RouteEndpoint arrivalEndpoint;
std::array<EndpointSlots, kMaxLines> BoardingSlots;
std::array<EndpointSlots, kMaxLines> AlightingSlots;
std::vector<StationBest> stationBestTable;
std::array<Itinerary, 2> itineraries;
std::function<void(int slot)> describeItinerary;
SearchStatistics searchStatistics;
bool searchPhaseTiming = false;
SearchPhases searchPhases;
std::array<Leg, kMaxLegs> currentPath;

void RouteEndpoint::Clear() {
  mode = -1;
  stations.fill(kNoStation);
  extraTimes.fill(0);
}

void EndpointSlots::Place(uint8_t pos, uint8_t extraTime) {
  int entry;
  if (position[0] == kEmptyPosition) {
    entry = 0;
  } else if (position[1] == kEmptyPosition) {
    entry = 1;
  } else if (extraTime < extra[0]) {
    entry = extra[1] > extra[0] ? 1 : 0;
  } else if (extraTime <= extra[1]) {
    entry = 1;
  } else {
    return;
  }
  position[entry] = pos;
  extra[entry] = extraTime;
}

void AllocateStationBest() { stationBestTable.assign(std::max(net.stationCount, 0), StationBest{}); }

void ReleaseStationBest() {
  stationBestTable.clear();
  stationBestTable.shrink_to_fit();
}

namespace {

using search::ConnectionTotal;
using search::ConnectionUsable;
using search::LineTotal;

bool IsStationNumber(int s) { return s >= 0 && s < net.stationCount && s < int(stationBestTable.size()); }

void SetStationBest(int s, int changes, int time) {
  if (IsStationNumber(s)) stationBestTable[s] = StationBest{uint8_t(changes), int16_t(time)};
}

bool IsServed(int line) { return net.lineStates[line] >= 2; }

}  // namespace

int FirstStationLink() {
  const int lines = LineTotal();
  if (lines == 0) return 0;
  return std::clamp<int>(net.lines[lines - 1].connEnd, 0, ConnectionTotal());
}

namespace {

// The places where an endpoint's candidates meet the lines, as line << 16 |
// position << 8 | candidate; kept between queries.
std::vector<uint32_t> placements;

// Places an endpoint's candidates on the eligible lines in the order of a
// walk over the lines, their positions and then the candidates (the order
// decides which places the slots keep), through the positions of each
// station in the network tables. True when one was placed.
template <class Eligible>
bool PlaceEndpoint(const RouteEndpoint& endpoint, std::array<EndpointSlots, kMaxLines>& slots, bool departure,
                   Eligible eligible) {
  const search::Tables& t = search::tables;
  placements.clear();
  int candidates = 0;
  for (int k = 0; k < kEndpointCandidates; ++k) {
    const int s = endpoint.stations[k].value;
    if (s < 0) break;
    if (s >= net.stationCount || size_t(s) + 1 >= t.stationStart.size()) continue;
    ++candidates;
    for (int32_t i = t.stationStart[size_t(s)]; i < t.stationStart[size_t(s) + 1]; ++i) {
      const search::Entry& at = t.entries[size_t(t.stationPositions[size_t(i)])];
      if (eligible(at.line)) placements.push_back(uint32_t(at.line) << 16 | uint32_t(at.index) << 8 | uint32_t(k));
    }
  }
  // One candidate's places are in line and position order already.
  if (candidates > 1) std::sort(placements.begin(), placements.end());
  for (uint32_t p : placements) {
    const int line = int(p >> 16), position = int(p >> 8 & 0xFF), k = int(p & 0xFF);
    slots[size_t(line)].Place(uint8_t(position), endpoint.extraTimes[size_t(k)]);
    if (departure) SetStationBest(endpoint.stations[size_t(k)].value, 0, endpoint.extraTimes[size_t(k)]);
  }
  return !placements.empty();
}

// PrepareLineEndpoints over network tables that are current.
int PlaceLineEndpoints(bool servedOnly) {
  EnsureLineStates();
  for (int k = 0; k < LineTotal(); ++k) {
    BoardingSlots[k].Clear();
    AlightingSlots[k].Clear();
    RefreshLineState(LineId(uint8_t(k)));
  }
  auto eligible = [servedOnly](int k) { return net.lines[k].stationCount >= 2 && (!servedOnly || IsServed(k)); };
  int flags = 0;
  if (PlaceEndpoint(departureEndpoint, BoardingSlots, true, eligible)) flags |= 1;
  if (PlaceEndpoint(arrivalEndpoint, AlightingSlots, false, eligible)) flags |= 2;
  return flags;
}

}  // namespace

int PrepareLineEndpoints(bool servedOnly) {
  search::EnsureNetworkTables();
  return PlaceLineEndpoints(servedOnly);
}

int PrepareStationLinks(bool servedOnly) {
  EnsureLineStates();
  int flags = 0;
  const int departure = departureEndpoint.mode == -1 ? departureEndpoint.stations[0].value : -1;
  const int arrival = arrivalEndpoint.mode == -1 ? arrivalEndpoint.stations[0].value : -1;
  for (int i = FirstStationLink(); i < ConnectionTotal(); ++i) {
    const Connection& link = net.connections[i];
    if (!ConnectionUsable(link, -1)) continue;
    const int to = link.toLine.value;
    if (servedOnly && !IsServed(to)) continue;
    auto put = [&](EndpointSlots& slots) {
      const int entry = slots.position[0] == kEmptyPosition ? 0 : 1;
      slots.position[entry] = link.toIndex;
      slots.extra[entry] = link.walkTime;
    };
    if (departure >= 0 && departure == link.fromStation.value &&
        BoardingSlots[to].position[1] == kEmptyPosition) {
      put(BoardingSlots[to]);
      SetStationBest(link.toStation.value, 0, link.walkTime);
      flags |= 1;
    }
    if (arrival >= 0 && arrival == link.fromStation.value &&
        AlightingSlots[to].position[1] == kEmptyPosition) {
      put(AlightingSlots[to]);
      flags |= 2;
    }
  }
  return flags;
}

namespace {

// Whether a route of `time` and `changes` would take the Fastest slot (a
// later candidate wins on equal time and changes) or the FewestChanges slot.
bool BeatsFastest(int32_t time, int changes) {
  const Itinerary& fastest = itineraries[int(RouteCriterion::Fastest)];
  return time < fastest.time || (time == fastest.time && changes <= fastest.changes);
}
bool BeatsFewest(int32_t time, int changes) {
  const Itinerary& fewest = itineraries[int(RouteCriterion::FewestChanges)];
  return changes < fewest.changes || (changes == fewest.changes && time < fewest.time);
}
RouteSearchStatus EndClosed(TextId end) { return {0, text::kPathNotComputed, text::kStationClosed, end}; }

void RunSearch() {
  {
    search::PhaseTimer timer(searchPhases.tablesMs);
    search::PrepareQueryTables();
  }
  // The search computes the bounds first; their time is counted apart.
  const double boundsBefore = searchPhases.boundsMs;
  {
    search::PhaseTimer timer(searchPhases.searchMs);
    search::SearchLayers();
  }
  searchPhases.searchMs -= searchPhases.boundsMs - boundsBefore;
}

}  // namespace

void RecordCandidate(int changes, int lastLeg, int32_t time, int arrivalWalk) {
  // A sum past the largest slot time is no route at all: it can neither
  // wrap into a small number nor pose as "none".
  if (time > kMaxRouteTime) return;
  auto take = [&](Itinerary& slot) {
    std::copy_n(currentPath.begin(), lastLeg + 1, slot.legs.begin());
    slot.time = int16_t(time);
    slot.arrivalWalk = uint8_t(arrivalWalk);
    slot.changes = uint8_t(changes);
    slot.lastLeg = uint8_t(lastLeg);
  };
  if (BeatsFewest(time, changes)) take(itineraries[int(RouteCriterion::FewestChanges)]);
  if (BeatsFastest(time, changes)) take(itineraries[int(RouteCriterion::Fastest)]);
}

RouteSearchStatus FindRoutesBetween(int departure, int arrival) {
  if (departure >= 0) {
    departureEndpoint.mode = -1;
    departureEndpoint.stations[0] = StationId(int16_t(departure));
  }
  if (arrival >= 0) {
    arrivalEndpoint.mode = -1;
    arrivalEndpoint.stations[0] = StationId(int16_t(arrival));
  }
  return FindRoutes();
}

RouteSearchStatus FindRoutes() {
  searchStatistics = SearchStatistics{};
  itineraries.fill(Itinerary{});
  const bool ownTable = stationBestTable.size() < size_t(std::max(net.stationCount, 0));
  if (ownTable) AllocateStationBest();

  {
    search::PhaseTimer timer(searchPhases.tablesMs);
    search::EnsureNetworkTables();
  }
  PlaceLineEndpoints(false);
  PrepareStationLinks(false);

  // Same-place routes, found whatever the lines' states and service.
  for (int k = 0; k < LineTotal(); ++k) {
    const EndpointSlots& boarding = BoardingSlots[k];
    const EndpointSlots& alighting = AlightingSlots[k];
    for (int e = 0; e < 2 && boarding.position[e] != kEmptyPosition; ++e)
      for (int a = 0; a < 2 && alighting.position[a] != kEmptyPosition; ++a) {
        if (boarding.position[e] != alighting.position[a]) continue;
        const uint8_t p = boarding.position[e];
        currentPath[0] = Leg{LineId(uint8_t(k)), p, p, boarding.extra[e]};
        RecordCandidate(0, 0, boarding.extra[e] + alighting.extra[a], alighting.extra[a]);
      }
  }

  std::fill(stationBestTable.begin(), stationBestTable.end(), StationBest{});
  const int flags = PlaceLineEndpoints(true) | PrepareStationLinks(true);
  if (flags == 3) RunSearch();
  if (ownTable) ReleaseStationBest();

  if (!itineraries[int(RouteCriterion::Fastest)].found()) {
    // No route and an end that no line in service reaches: that end's station is closed.
    if (!(flags & 1)) return EndClosed(text::kDeparture);
    if (!(flags & 2)) return EndClosed(text::kArrival);
    return {};
  }
  if (describeItinerary) {
    describeItinerary(0);
    describeItinerary(1);
  }
  return {};
}

}  // namespace ruvex
