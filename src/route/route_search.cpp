// The route search: endpoint preparation, the two itinerary slots and the
// bounded depth-first search, with per-query lower bounds that let it skip
// branches whose outcome cannot matter (see SkipBranch).
#include "route/route_search.h"

#include <algorithm>
#include <cstdlib>

#include "route/service.h"
#include "shell/texts.h"

namespace ruvex {

RouteEndpoint departureEndpoint;
RouteEndpoint arrivalEndpoint;
std::array<EndpointSlots, kMaxLines> BoardingSlots;
std::array<EndpointSlots, kMaxLines> AlightingSlots;
std::vector<StationBest> stationBestTable;
std::array<Itinerary, 2> itineraries;
std::function<void(int slot)> describeItinerary;
SearchStatistics searchStatistics;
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
  Itinerary& fewest = itineraries[int(RouteCriterion::FewestChanges)];
  if (changes < fewest.changes || (changes == fewest.changes && time < fewest.time)) take(fewest);
  Itinerary& fastest = itineraries[int(RouteCriterion::Fastest)];
  if (time < fastest.time || (time == fastest.time && changes <= fastest.changes)) take(fastest);
}

// ---------------------------------------------------------------------------
// The search proper.
//
// Once per query the lines in service get compact tables: per line its
// riding and waiting times and two lists of its connections in their order,
// those usable for an arrival (the target line has an alighting place) and
// those usable for an extension (the target line is in service).
//
// Bounds. Shortest-path passes over a relaxed graph give, for every line
// position and every station, lower bounds of the time and (separately) of
// the changes still to come before the arrival, and of the time and changes
// already spent since the departure. The relaxed graph: ride along a line
// (rideTime a step; a one-way line only upwards); from a position where a
// connection leaves, step onto that connection's station for free; from a
// station take any line connection that leaves it, whatever line it belongs
// to, for its walk plus, on foot, the new line's wait and one change; from an
// alighting place reach the arrival for its access time. Every real step costs
// at least its relaxed counterpart (a same-vehicle continuation costs the
// non-negative excess of waits), so the bounds hold for every branch.
//
// Arrivals (step 1 of the extension) only record candidates, so they are
// left out whenever the branch's bounds cannot replace a slot: slots only
// get better (Fastest by (time, changes), FewestChanges by (changes, time)).
//
// Skipping a whole branch is subtler, because the branch would also have
// written station records, and a record does not only prune: writing a lower
// time with more changes drops an older record of fewer changes and so lets
// later branches through that the older record would have stopped. Skipping
// on the bounds alone does change answers (the equivalence test replays such
// queries). What can be argued is time. A record is only ever lowered in
// time. Everything a skipped branch S (start time t, time bound tb) would do
// at a station y happens at a time o >= t + dist(S, y), the relaxed distance,
// and dist(S, y) is bounded below twice by the triangle inequality:
// o >= tb - timeBound(y) (the arrival is no nearer from S than through y) and
// o >= spentTime(y) + delay, delay = t - spentTime(S) (S is no nearer to the
// departure than its own least time). A later branch whose treatment can
// differ because of such a record meets y at a time above o, so everything
// it does is bounded the same way from S; its candidates have time >= tb,
// and its own records are of the same kind again. Such candidates can never
// replace Fastest (tb above its time); they can replace FewestChanges only
// with fewer changes (or equal changes, when tb is below its time), and only
// through a change on foot at a station where a route with so few changes
// can pass at all (a useful station). So a branch that cannot replace a slot
// itself is skipped when its time bound is above the Fastest time and no
// useful station y has a record S could still lower: record(y) >
// max(tb - timeBound(y), spentTime(y) + delay), that is record(y) +
// timeBound(y) > tb and record(y) - spentTime(y) > delay. With via(y) =
// spentTime(y) + timeBound(y), the first implies the second when via(y) <
// tb - delay and the second the first otherwise, so two range maxima over
// the useful stations in order of via time decide it. A branch whose time
// bound passes kMaxRouteTime is always skipped (nothing it or its followers
// find is ever kept), and so is a hopeless branch whose changes already pass
// the change limit: it meets no record at all (changes on foot are refused
// before the record is read).
// ---------------------------------------------------------------------------

