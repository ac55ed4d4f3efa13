// The route search: endpoint preparation, the two itinerary slots and the
// bounded depth-first search, with per-query lower bounds that let it skip
// branches whose outcome cannot matter (the argument is written out above
// the search proper).
#include "route/route_search.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <tuple>
#include <unordered_map>

#include "platform/worker_pool.h"
#include "network/service.h"
#include "texts/texts.h"

namespace ruvex {

RouteEndpoint departureEndpoint;
RouteEndpoint arrivalEndpoint;
std::array<EndpointSlots, kMaxLines> BoardingSlots;
std::array<EndpointSlots, kMaxLines> AlightingSlots;
std::vector<StationBest> stationBestTable;
std::array<Itinerary, 2> itineraries;
std::function<void(int slot)> describeItinerary;
SearchStatistics searchStatistics;
SearchTuning searchTuning;
std::array<Leg, kMaxLegs> currentPath;

void RouteEndpoint::Clear() {
  mode = -1;
  stations.fill(-1);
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

int LineTotal() { return std::min({net.lineCount, int(net.lines.size()), kMaxLines}); }
int ConnectionTotal() { return std::min(net.connectionCount, int(net.connections.size())); }

bool IsStationNumber(int s) { return s >= 0 && s < net.stationCount && s < int(stationBestTable.size()); }

void SetStationBest(int s, int changes, int time) {
  if (IsStationNumber(s)) stationBestTable[s] = StationBest{uint8_t(changes), int16_t(time)};
}

// A connection the search may follow: its target line and positions exist.
// fromLineCount is the station count of the owning line, or -1 for a link.
bool ConnectionUsable(const Connection& c, int fromLineCount) {
  if (c.toLine.value >= LineTotal()) return false;
  if (c.toIndex >= net.lines[c.toLine.value].stationCount) return false;
  return fromLineCount < 0 || c.fromIndex < fromLineCount;
}

// The endpoint's candidates: valid stations up to the first negative entry.
template <class F>
void ForEachCandidate(const RouteEndpoint& endpoint, F f) {
  for (int k = 0; k < kEndpointCandidates; ++k) {
    const int s = endpoint.stations[k];
    if (s < 0) break;
    if (s < net.stationCount) f(s, endpoint.extraTimes[k]);
  }
}

bool IsServed(int line) { return net.lineStates[line] >= 2; }

}  // namespace

int FirstStationLink() {
  const int lines = LineTotal();
  if (lines == 0) return 0;
  return std::clamp<int>(net.lines[lines - 1].connEnd, 0, ConnectionTotal());
}

int PrepareLineEndpoints(bool servedOnly) {
  EnsureLineStates();
  int flags = 0;
  for (int k = 0; k < LineTotal(); ++k) {
    BoardingSlots[k].Clear();
    AlightingSlots[k].Clear();
    RefreshLineState(LineId(uint8_t(k)));
    const Line& line = net.lines[k];
    if (line.stationCount < 2 || (servedOnly && !IsServed(k))) continue;
    for (int j = 0; j < line.stationCount; ++j) {
      const int station = line.stations[j];
      ForEachCandidate(departureEndpoint, [&](int s, uint8_t extra) {
        if (s != station) return;
        BoardingSlots[k].Place(uint8_t(j), extra);
        SetStationBest(s, 0, extra);
        flags |= 1;
      });
      ForEachCandidate(arrivalEndpoint, [&](int s, uint8_t extra) {
        if (s != station) return;
        AlightingSlots[k].Place(uint8_t(j), extra);
        flags |= 2;
      });
    }
  }
  return flags;
}

int PrepareStationLinks(bool servedOnly) {
  EnsureLineStates();
  int flags = 0;
  const int departure = departureEndpoint.mode == -1 ? departureEndpoint.stations[0] : -1;
  const int arrival = arrivalEndpoint.mode == -1 ? arrivalEndpoint.stations[0] : -1;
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
void JournalSlot(int slot);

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
}  // namespace

void RecordCandidate(int changes, int lastLeg, int32_t time, int arrivalWalk) {
  // A sum past the largest slot time is no route at all: it can neither
  // wrap into a small number nor pose as "none".
  if (time > kMaxRouteTime) return;
  auto take = [&](Itinerary& slot) {
    JournalSlot(int(&slot - itineraries.data()));
    std::copy_n(currentPath.begin(), lastLeg + 1, slot.legs.begin());
    slot.time = int16_t(time);
    slot.arrivalWalk = uint8_t(arrivalWalk);
    slot.changes = uint8_t(changes);
    slot.lastLeg = uint8_t(lastLeg);
  };
  if (BeatsFewest(time, changes)) take(itineraries[int(RouteCriterion::FewestChanges)]);
  if (BeatsFastest(time, changes)) take(itineraries[int(RouteCriterion::Fastest)]);
}

// ---------------------------------------------------------------------------
// The search proper.
//
// The lines get compact tables: per line its riding and waiting times and
// its usable connections in their order (kept from query to query while the
// lines and connections stay the same), and per query the lines in service
// and the connections usable for an arrival (the target line has an
// alighting place). An extension needs its target line in service.
//
// Bounds, computed once per query by shortest-path passes:
// - Over the position graph (line positions; riding, a one-way line only
//   upwards; each connection exactly as the search follows it, costing its
//   walk plus the new line's wait on foot, or the excess of waits on the same
//   vehicle): the least time and changes still to come before the arrival,
//   and the least time within at most k more changes (a layer per k, made
//   when the search first asks for it). Every route the search can still
//   find from a position is a path of this graph, so a branch whose bounds
//   cannot replace a slot never will: it is doomed. Slots only get better
//   (Fastest by (time, changes), FewestChanges by (changes, time)).
// - Over the relaxed station graph (the position graph, but a change on foot
//   passes through a node of its station: from a position where one leaves,
//   onto the station for free; from a station any change on foot that
//   leaves it, whatever line it belongs to): the least time still to come
//   (timeBound) and already spent since the departure (spentTime), at
//   positions and at stations. They bound where a branch can be when it
//   changes on foot at a station, whichever line it comes on.
// On a large network the passes (and the first two layers) run side by side.
// A branch whose plain bounds fail both slot tests has only doomed children
// (the bounds hold along every edge); at the change limit such a branch's
// changes on foot only lower their stations' records.
//
// Arrivals (step 1 of the extension) only record candidates, so they are
// left out in a doomed branch.
//
// Deferred branches. A doomed branch records no candidate, but it writes
// station records, and a record does not only prune: a lower time with more
// changes drops an older record of fewer changes and lets later branches
// through that the older one would have stopped. So a doomed branch is not
// simply skipped; it is deferred, and the search goes on as if it had run,
// checking that this makes no difference. Everything a deferred branch S
// (start time t at node n, with c changes) would do at a station y happens
// at a time of at least
//   L_S(y) = t + dist(n, y) >= max(spentTime(y) + t - spentTime(n),
//                                  t + timeBound(n) - timeBound(y))
// (triangle inequalities through the departure and through the arrival),
// with at least c changes. As long as every branch that runs behaves as in
// the full search, the full search's records differ from the ones seen here
// only by the visits of deferred branches, and a record is the first visit
// at the least time. So if the record here, or the visit, is earlier than
// every L_S(y), both searches treat the visit alike (the same record, or
// both lowered to the visit). Otherwise the outcome may differ: a child
// pruned here may be let through there by a deferred visit at or before the
// record's time, and a child let through here may be pruned there by a
// deferred visit before this one with no more changes. When that child is
// doomed too it is simply deferred (a branch the full search would prune
// only widens what the deferred branches are taken to reach). When it must
// run, the bounds are first confirmed: L_S(y) <= t + dist(n, y), so a
// shortest-path pass backwards from y over the station graph (only as far
// as a branch that passes the bounds could come from, given its start time
// and its delay and time bound) tells which deferred branches really could
// have visited y in time; when none could, the child's fate is certain.
// Otherwise the search rolls back to the earliest deferred branch that could
// matter (records and slots through an undo journal, loops restarted at the
// iteration where that branch's path left the running one), marks every
// deferred branch that could matter to be run, by the iterations of its
// path, and replays from there. A branch run for real defers its own doomed
// branches, bounded at least as tightly as itself. Marks only accumulate, so
// the replays come to an end, and the result is that of the search that
// runs every branch.
//
// Which doomed branches run anyway is free: a doomed branch that could
// still beat the Fastest slot by the station bounds would often cause a
// replay when deferred, so it runs. Stations from which the arrival cannot be
// reached at all are not checked: nothing that passes through them reaches a
// station from which it can, and no branch through them records a
// candidate. A doomed branch whose changes already pass the change limit
// meets no record at all (changes on foot are refused before the record is
// read) and is dropped.
// ---------------------------------------------------------------------------

namespace {

constexpr int32_t kInfinity = 1 << 28;

struct FastConnection {
  uint8_t toLine, fromIndex, toIndex, walk;
  int16_t fromStation, toStation;
};

// An extension connection as the search loop reads it, with what the
// branch behind it needs precomputed: its start node and the wait it adds.
struct Extension {
  int32_t node;
  int16_t fromStation, toStation;  // as stored
  uint8_t fromIndex, toIndex, toLine, walk;
  uint8_t addedWait;     // the target's wait on foot, its excess over this line's otherwise
  uint8_t flags;         // kOnFoot, kHasRecord
  // The station-graph bounds at `node` for the query (in the per-query
  // copy only): read for every child, and far cheaper here than at random.
  int32_t boundTime, spentTime;
};
constexpr uint8_t kOnFoot = 1, kHasRecord = 2;

// What the search loop reads of every extension before it knows whether it
// needs the rest: a quarter of the memory to stream through.
struct ExtensionKey {
  int16_t fromStation;
  uint8_t fromIndex, flags;
};

struct LineInfo {
  int32_t node = 0;  // bound index of position 0
  uint8_t ride = 0, wait = 0, count = 0;
  bool oneWay = false;
  const int16_t* stations = nullptr;
  uint32_t extBegin = 0, extEnd = 0, arrBegin = 0, arrEnd = 0;
  uint32_t openBegin = 0, openEnd = 0;  // its extensions to lines in service, in `open`
};

// An edge of the relaxed graph in adjacency lists: the node at its other end
// and its costs.
struct Edge {
  int32_t node;
  uint16_t time;
  uint8_t change;
};

// Adjacency lists both ways: the edges ending at node v (in) and leaving it
// (out) start at inStart[v] and outStart[v]. Riding edges are implicit.
struct Graph {
  std::vector<int32_t> inStart, outStart;
  std::vector<Edge> in, out;
};

// Fills `g` over `nodes` nodes from forEachEdge(f), which calls
// f(from, to, time, change) once per edge. Of the edges between the same
// two nodes with the same change only the quickest is kept: at a station
// where many lines meet, every line's changes on foot lead through the
// station node to the same places, so most are repeats.
template <class ForEachEdge>
void BuildGraph(Graph& g, int nodes, ForEachEdge forEachEdge) {
  struct Full {
    int32_t from, to;
    uint8_t change;
    uint16_t time;
    auto key() const { return std::tuple(from, to, change, time); }
  };
  std::vector<Full> all;
  forEachEdge([&](int32_t from, int32_t to, uint16_t time, uint8_t change) {
    all.push_back(Full{from, to, change, time});
  });
  std::sort(all.begin(), all.end(), [](const Full& a, const Full& b) { return a.key() < b.key(); });
  all.erase(std::unique(all.begin(), all.end(),
                        [](const Full& a, const Full& b) {
                          return a.from == b.from && a.to == b.to && a.change == b.change;
                        }),
            all.end());
  g.inStart.assign(size_t(nodes) + 1, 0);
  g.outStart.assign(size_t(nodes) + 1, 0);
  for (const Full& e : all) {
    ++g.inStart[size_t(e.to)];
    ++g.outStart[size_t(e.from)];
  }
  for (size_t v = 0; v < size_t(nodes); ++v) {
    g.inStart[v + 1] += g.inStart[v];
    g.outStart[v + 1] += g.outStart[v];
  }
  g.in.resize(all.size());
  g.out.resize(all.size());
  for (auto e = all.rbegin(); e != all.rend(); ++e) {
    g.in[size_t(--g.inStart[size_t(e->to)])] = Edge{e->from, e->time, e->change};
    g.out[size_t(--g.outStart[size_t(e->from)])] = Edge{e->to, e->time, e->change};
  }
}

// What one shortest-path pass works in: its starts, (distance, node) pairs
// sorted by distance, and its buckets.
struct PassScratch {
  std::vector<std::pair<int32_t, int32_t>> starts;
  std::vector<std::vector<int32_t>> buckets;
};
// The passes made at the start of a query, each in a scratch of its own.
enum Pass { kBoundPass, kSpentPass, kLivePass, kChangesPass, kLayerPass, kPasses };

// The wait a connection from line `from` onto line `to` adds: the new line's
// wait on foot, the excess of its wait over this line's on the same vehicle.
int AddedWait(const LineInfo& from, const LineInfo& to, int walk) {
  return walk > 0 ? to.wait : std::max(0, to.wait - from.wait);
}

struct SearchTables {
  std::array<LineInfo, kMaxLines> lines;
  std::vector<FastConnection> ext, arr;
  std::vector<Extension> hot;  // ext as the search loop reads it
  std::vector<Extension> open;  // hot without the lines out of service, per query
  std::vector<ExtensionKey> openKeys;  // the key of each of them
  // Nodes of the relaxed graph: one per line position (line nodes, numbered
  // from each line's `node`), then one per station.
  int lineNodes = 0, nodes = 0;
  std::vector<uint8_t> nodeLine;  // the line of each line node
  // Lines and nodes in service for the query: the tables above hold every
  // line and connection, the search and the bounds skip the others.
  std::array<uint8_t, kMaxLines> lineOpen{};
  std::vector<uint8_t> nodeOpen;
  Graph relaxed;  // the station graph: line nodes, then one node per station
  // Lower bounds still to come (towards the arrival) and already spent (from
  // the departure) at every node.
  std::vector<int32_t> boundTime, spentTime;
  // Time bounds towards the arrival with at most k more changes, layer k at
  // [k * nodes, (k + 1) * nodes), computed for k < layers; from maxLayers
  // changes on the plain boundTime.
  std::vector<int32_t> layered;
  int layers = 0, maxLayers = 0;
  // The position graph (the line nodes) and its bounds towards the arrival.
  Graph positions;
  std::vector<int32_t> liveTime, liveChanges;
  std::vector<int32_t> probe;  // distances to one station, for ConfirmReach
  std::vector<uint32_t> candidates;  // the deferred branches it checks
  std::vector<int32_t> probed;       // the nodes whose probe distance is set
  // Per shortest-path pass that may run at the same time as others.
  std::array<PassScratch, kPasses> scratch;
  int changeLimit = 0;
};
SearchTables tables;

void BuildLineTables() {
  SearchTables& t = tables;
  t.ext.clear();
  int node = 0;
  for (int k = 0; k < LineTotal(); ++k) {
    const Line& line = net.lines[k];
    LineInfo& info = t.lines[k];
    info.node = node;
    node += line.stationCount;
    info.ride = line.rideTime;
    info.wait = line.waitTime;
    info.count = line.stationCount;
    info.oneWay = IsOneWay(line.kind);
    info.stations = line.stations.data();
    info.extBegin = info.extEnd = uint32_t(t.ext.size());
    const int first = std::clamp<int>(line.connFirst, 0, ConnectionTotal());
    const int end = std::clamp<int>(line.connEnd, first, ConnectionTotal());
    for (int i = first; i < end; ++i) {
      const Connection& c = net.connections[i];
      if (!ConnectionUsable(c, line.stationCount)) continue;
      const FastConnection f{c.toLine.value, c.fromIndex, c.toIndex, c.walkTime, c.fromStation.value,
                             c.toStation.value};
      t.ext.push_back(f);
    }
    info.extEnd = uint32_t(t.ext.size());
  }
  t.lineNodes = node;
  t.nodes = node + std::max(net.stationCount, 0);
  t.nodeLine.resize(size_t(node));
  for (int k = 0; k < LineTotal(); ++k)
    std::fill_n(t.nodeLine.begin() + t.lines[k].node, t.lines[k].count, uint8_t(k));
}

// Which lines (and their positions) are in service for this query, and per
// line the connections usable for an arrival: those whose target line has an
// alighting place (only lines in service have one).
void BuildArrivals() {
  SearchTables& t = tables;
  t.nodeOpen.assign(size_t(t.nodes), 1);
  for (int k = 0; k < LineTotal(); ++k) {
    t.lineOpen[size_t(k)] = IsServed(k);
    std::fill_n(t.nodeOpen.begin() + t.lines[k].node, t.lines[k].count, t.lineOpen[size_t(k)]);
  }
  t.arr.clear();
  for (int k = 0; k < LineTotal(); ++k) {
    LineInfo& info = t.lines[k];
    info.stations = net.lines[k].stations.data();
    info.arrBegin = uint32_t(t.arr.size());
    for (uint32_t i = info.extBegin; i < info.extEnd; ++i)
      if (!AlightingSlots[t.ext[i].toLine].empty()) t.arr.push_back(t.ext[i]);
    info.arrEnd = uint32_t(t.arr.size());
  }
}

// The extensions to lines in service, with their keys and the query's
// station-graph bounds (after ComputeBounds).
void BuildOpenExtensions() {
  SearchTables& t = tables;
  t.open.clear();
  t.openKeys.clear();
  for (int k = 0; k < LineTotal(); ++k) {
    LineInfo& info = t.lines[k];
    info.openBegin = uint32_t(t.open.size());
    for (uint32_t i = info.extBegin; i < info.extEnd; ++i) {
      if (!t.lineOpen[t.hot[i].toLine]) continue;
      Extension e = t.hot[i];
      e.boundTime = t.boundTime[size_t(e.node)];
      e.spentTime = t.spentTime[size_t(e.node)];
      t.open.push_back(e);
      t.openKeys.push_back(ExtensionKey{e.fromStation, e.fromIndex, e.flags});
    }
    info.openEnd = uint32_t(t.open.size());
  }
}

// What the query-independent tables were built from: the lines' shapes and
// states and every connection. The tables are built again only when that
// changes.
// Compared as bytes: a connection has no padding.
static_assert(sizeof(Connection) == 8);
struct StructureKey {
  int lines = -1, stations = -1, recordTable = -1;
  std::vector<int32_t> lineFields;
  std::vector<Connection> connections;
  std::vector<int32_t> scratch;  // the line fields of the present network
};
StructureKey structureKey;

// The fields of every line that the tables depend on.
void LineFields(std::vector<int32_t>& fields) {
  fields.clear();
  for (int k = 0; k < LineTotal(); ++k) {
    const Line& line = net.lines[k];
    fields.insert(fields.end(), {line.stationCount, line.rideTime, line.waitTime, int32_t(IsOneWay(line.kind)),
                                 line.connFirst, line.connEnd});
  }
}

bool StructureUnchanged() {
  StructureKey& key = structureKey;
  if (key.lines != LineTotal() || key.stations != net.stationCount ||
      key.recordTable != int(stationBestTable.size()) || size_t(ConnectionTotal()) != key.connections.size())
    return false;
  LineFields(key.scratch);
  if (key.scratch != key.lineFields) return false;
  return key.connections.empty() ||
         std::memcmp(key.connections.data(), net.connections.data(), key.connections.size() * sizeof(Connection)) == 0;
}

void RememberStructure() {
  StructureKey& key = structureKey;
  key.lines = LineTotal();
  key.stations = net.stationCount;
  key.recordTable = int(stationBestTable.size());
  LineFields(key.lineFields);
  key.connections.assign(net.connections.begin(), net.connections.begin() + ConnectionTotal());
}

// Every change on foot j of a line L at a station gives the edges
//   (L, fromIndex) -> station fromStation, free, and
//   station fromStation -> (toLine, toIndex), walk + wait, one change;
// any other connection (the same vehicle running on, or no valid station)
// joins the two positions directly at its true cost.
void BuildRelaxedGraph() {
  SearchTables& t = tables;
  const int stations = std::max(net.stationCount, 0);
  BuildGraph(t.relaxed, t.nodes, [&](auto f) {
    for (int k = 0; k < LineTotal(); ++k) {
      const LineInfo& from = t.lines[k];
      for (uint32_t i = from.extBegin; i < from.extEnd; ++i) {
        const FastConnection& c = t.ext[i];
        const LineInfo& to = t.lines[c.toLine];
        const int32_t position = from.node + c.fromIndex, target = to.node + c.toIndex;
        const uint16_t cost = uint16_t(c.walk + AddedWait(from, to, c.walk));
        const uint8_t change = c.walk > 0 ? 1 : 0;
        if (c.walk > 0 && c.fromStation >= 0 && c.fromStation < stations) {
          const int32_t station = t.lineNodes + c.fromStation;
          f(position, station, uint16_t(0), uint8_t(0));
          f(station, target, cost, change);
        } else {
          f(position, target, cost, change);
        }
      }
    }
  });
}

// Shortest paths over graph `g` from the starts of scratch `s`, forwards or
// backwards, by time or by changes, without changes on foot unless kOnFoot,
// into dist (t.nodes entries for the station graph, t.lineNodes for the
// position graph). Dial's buckets: every edge costs at most 510; the starts
// join when the search reaches their distance. The pass stops past distance
// `stop`; a node v is not entered at a distance past beyondLimit - beyond[v]
// (with `beyond`) or past behindLimit + behind[v] (with `behind`). With
// `touched` (a short pass), dist must come in all kInfinity, and the nodes
// the pass sets are added to it.
template <bool kForward, bool kByTime, bool kOnFoot>
void ShortestPaths(PassScratch& s, const Graph& g, int nodes, int32_t* dist, int32_t stop = kInfinity,
                   const int32_t* beyond = nullptr, int32_t beyondLimit = kInfinity,
                   std::vector<int32_t>* touched = nullptr, const int32_t* behind = nullptr,
                   int32_t behindLimit = kInfinity) {
  const SearchTables& t = tables;
  constexpr int kRing = 1024;
  constexpr int32_t kClosed = -1;  // a line out of service: below every distance, never entered
  if (s.buckets.size() != kRing) s.buckets.assign(kRing, {});
  const uint8_t* open = t.nodeOpen.data();
  if (!touched)
    for (int v = 0; v < nodes; ++v) dist[v] = open[v] ? kInfinity : kClosed;
  long pending = 0;
  // The buckets holding entries: distances can run far beyond the ring (long
  // rides), so the pass jumps from one filled bucket to the next.
  std::array<uint64_t, kRing / 64> filled{};
  auto push = [&](int32_t v, int32_t d) {
    if (d >= dist[size_t(v)]) return;
    if (beyond && d + beyond[size_t(v)] > beyondLimit) return;
    if (behind && d - behind[size_t(v)] > behindLimit) return;
    if (touched) {
      if (!open[size_t(v)]) return;
      if (dist[size_t(v)] == kInfinity) touched->push_back(v);
    }
    dist[size_t(v)] = d;
    const size_t b = size_t(d & (kRing - 1));
    s.buckets[b].push_back(v);
    filled[b >> 6] |= uint64_t(1) << (b & 63);
    ++pending;
  };
  // The distance of the first filled bucket after `cur`; every entry lies
  // within kRing of it.
  auto nextFilled = [&](int32_t cur) {
    const int32_t from = cur + 1;
    const size_t b = size_t(from & (kRing - 1));
    size_t word = b >> 6;
    uint64_t bits = filled[word] & (~uint64_t(0) << (b & 63));
    int32_t base = from - int32_t(b & 63);  // the distance of bit 0 of `word`
    for (size_t k = 0; k <= kRing / 64; ++k) {
      if (bits) return base + std::countr_zero(bits);
      base += 64;
      word = (word + 1) % (kRing / 64);
      bits = filled[word];
    }
    return kInfinity;
  };
  const std::vector<int32_t>& start = kForward ? g.outStart : g.inStart;
  const std::vector<Edge>& edges = kForward ? g.out : g.in;
  size_t next = 0;
  const size_t count = s.starts.size();
  for (int32_t cur = count > 0 ? s.starts[0].first : 0; pending > 0 || next < count;) {
    if (cur > stop) {
      // Nodes not reached by then keep their tentative distances, all above it.
      for (std::vector<int32_t>& b : s.buckets) b.clear();
      break;
    }
    for (; next < count && s.starts[next].first == cur; ++next) push(s.starts[next].second, cur);
    std::vector<int32_t>& bucket = s.buckets[size_t(cur & (kRing - 1))];
    for (size_t i = 0; i < bucket.size(); ++i) {  // free edges add to this bucket
      const int32_t v = bucket[i];
      --pending;
      if (dist[size_t(v)] != cur) continue;
      if (v < t.lineNodes) {
        // Riding: a one-way line only towards higher positions.
        const LineInfo& line = t.lines[t.nodeLine[size_t(v)]];
        const int32_t ride = kByTime ? line.ride : 0;
        const bool up = kForward || !line.oneWay, down = !kForward || !line.oneWay;
        if (down && v > line.node) push(v - 1, cur + ride);
        if (up && v + 1 < line.node + line.count) push(v + 1, cur + ride);
      }
      for (int32_t e = start[size_t(v)]; e < start[size_t(v) + 1]; ++e) {
        const Edge& edge = edges[size_t(e)];
        if (kOnFoot || edge.change == 0) push(edge.node, cur + (kByTime ? edge.time : edge.change));
      }
    }
    bucket.clear();
    const size_t b = size_t(cur & (kRing - 1));
    filled[b >> 6] &= ~(uint64_t(1) << (b & 63));
    int32_t after = pending > 0 ? nextFilled(cur) : kInfinity;
    if (next < count) after = std::min(after, s.starts[next].first);
    cur = after;
  }
  if (!touched)
    for (int v = 0; v < nodes; ++v) dist[v] = dist[v] == kClosed ? kInfinity : dist[v];
}

// The alighting places as starts, at their access times (byTime) or 0.
void ArrivalStarts(PassScratch& s, bool byTime) {
  const SearchTables& t = tables;
  s.starts.clear();
  for (int l = 0; l < LineTotal(); ++l) {
    const EndpointSlots& slots = AlightingSlots[l];
    for (int e = 0; e < 2 && slots.position[e] != kEmptyPosition; ++e)
      s.starts.emplace_back(byTime ? slots.extra[e] : 0, t.lines[l].node + slots.position[e]);
  }
  std::sort(s.starts.begin(), s.starts.end());
}

void ComputeBoundTime() {
  SearchTables& t = tables;
  PassScratch& s = t.scratch[kBoundPass];
  ArrivalStarts(s, true);
  ShortestPaths<false, true, true>(s, t.relaxed, t.nodes, t.boundTime.data());
}

void ComputeSpentTime() {
  SearchTables& t = tables;
  PassScratch& s = t.scratch[kSpentPass];
  s.starts.clear();
  for (int k = 0; k < LineTotal(); ++k) {
    const EndpointSlots& slots = BoardingSlots[k];
    for (int e = 0; e < 2 && slots.position[e] != kEmptyPosition; ++e)
      s.starts.emplace_back(slots.extra[e] + t.lines[k].wait, t.lines[k].node + slots.position[e]);
  }
  std::sort(s.starts.begin(), s.starts.end());
  ShortestPaths<true, true, true>(s, t.relaxed, t.nodes, t.spentTime.data());
}

// Bounds for deciding whether a branch may still replace a slot, over the
// position graph: the line positions only, riding along a line and following
// exactly the connections of each position, at their true cost (walk plus
// the new line's wait on foot, the excess of waits on the same vehicle).
// Every route of the search from a position is a path of this graph.
void BuildPositionGraph() {
  SearchTables& t = tables;
  BuildGraph(t.positions, t.lineNodes, [&](auto f) {
    for (int k = 0; k < LineTotal(); ++k) {
      const LineInfo& from = t.lines[k];
      for (uint32_t i = from.extBegin; i < from.extEnd; ++i) {
        const FastConnection& c = t.ext[i];
        const LineInfo& to = t.lines[c.toLine];
        const uint16_t cost = uint16_t(c.walk + AddedWait(from, to, c.walk));
        f(from.node + c.fromIndex, to.node + c.toIndex, cost, uint8_t(c.walk > 0 ? 1 : 0));
      }
    }
  });
}

void ComputeLiveTime() {
  SearchTables& t = tables;
  PassScratch& s = t.scratch[kLivePass];
  ArrivalStarts(s, true);
  ShortestPaths<false, true, true>(s, t.positions, t.lineNodes, t.liveTime.data());
}

void ComputeLiveChanges() {
  SearchTables& t = tables;
  PassScratch& s = t.scratch[kChangesPass];
  ArrivalStarts(s, false);
  ShortestPaths<false, false, true>(s, t.positions, t.lineNodes, t.liveChanges.data());
}

// Layer k of the time bounds within a number of changes: no change on foot,
// starting from the arrival and from every change on foot into layer k - 1.
void ComputeLayer(int k) {
  SearchTables& t = tables;
  PassScratch& s = t.scratch[kLayerPass];
  const size_t nodes = size_t(t.lineNodes);
  int32_t* dist = t.layered.data() + size_t(k) * nodes;
  ArrivalStarts(s, true);
  if (k > 0) {
    const int32_t* below = dist - nodes;
    for (int32_t u = 0; u < t.lineNodes; ++u) {
      int32_t least = kInfinity;
      for (int32_t e = t.positions.outStart[size_t(u)]; e < t.positions.outStart[size_t(u) + 1]; ++e) {
        const Edge& edge = t.positions.out[size_t(e)];
        if (edge.change == 1) least = std::min(least, below[edge.node] + edge.time);
      }
      if (least < kInfinity) s.starts.emplace_back(least, u);
    }
    std::sort(s.starts.begin(), s.starts.end());
  }
  ShortestPaths<false, true, false>(s, t.positions, t.lineNodes, dist);
}

// No layer computed yet; up to the most changes a route can still make.
void ResetLayers() {
  SearchTables& t = tables;
  constexpr int kMaxLayers = 10;
  t.maxLayers = std::clamp(t.changeLimit + 3, 1, kMaxLayers);
  t.layers = 0;
  t.layered.resize(size_t(t.maxLayers) * size_t(t.lineNodes));
}

// Layers computed beside the other passes: together about as long as one.
constexpr int kEarlyLayers = 2;

// The bounds of a query: four independent shortest-path passes and the first
// layers, side by side on a large network when the machine has the cores
// (each pass writes its own table; the results are the same either way).
void ComputeBounds() {
  SearchTables& t = tables;
  t.boundTime.resize(size_t(t.nodes));
  t.spentTime.resize(size_t(t.nodes));
  t.liveTime.resize(size_t(t.lineNodes));
  t.liveChanges.resize(size_t(t.lineNodes));
  ResetLayers();
  constexpr int kParallelNodes = 8192;  // below this, starting threads costs more than it saves
  static const unsigned cores = std::thread::hardware_concurrency();
  // The last job makes the early layers.
  static const std::vector<std::function<void()>> passes = {
      ComputeLiveChanges, ComputeBoundTime, ComputeSpentTime, ComputeLiveTime, [] {
        for (int k = 0; k < std::min(kEarlyLayers, tables.maxLayers); ++k) ComputeLayer(k);
      }};
  if (t.nodes < kParallelNodes || cores < 2) {
    for (size_t k = 0; k + 1 < passes.size(); ++k) passes[k]();
    return;  // layers when the search first asks for them
  }
  RunSideBySide(passes);
  t.layers = std::min(kEarlyLayers, t.maxLayers);
}

// The time bound at line node `node` with at most k more changes.
int32_t LayerBound(int k, int32_t node) {
  SearchTables& t = tables;
  if (k >= t.maxLayers) return t.liveTime[size_t(node)];
  while (t.layers <= k) ComputeLayer(t.layers++);
  return t.layered[size_t(k) * size_t(t.lineNodes) + size_t(node)];
}

void BuildExtensions() {
  SearchTables& t = tables;
  t.hot.resize(t.ext.size());
  for (int k = 0; k < LineTotal(); ++k) {
    const LineInfo& from = t.lines[k];
    for (uint32_t i = from.extBegin; i < from.extEnd; ++i) {
      const FastConnection& c = t.ext[i];
      const LineInfo& to = t.lines[c.toLine];
      Extension& e = t.hot[i];
      e.node = to.node + c.toIndex;
      e.fromStation = c.fromStation;
      e.toStation = c.toStation;
      e.fromIndex = c.fromIndex;
      e.toIndex = c.toIndex;
      e.toLine = c.toLine;
      e.walk = c.walk;
      e.addedWait = uint8_t(AddedWait(from, to, c.walk));
      e.flags = uint8_t((c.walk > 0 ? kOnFoot : 0) | (IsStationNumber(c.fromStation) ? kHasRecord : 0));
    }
  }
}

// ---------------------------------------------------------------------------
// Deferred branches, the undo journal and replays.

constexpr int kLevels = 9;  // the loop over the boarding places, then depths 0 .. 7

// Where a loop of the search stood at the start of one of its iterations: the
// iteration, the journal's length and the number of deferred branches.
struct Snapshot {
  uint32_t iteration = 0, journal = 0, deferred = 0;
};

// A running or finished loop: level 0 is the loop over the boarding places,
// level d + 1 a call of ExtendRoute at depth d. `started` is the parent's
// iteration that called it.
struct Frame {
  int32_t parent, level;
  Snapshot started;
};

// Kept small (24 bytes): a long search defers hundreds of thousands of branches.
struct Deferred {
  int32_t delay, timeBound;       // t - spentTime(n), t + timeBound(n)
  int32_t frame;
  uint32_t iteration, journal;    // its iteration and the journal's length when it began
  uint16_t node;                  // n
  uint8_t changes;
  // The start time t, from the delay.
  int32_t Time() const { return delay + tables.spentTime[node]; }
};
static_assert(kMaxLines * 255 <= 65536, "line nodes fit a Deferred's node");
static_assert(sizeof(Deferred) == 24);

// A change to a staircase, for undoing it: a step added (erased = false) or
// erased, in staircase `front` (-1 the one of all branches).
struct FrontChange {
  int32_t front;
  bool erased;
  int32_t delay, timeBound;
  uint32_t deferred;  // the deferred branch whose step it is
};

// A staircase of (delay, time bound) pairs none of which dominates another:
// the time bounds fall as the delays rise.
struct Front {
  struct Step {
    int32_t delay, timeBound;
  };
  std::vector<Step> steps;  // by rising delay; a dozen at most in practice
  // The step added last, while it stands: branches deferred one after the
  // other are often dominated by it, which saves a search.
  bool lastValid = false;
  int32_t lastDelay = 0, lastTimeBound = 0;
  // The first step with a delay above `delay`.
  std::vector<Step>::const_iterator After(int32_t delay) const {
    return std::upper_bound(steps.begin(), steps.end(), delay,
                            [](int32_t d, const Step& step) { return d < step.delay; });
  }
  std::vector<Step>::iterator From(int32_t delay) {
    return std::lower_bound(steps.begin(), steps.end(), delay,
                            [](const Step& step, int32_t d) { return step.delay < d; });
  }
  // `id` names this staircase in the log, `deferred` the branch.
  void Add(int32_t delay, int32_t timeBound, int32_t id, uint32_t deferred, std::vector<FrontChange>& log) {
    if (lastValid && lastDelay <= delay && lastTimeBound <= timeBound) return;
    if (Holds(delay, timeBound)) return;
    // The steps it dominates follow one another from its delay on.
    const auto it = From(delay);
    auto end = it;
    for (; end != steps.end() && end->timeBound >= timeBound; ++end)
      log.push_back(FrontChange{id, true, end->delay, end->timeBound, deferred});
    if (end != it) {
      *it = Step{delay, timeBound};
      steps.erase(it + 1, end);
    } else {
      steps.insert(it, Step{delay, timeBound});
    }
    log.push_back(FrontChange{id, false, delay, timeBound, deferred});
    lastValid = true;
    lastDelay = delay;
    lastTimeBound = timeBound;
  }
  // Undoes a change logged by Add.
  void Undo(const FrontChange& c) {
    lastValid = false;
    const auto it = From(c.delay);
    if (c.erased)
      steps.insert(it, Step{c.delay, c.timeBound});
    else
      steps.erase(it);
  }
  // Some pair has delay <= delay and time bound <= timeBound.
  bool Holds(int32_t delay, int32_t timeBound) const {
    const auto it = After(delay);
    return it != steps.begin() && std::prev(it)->timeBound <= timeBound;
  }
};
constexpr int kChangeCells = 16;
constexpr size_t kBlock = 64;

// A record or slot as it was before the search changed it; station < 0 names
// slot -1 - station, whose old value is the last of oldSlots.
struct JournalEntry {
  int32_t station;
  StationBest old;
};

// Branches that replays force to run, known by the iterations that lead to
// them from the loop over the boarding places: a trie over those paths.
struct ForcedPaths {
  std::unordered_map<uint64_t, int32_t> child;  // (node, iteration) -> node
  std::vector<uint8_t> forced{0};               // per node
  void Clear() {
    child.clear();
    forced.assign(1, 0);
  }
  int32_t Find(int32_t node, uint32_t iteration) const {
    if (node < 0) return -1;
    auto it = child.find(uint64_t(uint32_t(node)) << 32 | iteration);
    return it == child.end() ? -1 : it->second;
  }
  int32_t Make(int32_t node, uint32_t iteration) {
    auto [it, made] = child.emplace(uint64_t(uint32_t(node)) << 32 | iteration, int32_t(forced.size()));
    if (made) forced.push_back(0);
    return it->second;
  }
};

struct Replay {
  std::vector<JournalEntry> journal;
  std::vector<Itinerary> oldSlots;
  std::vector<Frame> frames;
  std::array<int32_t, kLevels> frameAt{};     // the running loop at each level
  std::array<int32_t, kLevels> forcedNode{};  // its node in `paths`, or -1
  std::array<Snapshot, kLevels> current{};
  std::vector<Deferred> deferred;  // in the order of the search
  // Per block of kBlock deferred branches in a row the least delay, time
  // bound and changes: scans for the branches within a reach skip a block
  // that no branch of it can be in.
  std::vector<Deferred> blocks;
  Front front;
  // The same per changes of the branch (more in the last cell).
  std::vector<Front> byChanges = std::vector<Front>(kChangeCells);
  std::vector<FrontChange> frontLog;
  ForcedPaths paths;
  int unwindLevel = -1;  // a replay restarts the loop at this level
  uint32_t restartIteration = 0;
  bool active = false;
};
Replay replay;

void JournalSlot(int slot) {
  if (!replay.active) return;
  replay.journal.push_back(JournalEntry{-1 - slot, StationBest{}});
  replay.oldSlots.push_back(itineraries[size_t(slot)]);
}

// Adds deferred branch number k to the staircases.
void AddToFronts(uint32_t k) {
  Replay& rp = replay;
  const Deferred& d = rp.deferred[k];
  rp.front.Add(d.delay, d.timeBound, -1, k, rp.frontLog);
  const int cell = std::min<int>(d.changes, kChangeCells - 1);
  rp.byChanges[size_t(cell)].Add(d.delay, d.timeBound, cell, k, rp.frontLog);
}

// Undoes the staircases' changes back to the log length `length`.
// Undoes the staircases' steps of the deferred branches from number `count` on.
void UndoFronts(size_t count) {
  Replay& rp = replay;
  while (!rp.frontLog.empty() && rp.frontLog.back().deferred >= count) {
    const FrontChange& c = rp.frontLog.back();
    Front& front = c.front < 0 ? rp.front : rp.byChanges[size_t(c.front)];
    front.Undo(c);
    rp.frontLog.pop_back();
  }
}

void ClearFronts() {
  Replay& rp = replay;
  rp.front.steps.clear();
  rp.front.lastValid = false;
  for (Front& front : rp.byChanges) {
    front.steps.clear();
    front.lastValid = false;
  }
  rp.frontLog.clear();
}

// What a deferred branch must stay within to matter to a visit: a delay and a
// time bound no greater, and, when `changes` >= 0, no more changes.
// When `distance` is set it holds the least time from a node to the station
// of the visit over the station graph (exact at every node a branch that can
// be there in time passes through, larger elsewhere), and the branch must
// also reach the station by `by` along it.
struct Reach {
  int32_t delay, timeBound;
  int32_t changes = -1;
  int32_t by = 0;
  int32_t station = 0;
  const int32_t* distance = nullptr;
  bool Covers(const Deferred& d) const {
    if (d.delay > delay || d.timeBound > timeBound) return false;
    if (changes >= 0 && d.changes > changes) return false;
    return !distance || d.Time() + distance[size_t(d.node)] <= by;
  }
};

// Whether some deferred branch could have visited station s by time `by`
// (with at most `changes` changes there, when that is >= 0). The full search
// differs from this one only by the visits of the deferred branches, each at
// a time and with changes no less than its bounds at s.
// Calls f(k) for every deferred branch k within `reach`, in order, until f
// returns false.
template <class F>
void ForEachWithin(const Reach& reach, F f) {
  const Replay& rp = replay;
  for (size_t b = 0; b < rp.blocks.size(); ++b) {
    const Deferred& least = rp.blocks[b];
    if (least.delay > reach.delay || least.timeBound > reach.timeBound) continue;
    if (reach.changes >= 0 && least.changes > reach.changes) continue;
    const size_t end = std::min(rp.deferred.size(), (b + 1) * kBlock);
    for (size_t k = b * kBlock; k < end; ++k)
      if (reach.Covers(rp.deferred[k]) && !f(k)) return;
  }
}

// Lowers a block's least delay, time bound and changes to those of d.
void LowerBlock(Deferred& least, const Deferred& d) {
  least.delay = std::min(least.delay, d.delay);
  least.timeBound = std::min(least.timeBound, d.timeBound);
  least.changes = std::min(least.changes, d.changes);
}

// Keeps the first `count` deferred branches, and their blocks.
void KeepDeferred(size_t count) {
  Replay& rp = replay;
  rp.deferred.resize(count);
  rp.blocks.resize((count + kBlock - 1) / kBlock);
  if (count % kBlock == 0) return;
  Deferred& least = rp.blocks.back();
  least = rp.deferred[count / kBlock * kBlock];
  for (size_t k = count / kBlock * kBlock; k < count; ++k) LowerBlock(least, rp.deferred[k]);
}

bool MayHaveVisited(int s, int32_t by, int changes, Reach& reach) {
  const Replay& rp = replay;
  if (rp.front.steps.empty()) return false;
  const SearchTables& t = tables;
  const size_t v = size_t(t.lineNodes + s);
  if (t.boundTime[v] >= kInfinity) return false;
  reach = Reach{by - t.spentTime[v], by + t.boundTime[v]};
  reach.by = by;
  reach.station = s;
  if (!rp.front.Holds(reach.delay, reach.timeBound)) return false;
  if (changes < 0) return true;
  reach.changes = changes;
  for (int cell = 0; cell <= std::min(changes, kChangeCells - 1); ++cell)
    if (rp.byChanges[size_t(cell)].Holds(reach.delay, reach.timeBound)) return true;
  return false;
}

// Narrows `reach` to the deferred branches that can reach its station by its
// time along the station graph (a shortest-path pass from the station,
// backwards, up to that time); false when there is none.
bool ConfirmReach(Reach& reach) {
  SearchTables& t = tables;
  const Replay& rp = replay;
  // The branches within the bounds of the reach, and the least delay among them.
  t.candidates.clear();
  int32_t leastDelay = kInfinity, earliest = kInfinity, leastBound = kInfinity;
  ForEachWithin(reach, [&](size_t k) {
    t.candidates.push_back(uint32_t(k));
    leastDelay = std::min(leastDelay, rp.deferred[k].delay);
    earliest = std::min(earliest, rp.deferred[k].Time());
    leastBound = std::min(leastBound, rp.deferred[k].timeBound);
    return true;
  });
  if (t.candidates.empty()) return false;
  // Such a branch at node n starts there no earlier than spentTime(n) plus
  // that delay: nodes that cannot be passed by `by` that way are left out;
  // and none needs a distance past `by` less the earliest start.
  if (t.probe.size() != size_t(t.nodes)) {
    t.probe.assign(size_t(t.nodes), kInfinity);
    t.probed.clear();
  }
  for (const int32_t v : t.probed) t.probe[size_t(v)] = kInfinity;
  t.probed.clear();
  PassScratch& s = t.scratch[kBoundPass];
  s.starts.assign(1, {0, t.lineNodes + reach.station});
  ShortestPaths<false, true, true>(s, t.relaxed, t.nodes, t.probe.data(), reach.by - earliest, t.spentTime.data(),
                                   reach.by - leastDelay, &t.probed, t.boundTime.data(), reach.by - leastBound);
  reach.distance = t.probe.data();
  for (const uint32_t k : t.candidates)
    if (reach.Covers(rp.deferred[k])) return true;
  return false;
}

// Marks every deferred branch within `reach` to be run, rolls back to the
// earliest of them and arranges the replay: the loop at replay.unwindLevel
// restarts at replay.restartIteration.
void StartReplay(const Reach& reach, int level) {
  Replay& rp = replay;
  size_t first = rp.deferred.size();
  ForEachWithin(reach, [&](size_t k) {
    const Deferred& d = rp.deferred[k];
    if (first == rp.deferred.size()) first = k;
    // Its path: the iterations of the loops above it, then its own.
    std::array<uint32_t, kLevels> path;
    int depth = 0;
    path[size_t(depth++)] = d.iteration;
    for (int32_t f = d.frame; rp.frames[size_t(f)].parent >= 0; f = rp.frames[size_t(f)].parent)
      path[size_t(depth++)] = rp.frames[size_t(f)].started.iteration;
    int32_t node = 0;
    while (depth > 0) node = rp.paths.Make(node, path[size_t(--depth)]);
    rp.paths.forced[size_t(node)] = 1;
    return true;
  });
  const Deferred& d = rp.deferred[first];
  // Up from the branch's loop to the first one still running.
  int32_t f = d.frame;
  Snapshot at{d.iteration, d.journal, uint32_t(first)};
  while (rp.frames[size_t(f)].level > level || rp.frameAt[size_t(rp.frames[size_t(f)].level)] != f) {
    at = rp.frames[size_t(f)].started;
    f = rp.frames[size_t(f)].parent;
  }
  while (rp.journal.size() > at.journal) {
    const JournalEntry& e = rp.journal.back();
    if (e.station >= 0) {
      stationBestTable[size_t(e.station)] = e.old;
    } else {
      itineraries[size_t(-1 - e.station)] = rp.oldSlots.back();
      rp.oldSlots.pop_back();
    }
    rp.journal.pop_back();
  }
  UndoFronts(at.deferred);
  KeepDeferred(at.deferred);
  rp.unwindLevel = rp.frames[size_t(f)].level;
  rp.restartIteration = at.iteration;
  // The running loops learn their places among the new paths.
  for (int l = 1; l <= rp.unwindLevel; ++l)
    rp.forcedNode[size_t(l)] =
        rp.paths.Find(rp.forcedNode[size_t(l) - 1], rp.frames[size_t(rp.frameAt[size_t(l)])].started.iteration);
  ++searchStatistics.replays;
}

// Whether a replay forces the doomed branch of iteration `iteration` of the
// loop at `level` to run.
bool IsForced(int level, uint32_t iteration) {
  const Replay& rp = replay;
  const int32_t node = rp.paths.Find(rp.forcedNode[size_t(level)], iteration);
  return node >= 0 && rp.paths.forced[size_t(node)];
}

// Defers the doomed branch of the current iteration of the loop at `level`,
// starting at line node `node` at `time` with `changes`.
// boundHere and spentHere are the station-graph bounds at the node.
void Defer(int32_t time, int changes, int32_t node, int32_t boundHere, int32_t spentHere, int level) {
  Replay& rp = replay;
  const int32_t bound = time + boundHere;
  if (bound >= kInfinity) return;
  const int32_t delay = time - spentHere;
  const Snapshot& at = rp.current[size_t(level)];
  rp.deferred.push_back(Deferred{delay, bound, rp.frameAt[size_t(level)], at.iteration, at.journal, uint16_t(node),
                                 uint8_t(changes)});
  AddToFronts(uint32_t(rp.deferred.size() - 1));
  const Deferred& d = rp.deferred.back();
  if ((rp.deferred.size() - 1) % kBlock == 0)
    rp.blocks.push_back(d);
  else
    LowerBlock(rp.blocks.back(), d);
}

void EnterFrame(int level) {
  Replay& rp = replay;
  const Snapshot& at = rp.current[size_t(level)];
  rp.frames.push_back(Frame{rp.frameAt[size_t(level)], level + 1, at});
  rp.frameAt[size_t(level) + 1] = int32_t(rp.frames.size() - 1);
  rp.forcedNode[size_t(level) + 1] = rp.paths.Find(rp.forcedNode[size_t(level)], at.iteration);
}

// Where the current iteration of the loop at `level` began; `journal` is the
// journal's length then. Set before the iteration defers its branch or runs it.
void MarkIteration(int level, uint32_t iteration, uint32_t journal) {
  Replay& rp = replay;
  rp.current[size_t(level)] = Snapshot{iteration, journal, uint32_t(rp.deferred.size())};
}

// Whether a branch at line node `node` at `time` with `changes` could still
// replace a slot: Fastest by the plain bounds, FewestChanges by the time
// bound within the changes it may still make.
bool MayReplace(int32_t node, int32_t time, int changes) {
  const SearchTables& t = tables;
  const int32_t bound = time + t.liveTime[size_t(node)];
  if (bound > kMaxRouteTime) return false;
  const int least = changes + t.liveChanges[size_t(node)];
  // Past the change limit a branch can change only once more, on the final
  // arrival (changes on foot need the count within the limit): then the
  // bound within one change holds for Fastest too.
  const int most = t.changeLimit + 2 - changes;
  const int32_t fast = most >= 0 && most <= 1 ? time + LayerBound(most, node) : bound;
  if (BeatsFastest(fast, least)) return true;
  if (!BeatsFewest(bound, least)) return false;
  const Itinerary& fewest = itineraries[int(RouteCriterion::FewestChanges)];
  const int fewer = fewest.changes - 1 - changes;
  if (fewer >= 0 && time + LayerBound(fewer, node) <= kMaxRouteTime) return true;
  return time + LayerBound(fewer + 1, node) < fewest.time;
}

// Whether no branch that leaves line node `node` (reached at `time` with
// `changes`) by a connection can replace a slot. The position graph's bounds
// hold along its edges (a child's bounds are at least its parent's, plus the
// edge's cost), so a parent whose plain bounds fail both slot tests has only
// doomed children, whatever the slots become later: they only get better,
// and a replay that restarts this loop restores them to no worse than they
// were when it began.
bool ChildrenDoomed(int32_t node, int32_t time, int changes) {
  const SearchTables& t = tables;
  const int32_t bound = time + t.liveTime[size_t(node)];
  if (bound > kMaxRouteTime) return true;
  const int least = changes + t.liveChanges[size_t(node)];
  return !BeatsFastest(bound, least) && !BeatsFewest(bound, least);
}

// Whether a doomed branch is near enough to the Fastest slot by the station
// bounds that its records are likely to matter to the branches that can still
// replace a slot: such a branch runs rather than being deferred, which saves
// the replays it would cause. Either choice gives the same result.
// boundHere is the station-graph time bound at the branch's node.
bool RunsAnyway(int32_t boundHere, int32_t time, int changes) {
  if (!searchTuning.runNearFastest) return false;
  const int32_t bound = time + boundHere;
  return bound <= kMaxRouteTime && BeatsFastest(bound, changes);
}

// After a replay was arranged: false when a loop further out restarts (the
// loop at `level` returns); else sets `i` so that the loop at `level` goes on
// with the restart iteration.
bool ResumeHere(int level, uint32_t& i) {
  Replay& rp = replay;
  if (rp.unwindLevel < level) return false;
  i = rp.restartIteration - 1;
  rp.unwindLevel = -1;
  return true;
}

void ExtendRoute(int16_t boardStation, int changes, int depth, int32_t time) {
  ++searchStatistics.extendCalls;
  SearchTables& t = tables;
  Replay& rp = replay;
  Leg* path = currentPath.data();
  const int lineR = path[depth].line.value;
  const int board = path[depth].boardIndex;
  const LineInfo& r = t.lines[lineR];
  const int32_t here = r.node + board;

  // Arrivals through one more connection; left out when even the bounds of
  // this branch cannot replace a slot (they only record candidates).
  if (MayReplace(here, time, changes)) {
    for (uint32_t i = r.arrBegin; i < r.arrEnd; ++i) {
      const FastConnection& c = t.arr[i];
      if (c.fromStation == boardStation || (r.oneWay && board > c.fromIndex)) continue;
      const LineInfo& to = t.lines[c.toLine];
      const EndpointSlots& slots = AlightingSlots[c.toLine];
      const int32_t base = time + std::abs(c.fromIndex - board) * r.ride + c.walk + AddedWait(r, to, c.walk);
      const int after = changes + (c.walk > 0 ? 1 : 0);
      path[depth].alightIndex = c.fromIndex;
      path[depth + 1] = Leg{LineId(c.toLine), c.toIndex, 0, c.walk};
      for (int e = 0; e < 2 && slots.position[e] != kEmptyPosition; ++e) {
        const int m = slots.position[e];
        if (to.stations[m] == c.toStation || (to.oneWay && c.toIndex > m)) continue;
        path[depth + 1].alightIndex = uint8_t(m);
        RecordCandidate(after, depth + 1, base + std::abs(m - c.toIndex) * to.ride + slots.extra[e],
                        slots.extra[e]);
      }
    }
  }
  if (depth > 6) return;

  const int level = depth + 1;
  const Extension* hot = t.open.data();
  const ExtensionKey* keys = t.openKeys.data();
  const bool onFootAllowed = changes <= t.changeLimit;
  const bool childrenDoomed = ChildrenDoomed(here, time, changes);
  // At the change limit with only doomed children, a change on foot passes
  // the limit and is dropped: it only lowers its station's record.
  const bool recordsOnly = childrenDoomed && changes == t.changeLimit;
  for (uint32_t i = r.openBegin; i < r.openEnd; ++i) {
    const ExtensionKey key = keys[i];
    if (key.fromStation == boardStation || (r.oneWay && board > key.fromIndex)) continue;
    const bool onFoot = key.flags & kOnFoot;
    if (onFoot && !onFootAllowed) continue;
    const int32_t o = time + std::abs(key.fromIndex - board) * r.ride;
    if (recordsOnly && onFoot) {
      if (key.flags & kHasRecord) {
        StationBest& best = stationBestTable[size_t(key.fromStation)];
        if (o < best.time) {
          rp.journal.push_back(JournalEntry{key.fromStation, best});
          best = StationBest{uint8_t(changes), int16_t(o)};
        }
      }
      continue;
    }
    const Extension& c = hot[i];
    // Nothing above changes the journal.
    const uint32_t journalBefore = uint32_t(rp.journal.size());
    const int32_t arrive = o + c.addedWait + c.walk;
    const int next = changes + (onFoot ? 1 : 0);
    const Itinerary& fastest = itineraries[int(RouteCriterion::Fastest)];
    const Itinerary& fewest = itineraries[int(RouteCriterion::FewestChanges)];
    // The child branch is left out by the slots, live (it may replace a
    // slot) or doomed; a doomed one is dropped past the change limit, else
    // deferred unless a replay forces it.
    const bool slotPruned =
        arrive > fastest.time && (next > fewest.changes || (next == fewest.changes && arrive > fewest.time));
    const bool live = !slotPruned && !childrenDoomed && MayReplace(c.node, arrive, next);
    const bool dropped = !slotPruned && !live && next > t.changeLimit;
    const bool forced =
        !slotPruned && !live && !dropped && (RunsAnyway(c.boundTime, arrive, next) || IsForced(level, i));
    const bool runs = live || forced;
    if (onFoot && (c.flags & kHasRecord)) {
      // The record: lowered by an earlier visit, and pruning the child when
      // an earlier visit was faster with no more changes.
      StationBest& best = stationBestTable[size_t(c.fromStation)];
      const StationBest before = best;
      if (o < best.time) {
        rp.journal.push_back(JournalEntry{c.fromStation, best});
        best = StationBest{uint8_t(changes), int16_t(o)};
      }
      if (slotPruned || dropped) continue;
      const bool pruned = o > before.time && changes >= before.changes;
      // The full search's record may also hold a visit of a deferred branch.
      // Pruned here, the child is let through there only by such a visit at
      // or before the record's time; let through here, it is pruned there
      // only by such a visit before this one, with no more changes.
      Reach reach;
      bool uncertain =
          pruned ? MayHaveVisited(c.fromStation, before.time, -1, reach)
                 : runs && MayHaveVisited(c.fromStation, std::min<int32_t>(before.time, o - 1), changes, reach);
      if (uncertain && runs && searchTuning.confirmReach && !ConfirmReach(reach)) uncertain = false;
      if (uncertain) {
        if (runs) {
          // The child's fate must be known exactly: replay.
          StartReplay(reach, level);
          if (!ResumeHere(level, i)) return;
          continue;
        }
        // Deferred whatever the record says: a branch the full search prunes
        // only widens what the deferred branches are taken to reach.
        MarkIteration(level, i, journalBefore);
        Defer(arrive, next, c.node, c.boundTime, c.spentTime, level);
        continue;
      }
      if (pruned) continue;
    } else if (slotPruned || dropped) {
      continue;
    }
    if (!runs) {
      MarkIteration(level, i, journalBefore);
      Defer(arrive, next, c.node, c.boundTime, c.spentTime, level);
      continue;
    }
    path[depth].alightIndex = c.fromIndex;
    path[depth + 1] = Leg{LineId(c.toLine), c.toIndex, 0, c.walk};
    MarkIteration(level, i, journalBefore);
    EnterFrame(level);
    ExtendRoute(c.toStation, next, depth + 1, arrive);
    if (rp.unwindLevel >= 0 && !ResumeHere(level, i)) return;
  }
}

void ResetReplay() {
  Replay& rp = replay;
  rp.journal.clear();
  rp.oldSlots.clear();
  rp.frames.assign(1, Frame{-1, 0, Snapshot{}});
  rp.frameAt.fill(0);
  rp.forcedNode.fill(-1);
  rp.forcedNode[0] = 0;
  rp.deferred.clear();
  rp.blocks.clear();
  ClearFronts();
  rp.paths.Clear();
  rp.unwindLevel = -1;
}

void RunSearch() {
  SearchTables& t = tables;
  Replay& rp = replay;
  t.changeLimit = net.properties.changeLimit();
  if (!StructureUnchanged()) {
    BuildLineTables();
    BuildRelaxedGraph();
    BuildPositionGraph();
    BuildExtensions();
    RememberStructure();
  }
  BuildArrivals();
  ComputeBounds();
  BuildOpenExtensions();
  ResetReplay();
  rp.active = true;
  const uint32_t places = uint32_t(LineTotal()) * 2;
  for (uint32_t it = 0; it < places; ++it) {
    const int b = int(it / 2), e = int(it % 2);
    const EndpointSlots& boarding = BoardingSlots[b];
    if (boarding.position[e] == kEmptyPosition) continue;
    MarkIteration(0, it, uint32_t(rp.journal.size()));
    const EndpointSlots& alighting = AlightingSlots[b];
    const LineInfo& line = t.lines[b];
    const int p = boarding.position[e];
    const uint8_t extra = boarding.extra[e];
    currentPath[0] = Leg{LineId(uint8_t(b)), uint8_t(p), 0, extra};
    for (int a = 0; a < 2 && alighting.position[a] != kEmptyPosition; ++a) {
      const int q = alighting.position[a];
      if (line.oneWay && q < p) continue;
      currentPath[0].alightIndex = uint8_t(q);
      RecordCandidate(0, 0, std::abs(q - p) * line.ride + extra + line.wait + alighting.extra[a],
                      alighting.extra[a]);
    }
    const int32_t start = extra + line.wait;
    const int32_t node = line.node + p;
    if (!MayReplace(node, start, 0) && !RunsAnyway(t.boundTime[size_t(node)], start, 0) && t.changeLimit >= 0 &&
        !IsForced(0, it)) {
      Defer(start, 0, node, t.boundTime[size_t(node)], t.spentTime[size_t(node)], 0);
      continue;
    }
    EnterFrame(0);
    ExtendRoute(line.stations[p], 0, 0, start);
    if (rp.unwindLevel >= 0) ResumeHere(0, it);  // the outermost loop always resumes
  }
  rp.active = false;
}

}  // namespace

int FindRoutesBetween(int departure, int arrival) {
  if (departure >= 0) {
    departureEndpoint.mode = -1;
    departureEndpoint.stations[0] = int16_t(departure);
  }
  if (arrival >= 0) {
    arrivalEndpoint.mode = -1;
    arrivalEndpoint.stations[0] = int16_t(arrival);
  }
  return FindRoutes();
}

int FindRoutes() {
  searchStatistics = SearchStatistics{};
  itineraries.fill(Itinerary{});
  const bool ownTable = stationBestTable.size() < size_t(std::max(net.stationCount, 0));
  if (ownTable) AllocateStationBest();

  PrepareLineEndpoints(false);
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
  const int flags = PrepareLineEndpoints(true) | PrepareStationLinks(true);
  if (flags == 3) RunSearch();
  if (ownTable) ReleaseStationBest();

  if (!itineraries[int(RouteCriterion::Fastest)].found()) {
    if (!(flags & 1)) {
      ShowError(10, GetText(9), GetText(12));
      return 0;
    }
    if (!(flags & 2)) {
      ShowError(10, GetText(9), GetText(13));
      return 0;
    }
    return 1;
  }
  if (describeItinerary) {
    describeItinerary(0);
    describeItinerary(1);
  }
  return 1;
}

}  // namespace ruvex
