// The route search: from a departure to an arrival (each one station or a
// place with up to 20 candidate stations and access times) it finds the
// fastest itinerary and the one with the fewest changes on the loaded network
// over every route of at most nine legs on the open lines in service and the
// connections between them. The results stay in `itineraries` until the next
// search.
#pragma once
#include <array>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <vector>

#include "network/ids.h"
#include "network/network.h"
#include "texts/text_ids.h"

namespace ruvex {

inline constexpr int16_t kNoTime = 0x7FFF;       // time of an empty slot, and "unreached"
inline constexpr uint8_t kNoChanges = 127;       // changes of an empty slot, and "unreached"
inline constexpr uint8_t kEmptyPosition = 255;   // an empty boarding or alighting entry
inline constexpr int kEndpointCandidates = 20;
inline constexpr int kMaxLegs = 9;               // legs 0 .. 8
// The largest route time a slot can hold; a longer route is never kept.
inline constexpr int32_t kMaxRouteTime = 32766;

// A departure or an arrival as the route request fills it.
struct RouteEndpoint {
  int16_t mode = -1;  // -1 one station; 0 typed station list; 10 + r contact in row r
  std::array<StationId, kEndpointCandidates> stations;  // ends at the first kNoStation
  std::array<uint8_t, kEndpointCandidates> extraTimes; // access time of each candidate
  RouteEndpoint() { Clear(); }
  // Mode -1, every candidate -1, every extra time 0.
  void Clear();
};
extern RouteEndpoint departureEndpoint;
extern RouteEndpoint arrivalEndpoint;

// The at most two best places where an endpoint meets one line.
struct EndpointSlots {
  std::array<uint8_t, 2> position{kEmptyPosition, kEmptyPosition};
  std::array<uint8_t, 2> extra{0, 0};
  bool empty() const { return position[0] == kEmptyPosition; }
  void Clear() { *this = EndpointSlots{}; }
  // Keeps the two smallest extra times; on equal ones the later place takes entry 1.
  void Place(uint8_t pos, uint8_t extraTime);
};
extern std::array<EndpointSlots, kMaxLines> BoardingSlots;
extern std::array<EndpointSlots, kMaxLines> AlightingSlots;

// The work table the caller provides for a search (one entry per station);
// the endpoint preparation marks the departure's stations in it with their
// access times.
struct StationBest {
  uint8_t changes = kNoChanges;
  int16_t time = kNoTime;
};
// One entry per station while a search runs; the caller allocates it.
extern std::vector<StationBest> stationBestTable;
void AllocateStationBest();  // stationCount entries, all unreached
void ReleaseStationBest();
// Allocates the table for the lifetime of the object.
struct StationBestScope {
  StationBestScope() { AllocateStationBest(); }
  ~StationBestScope() { ReleaseStationBest(); }
  StationBestScope(const StationBestScope&) = delete;
  StationBestScope& operator=(const StationBestScope&) = delete;
};

struct Leg {
  LineId line{0};
  uint8_t boardIndex = 0;
  uint8_t alightIndex = 0;
  uint8_t walkBefore = 0;  // access time (first leg) or the connection's walk
  bool operator==(const Leg&) const = default;
};

struct Itinerary {
  std::array<Leg, kMaxLegs> legs{};
  int16_t time = kNoTime;
  uint8_t arrivalWalk = 0;
  uint8_t changes = kNoChanges;
  uint8_t lastLeg = 0;
  bool found() const { return time != kNoTime; }
};

enum class RouteCriterion { Fastest = 0, FewestChanges = 1 };
// Slot 0 the fastest itinerary, slot 1 the one with the fewest changes.
extern std::array<Itinerary, 2> itineraries;
inline Itinerary& ItineraryFor(RouteCriterion c) { return itineraries[int(c)]; }

// Describes slot 0 and then slot 1 after a successful search (route description).
extern std::function<void(int slot)> describeItinerary;

// Statistics of the last search.
struct SearchStatistics {
  long labels = 0;    // partial routes made (one per leg beginning, changes and layer)
  long expanded = 0;  // partial routes followed further
  size_t workBytes = 0;  // the memory of the search's tables and work lists
};
extern SearchStatistics searchStatistics;

// Time spent in the phases of the searches since the totals were last
// cleared, in milliseconds: the tables (network and query), the lower bounds
// and the search. Measured only while searchPhaseTiming is set (benchmarks).
struct SearchPhases {
  double tablesMs = 0, boundsMs = 0, searchMs = 0;
};
extern bool searchPhaseTiming;
extern SearchPhases searchPhases;

// How a search ended. `code` is 1 when it ran to its end (routes described,
// or none found while both ends are served) and 0 when the user must be
// told why not: then the message is the error box of `headline` with the
// text `format`, its "%s" filled by the text `argument` (all text ids).
// The search shows nothing itself; the route request shows the message.
struct RouteSearchStatus {
  int code = 1;
  TextId headline = 0, format = 0, argument = 0;
  bool ok() const { return code == 1; }
};

// A value >= 0 is a StationId and makes that endpoint a single station; a
// negative one keeps the endpoint as filled.
RouteSearchStatus FindRoutesBetween(int departure, int arrival);
RouteSearchStatus FindRoutes();

// Empty the slot tables, refresh the line states and place the endpoints on
// the lines that meet them. Bit 0: a departure candidate was placed; bit 1:
// an arrival candidate.
int PrepareLineEndpoints(bool servedOnly);
int PrepareStationLinks(bool servedOnly);

// Offers the current path's legs 0 .. lastLeg to both slots. A time beyond
// kMaxRouteTime is never kept.
void RecordCandidate(int changes, int lastLeg, int32_t time, int arrivalWalk);

// The route being offered to the slots (legs 0 .. its last leg).
extern std::array<Leg, kMaxLegs> currentPath;

// The connections of the loaded network that are station links (after the
// last line's connEnd), clamped to the connection table.
int FirstStationLink();

}  // namespace ruvex