namespace {

constexpr int32_t kInfinity = 1 << 28;

struct FastConnection {
  uint8_t toLine, fromIndex, toIndex, walk;
  int16_t fromStation, toStation;
};

// An extension connection as the search loop reads it, with what the
// branch behind it needs precomputed: its start node, the wait it adds, and
// the bounds there (a time bound past the largest route time is clamped).
struct Extension {
  int32_t node;
  int16_t fromStation, toStation;  // as stored
  uint8_t fromIndex, toIndex, toLine, walk;
  uint8_t addedWait;     // the target's wait on foot, its excess over this line's otherwise
  uint8_t flags;         // kOnFoot, kHasRecord
  int16_t boundTime;
  uint8_t boundChanges;  // clamped to 127
  uint8_t padding = 0;
};
constexpr uint8_t kOnFoot = 1, kHasRecord = 2;

struct LineInfo {
  int32_t node = 0;  // bound index of position 0
  uint8_t ride = 0, wait = 0, count = 0;
  bool oneWay = false;
  const int16_t* stations = nullptr;
  uint32_t extBegin = 0, extEnd = 0, arrBegin = 0, arrEnd = 0;
};

// An edge of the relaxed graph in adjacency lists: the node at its other end
// and its costs.
struct Edge {
  int32_t node;
  uint16_t time;
  uint8_t change;
};

struct SearchTables {
  std::array<LineInfo, kMaxLines> lines;
  std::vector<FastConnection> ext, arr;
  std::vector<Extension> hot;  // ext as the search loop reads it
  // Nodes of the relaxed graph: one per line position (line nodes, numbered
  // from each line's `node`), then one per station.
  int lineNodes = 0, nodes = 0;
  std::vector<uint8_t> nodeLine;  // the line of each line node
  // Connection edges in both directions (riding edges are implicit).
  std::vector<int32_t> inStart, outStart;
  std::vector<Edge> inEdges, outEdges;
  // Lower bounds still to come (towards the arrival) and already spent (from
  // the departure) at every node.
  std::vector<int32_t> boundTime, boundChanges, spentTime, spentChanges;
  std::vector<std::vector<int32_t>> buckets;
  std::vector<int32_t> sources;
  int changeLimit = 0;
  // Stations where a route could still beat the FewestChanges slot on
  // changes (2) or only tie it (1), for the slot's changes `usefulFor`.
  std::vector<uint8_t> useful;
  int usefulFor = -1;
  // The via times (spentTime + boundTime) of the stations in ascending
  // order, and each station's place in that order.
  std::vector<int32_t> viaSorted, viaRank;
  std::vector<int64_t> viaKeyed;  // via time and station, for sorting
  // A maximum tree over places in via order.
  struct MaxTree {
    int leaves = 1;
    std::vector<int32_t> v;
    void Reset(int n) {
      leaves = 1;
      while (leaves < n) leaves *= 2;
      v.assign(size_t(2 * leaves), -kInfinity);
    }
    void Put(int i, int32_t x) { v[size_t(leaves + i)] = x; }
    void Fix() {
      for (int i = leaves - 1; i > 0; --i) v[size_t(i)] = std::max(v[size_t(2 * i)], v[size_t(2 * i + 1)]);
    }
    void Set(int i, int32_t x) {
      Put(i, x);
      for (size_t k = size_t(leaves + i) / 2; k > 0; k /= 2) {
        const int32_t m = std::max(v[2 * k], v[2 * k + 1]);
        if (m == v[k]) break;  // the ancestors keep their values
        v[k] = m;
      }
    }
    int32_t Max() const { return v[1]; }
    // The largest value at places [l, r).
    int32_t Max(int l, int r) const {
      int32_t m = -kInfinity;
      for (l += leaves, r += leaves; l < r; l /= 2, r /= 2) {
        if (l & 1) m = std::max(m, v[size_t(l++)]);
        if (r & 1) m = std::max(m, v[size_t(--r)]);
      }
      return m;
    }
  };
  // Over the useful stations (beating, or at least tying), record time +
  // time bound ("ahead") and record time - spent time ("slack").
  MaxTree aheadBeating, aheadTying, slackBeating, slackTying;
  // Per station the least changes still to make after a change on foot there.
  std::vector<int32_t> footChanges;
};
SearchTables tables;

void BuildLineTables() {
  SearchTables& t = tables;
  t.ext.clear();
  t.arr.clear();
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
    info.arrBegin = info.arrEnd = uint32_t(t.arr.size());
    if (!IsServed(k)) continue;
    const int first = std::clamp<int>(line.connFirst, 0, ConnectionTotal());
    const int end = std::clamp<int>(line.connEnd, first, ConnectionTotal());
    for (int i = first; i < end; ++i) {
      const Connection& c = net.connections[i];
      if (!ConnectionUsable(c, line.stationCount)) continue;
      const FastConnection f{c.toLine.value, c.fromIndex, c.toIndex, c.walkTime, c.fromStation.value,
                             c.toStation.value};
      if (IsServed(f.toLine)) t.ext.push_back(f);
      if (!AlightingSlots[f.toLine].empty()) t.arr.push_back(f);
    }
    info.extEnd = uint32_t(t.ext.size());
    info.arrEnd = uint32_t(t.arr.size());
  }
  t.lineNodes = node;
  t.nodes = node + std::max(net.stationCount, 0);
  t.nodeLine.resize(size_t(node));
  for (int k = 0; k < LineTotal(); ++k)
    std::fill_n(t.nodeLine.begin() + t.lines[k].node, t.lines[k].count, uint8_t(k));
}

// Every extension connection j of a line L gives the edges
//   (L, fromIndex) -> station fromStation, free, and
//   station fromStation -> (toLine, toIndex), walk (+ wait and a change on foot);
// a connection without a valid station joins the two positions directly.
void BuildRelaxedGraph() {
  SearchTables& t = tables;
  const int stations = std::max(net.stationCount, 0);
  t.inStart.assign(size_t(t.nodes) + 1, 0);
  t.outStart.assign(size_t(t.nodes) + 1, 0);
  auto forEachEdge = [&](auto f) {
    for (int k = 0; k < LineTotal(); ++k) {
      const LineInfo& from = t.lines[k];
      for (uint32_t i = from.extBegin; i < from.extEnd; ++i) {
        const FastConnection& c = t.ext[i];
        const LineInfo& to = t.lines[c.toLine];
        const int32_t position = from.node + c.fromIndex, target = to.node + c.toIndex;
        const uint16_t cost = uint16_t(c.walk + (c.walk > 0 ? to.wait : 0));
        const uint8_t change = c.walk > 0 ? 1 : 0;
        if (c.fromStation >= 0 && c.fromStation < stations) {
          const int32_t station = t.lineNodes + c.fromStation;
          f(position, station, uint16_t(0), uint8_t(0));
          f(station, target, cost, change);
        } else {
          f(position, target, cost, change);
        }
      }
    }
  };
  forEachEdge([&](int32_t from, int32_t to, uint16_t, uint8_t) {
    ++t.inStart[size_t(to)];
    ++t.outStart[size_t(from)];
  });
  for (int v = 0; v < t.nodes; ++v) {
    t.inStart[size_t(v) + 1] += t.inStart[size_t(v)];
    t.outStart[size_t(v) + 1] += t.outStart[size_t(v)];
  }
  t.inEdges.resize(size_t(t.inStart[size_t(t.nodes)]));
  t.outEdges.resize(size_t(t.outStart[size_t(t.nodes)]));
  forEachEdge([&](int32_t from, int32_t to, uint16_t time, uint8_t change) {
    t.inEdges[size_t(--t.inStart[size_t(to)])] = Edge{from, time, change};
    t.outEdges[size_t(--t.outStart[size_t(from)])] = Edge{to, time, change};
  });
}

// Shortest paths over the relaxed graph from `sources` (node, distance pairs
// in t.sources), forwards or backwards, by time or by changes, into `dist`.
// Dial's buckets: every edge costs at most 510.
void ShortestPaths(bool forward, bool byTime, std::vector<int32_t>& dist) {
  SearchTables& t = tables;
  constexpr int kRing = 1024;
  if (t.buckets.size() != kRing) t.buckets.assign(kRing, {});
  dist.assign(size_t(t.nodes), kInfinity);
  long pending = 0;
  auto push = [&](int32_t v, int32_t d) {
    if (d >= dist[size_t(v)]) return;
    dist[size_t(v)] = d;
    t.buckets[size_t(d & (kRing - 1))].push_back(v);
    ++pending;
  };
  for (size_t i = 0; i + 1 < t.sources.size(); i += 2) push(t.sources[i], t.sources[i + 1]);
  const std::vector<int32_t>& start = forward ? t.outStart : t.inStart;
  const std::vector<Edge>& edges = forward ? t.outEdges : t.inEdges;
  for (int32_t cur = 0; pending > 0; ++cur) {
    std::vector<int32_t>& bucket = t.buckets[size_t(cur & (kRing - 1))];
    for (size_t i = 0; i < bucket.size(); ++i) {  // free edges add to this bucket
      const int32_t v = bucket[i];
      --pending;
      if (dist[size_t(v)] != cur) continue;
      if (v < t.lineNodes) {
        // Riding: a one-way line only towards higher positions.
        const LineInfo& line = t.lines[t.nodeLine[size_t(v)]];
        const int32_t ride = byTime ? line.ride : 0;
        const bool up = forward || !line.oneWay, down = !forward || !line.oneWay;
        if (down && v > line.node) push(v - 1, cur + ride);
        if (up && v + 1 < line.node + line.count) push(v + 1, cur + ride);
      }
      for (int32_t e = start[size_t(v)]; e < start[size_t(v) + 1]; ++e)
        push(edges[size_t(e)].node, cur + (byTime ? edges[size_t(e)].time : edges[size_t(e)].change));
    }
    bucket.clear();
  }
}

void ComputeBounds() {
  SearchTables& t = tables;
  t.sources.clear();
  for (int k = 0; k < LineTotal(); ++k) {
    const EndpointSlots& slots = AlightingSlots[k];
    for (int e = 0; e < 2 && slots.position[e] != kEmptyPosition; ++e)
      t.sources.insert(t.sources.end(), {t.lines[k].node + slots.position[e], slots.extra[e]});
  }
  ShortestPaths(false, true, t.boundTime);
  for (size_t i = 1; i < t.sources.size(); i += 2) t.sources[i] = 0;
  ShortestPaths(false, false, t.boundChanges);
  t.sources.clear();
  for (int k = 0; k < LineTotal(); ++k) {
    const EndpointSlots& slots = BoardingSlots[k];
    for (int e = 0; e < 2 && slots.position[e] != kEmptyPosition; ++e)
      t.sources.insert(t.sources.end(), {t.lines[k].node + slots.position[e], slots.extra[e] + t.lines[k].wait});
  }
  ShortestPaths(true, true, t.spentTime);
  for (size_t i = 1; i < t.sources.size(); i += 2) t.sources[i] = 0;
  ShortestPaths(true, false, t.spentChanges);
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
      e.addedWait = c.walk > 0 ? to.wait : uint8_t(std::max(0, to.wait - from.wait));
      e.flags = uint8_t((c.walk > 0 ? kOnFoot : 0) | (IsStationNumber(c.fromStation) ? kHasRecord : 0));
      e.boundTime = int16_t(std::min(t.boundTime[size_t(e.node)], kMaxRouteTime + 1));
      e.boundChanges = uint8_t(std::min(t.boundChanges[size_t(e.node)], int32_t(kNoChanges)));
    }
  }
}

void ComputeFootChanges() {
  SearchTables& t = tables;
  const int stations = std::max(net.stationCount, 0);
  t.footChanges.assign(size_t(stations), kInfinity);
  for (const FastConnection& c : t.ext) {
    if (c.walk == 0 || c.fromStation < 0 || c.fromStation >= stations) continue;
    int32_t& least = t.footChanges[size_t(c.fromStation)];
    least = std::min(least, 1 + t.boundChanges[size_t(t.lines[c.toLine].node + c.toIndex)]);
  }
}

// The stations in order of via time, once per query.
void SortStations() {
  SearchTables& t = tables;
  const int stations = std::max(net.stationCount, 0);
  t.viaKeyed.resize(size_t(stations));
  for (int s = 0; s < stations; ++s) {
    const size_t v = size_t(t.lineNodes + s);
    t.viaKeyed[size_t(s)] = int64_t(t.spentTime[v] + t.boundTime[v]) << 32 | uint32_t(s);
  }
  std::sort(t.viaKeyed.begin(), t.viaKeyed.end());
  t.viaSorted.resize(size_t(stations));
  t.viaRank.resize(size_t(stations));
  for (int i = 0; i < stations; ++i) {
    t.viaSorted[size_t(i)] = int32_t(t.viaKeyed[size_t(i)] >> 32);
    t.viaRank[size_t(uint32_t(t.viaKeyed[size_t(i)]))] = i;
  }
}

// Puts station s's record into the trees of its kind.
template <bool kFix>
void PlaceRecord(int s) {
  SearchTables& t = tables;
  const uint8_t u = t.useful[size_t(s)];
  if (u == 0) return;
  const size_t v = size_t(t.lineNodes + s);
  const int32_t record = stationBestTable[size_t(s)].time;
  const int32_t ahead = record + t.boundTime[v], slack = record - t.spentTime[v];
  const int place = t.viaRank[size_t(s)];
  auto put = [&](SearchTables::MaxTree& tree, int32_t x) {
    if constexpr (kFix) tree.Put(place, x); else tree.Set(place, x);
  };
  put(t.aheadTying, ahead);
  put(t.slackTying, slack);
  if (u == 2) {
    put(t.aheadBeating, ahead);
    put(t.slackBeating, slack);
  }
}

void RebuildUseful(int fewestChanges) {
  SearchTables& t = tables;
  const int stations = std::max(net.stationCount, 0);
  t.usefulFor = fewestChanges;
  t.useful.assign(size_t(stations), 0);
  for (SearchTables::MaxTree* tree : {&t.aheadBeating, &t.aheadTying, &t.slackBeating, &t.slackTying})
    tree->Reset(stations);
  for (int s = 0; s < stations; ++s) {
    const int32_t least = t.spentChanges[size_t(t.lineNodes + s)] + t.footChanges[size_t(s)];
    if (least > fewestChanges) continue;
    t.useful[size_t(s)] = least < fewestChanges ? 2 : 1;
    PlaceRecord<true>(s);
  }
  for (SearchTables::MaxTree* tree : {&t.aheadBeating, &t.aheadTying, &t.slackBeating, &t.slackTying}) tree->Fix();
}

// A station's record was lowered.
void NoteRecord(int s) { PlaceRecord<false>(s); }

bool MayReplace(int32_t time, int32_t changes) {
  if (time > kMaxRouteTime) return false;
  const Itinerary& fastest = itineraries[int(RouteCriterion::Fastest)];
  const Itinerary& fewest = itineraries[int(RouteCriterion::FewestChanges)];
  if (time < fastest.time || (time == fastest.time && changes <= fastest.changes)) return true;
  return changes < fewest.changes || (changes == fewest.changes && time < fewest.time);
}

// True when a branch that cannot replace a slot by its bounds, about to
// start at line node `node` at `time` with `changes`, can be left out
// without changing any result (see above).
bool SkipDoomed(int32_t time, int changes, int32_t node, int32_t bound) {
  SearchTables& t = tables;
  if (bound > kMaxRouteTime || changes > t.changeLimit) return true;
  const Itinerary& fastest = itineraries[int(RouteCriterion::Fastest)];
  if (bound <= fastest.time) return false;
  const Itinerary& fewest = itineraries[int(RouteCriterion::FewestChanges)];
  if (fewest.changes != t.usefulFor) RebuildUseful(fewest.changes);
  const bool beating = bound >= fewest.time;
  const SearchTables::MaxTree& ahead = beating ? t.aheadBeating : t.aheadTying;
  const SearchTables::MaxTree& slack = beating ? t.slackBeating : t.slackTying;
  const int32_t delay = time - t.spentTime[size_t(node)];
  if (ahead.Max() <= bound || slack.Max() <= delay) return true;
  const int split = int(std::lower_bound(t.viaSorted.begin(), t.viaSorted.end(), bound - delay) - t.viaSorted.begin());
  return ahead.Max(0, split) <= bound && slack.Max(split, int(t.viaSorted.size())) <= delay;
}

// The same for any branch.
bool SkipBranch(int32_t time, int changes, int32_t node) {
  const SearchTables& t = tables;
  const int32_t bound = time + t.boundTime[size_t(node)];
  if (MayReplace(bound, changes + t.boundChanges[size_t(node)])) return false;
  return SkipDoomed(time, changes, node, bound);
}

void ExtendRoute(int16_t boardStation, int changes, int depth, int32_t time) {
  ++searchStatistics.extendCalls;
  SearchTables& t = tables;
  Leg* path = currentPath.data();
  const int lineR = path[depth].line.value;
  const int board = path[depth].boardIndex;
  const LineInfo& r = t.lines[lineR];
  const int32_t here = r.node + board;

  // Arrivals through one more connection; left out when even the bounds of
  // this branch cannot replace a slot (they only record candidates).
  if (MayReplace(time + t.boundTime[size_t(here)], changes + t.boundChanges[size_t(here)])) {
    for (uint32_t i = r.arrBegin; i < r.arrEnd; ++i) {
      const FastConnection& c = t.arr[i];
      if (c.fromStation == boardStation || (r.oneWay && board > c.fromIndex)) continue;
      const LineInfo& to = t.lines[c.toLine];
      const EndpointSlots& slots = AlightingSlots[c.toLine];
      const int32_t base = time + std::abs(c.fromIndex - board) * r.ride + c.walk +
                           (c.walk > 0 ? to.wait : std::max(0, to.wait - r.wait));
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

  const Extension* hot = t.hot.data();
  const bool onFootAllowed = changes <= t.changeLimit;
  for (uint32_t i = r.extBegin; i < r.extEnd; ++i) {
    const Extension& c = hot[i];
    if (c.fromStation == boardStation || (r.oneWay && board > c.fromIndex)) continue;
    const bool onFoot = c.flags & kOnFoot;
    if (onFoot && !onFootAllowed) continue;
    int32_t o = time + std::abs(c.fromIndex - board) * r.ride;
    if (onFoot && (c.flags & kHasRecord)) {
      StationBest& best = stationBestTable[size_t(c.fromStation)];
      if (o > best.time && changes >= best.changes) continue;
      if (o < best.time) {
        best = StationBest{uint8_t(changes), int16_t(o)};
        NoteRecord(c.fromStation);
      }
    }
    o += c.addedWait + c.walk;
    const int next = changes + (onFoot ? 1 : 0);
    const Itinerary& fastest = itineraries[int(RouteCriterion::Fastest)];
    const Itinerary& fewest = itineraries[int(RouteCriterion::FewestChanges)];
    if (o > fastest.time && (next > fewest.changes || (next == fewest.changes && o > fewest.time))) continue;
    const int32_t bound = o + c.boundTime;
    if (!MayReplace(bound, next + c.boundChanges) && SkipDoomed(o, next, c.node, bound)) continue;
    path[depth].alightIndex = c.fromIndex;
    path[depth + 1] = Leg{LineId(c.toLine), c.toIndex, 0, c.walk};
    ExtendRoute(c.toStation, next, depth + 1, o);
  }
}

void RunSearch() {
  SearchTables& t = tables;
  t.changeLimit = net.properties.changeLimit();
  BuildLineTables();
  BuildRelaxedGraph();
  ComputeBounds();
  ComputeFootChanges();
  BuildExtensions();
  SortStations();
  RebuildUseful(itineraries[int(RouteCriterion::FewestChanges)].changes);
  for (int b = 0; b < LineTotal(); ++b) {
    const EndpointSlots& boarding = BoardingSlots[b];
    const EndpointSlots& alighting = AlightingSlots[b];
    const LineInfo& line = t.lines[b];
    for (int e = 0; e < 2 && boarding.position[e] != kEmptyPosition; ++e) {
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
      if (SkipBranch(start, 0, line.node + p)) continue;
      ExtendRoute(line.stations[p], 0, 0, start);
    }
  }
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
