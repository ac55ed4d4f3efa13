// The route search's network tables and its lower bounds.
#include "route/route_search_tables.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <tuple>

#include "route/route_search.h"

namespace ruvex::search {

Tables tables;
int unboundedNetworkSize = kUnboundedNetworkSize;

int LineTotal() { return std::min({net.lineCount, int(net.lines.size()), kMaxLines}); }
int ConnectionTotal() { return std::min(net.connectionCount, int(net.connections.size())); }

bool ConnectionUsable(const Connection& c, int fromLineCount) {
  if (c.toLine.value >= LineTotal()) return false;
  if (c.toIndex >= net.lines[c.toLine.value].stationCount) return false;
  return fromLineCount < 0 || c.fromIndex < fromLineCount;
}

size_t Tables::Bytes() const {
  return hops.capacity() * sizeof(Hop) + entries.capacity() * sizeof(Entry) +
         (stationStart.capacity() + stationPositions.capacity()) * sizeof(int32_t) +
         arrivals.capacity() * sizeof(uint32_t) + inStart.capacity() * sizeof(int32_t) +
         in.capacity() * sizeof(uint32_t) + hopFrom.capacity() * sizeof(uint32_t) +
         (boundTime.capacity() + boundChanges.capacity() + boundHops.capacity()) * sizeof(int32_t);
}

namespace {

// What the per-network tables were built from: the lines' shapes and every
// connection, compared as bytes (a connection has no padding).
static_assert(sizeof(Connection) == 8);
struct StructureKey {
  std::vector<int32_t> lineFields;
  std::vector<Connection> connections;
  int stations = -1;
  bool built = false;
};
StructureKey structureKey;

// Calls field(value) for every field of the lines' shapes in turn; stops
// and returns false as soon as one returns false.
template <class F>
bool ForEachLineField(F field) {
  for (int k = 0; k < LineTotal(); ++k) {
    const Line& line = net.lines[k];
    if (!field(line.stationCount) || !field(line.rideTime) || !field(line.waitTime) ||
        !field(int32_t(IsOneWay(line.kind))) || !field(line.connFirst) || !field(line.connEnd))
      return false;
    for (int j = 0; j < line.stationCount; ++j)
      if (!field(line.stations[size_t(j)])) return false;
  }
  return true;
}

void LineFields(std::vector<int32_t>& fields) {
  fields.clear();
  ForEachLineField([&](int32_t v) {
    fields.push_back(v);
    return true;
  });
}

// Compares in place: this runs before every query.
bool StructureUnchanged() {
  StructureKey& key = structureKey;
  if (!key.built || key.stations != net.stationCount || size_t(ConnectionTotal()) != key.connections.size())
    return false;
  size_t at = 0;
  const bool same = ForEachLineField([&](int32_t v) { return at < key.lineFields.size() && key.lineFields[at++] == v; });
  if (!same || at != key.lineFields.size()) return false;
  return key.connections.empty() ||
         std::memcmp(key.connections.data(), net.connections.data(), key.connections.size() * sizeof(Connection)) == 0;
}

void RememberStructure() {
  StructureKey& key = structureKey;
  LineFields(key.lineFields);
  key.connections.assign(net.connections.begin(), net.connections.begin() + ConnectionTotal());
  key.stations = net.stationCount;
  key.built = true;
}

int AddedWait(const LineInfo& from, const LineInfo& to, int walk) {
  return walk > 0 ? to.wait : std::max(0, to.wait - from.wait);
}

void BuildNetworkTables() {
  Tables& t = tables;
  t.lineCount = LineTotal();
  t.hops.clear();
  t.entries.clear();
  t.hopFrom.clear();
  int node = 0;
  for (int k = 0; k < t.lineCount; ++k) {
    const Line& line = net.lines[k];
    LineInfo& info = t.lines[k];
    info.node = node;
    info.ride = line.rideTime;
    info.wait = line.waitTime;
    info.count = line.stationCount;
    info.oneWay = IsOneWay(line.kind);
    for (int j = 0; j < line.stationCount; ++j) t.entries.push_back(Entry{uint8_t(k), uint8_t(j), line.stations[j]});
    node += line.stationCount;
  }
  t.positions = node;
  // Entries beyond the positions: a connection whose target station is not
  // the station its target line lists there (odd data, kept as it is).
  std::map<std::tuple<int, int, int>, int32_t> extra;
  for (int k = 0; k < t.lineCount; ++k) {
    const Line& line = net.lines[k];
    LineInfo& info = t.lines[k];
    const int first = std::clamp<int>(line.connFirst, 0, ConnectionTotal());
    const int end = std::clamp<int>(line.connEnd, first, ConnectionTotal());
    info.hopBegin = uint32_t(t.hops.size());
    for (int i = first; i < end; ++i) {
      const Connection& c = net.connections[i];
      if (!ConnectionUsable(c, line.stationCount)) continue;
      const LineInfo& to = t.lines[c.toLine.value];
      const Line& target = net.lines[c.toLine.value];
      int32_t entry = to.node + c.toIndex;
      if (target.stations[c.toIndex] != c.toStation.value) {
        const auto key = std::tuple(int(c.toLine.value), int(c.toIndex), int(c.toStation.value));
        auto [it, added] = extra.try_emplace(key, int32_t(t.entries.size()));
        if (added) t.entries.push_back(Entry{c.toLine.value, c.toIndex, c.toStation.value});
        entry = it->second;
      }
      t.hops.push_back(Hop{c.toLine.value, c.fromIndex, c.toIndex, c.walkTime, 0, c.fromStation.value,
                           c.toStation.value, entry, kUnreachable, 0, 0});
      t.hopFrom.push_back(uint32_t(info.node + c.fromIndex));
    }
    info.hopEnd = uint32_t(t.hops.size());
  }
  for (int k = 0; k < t.lineCount; ++k)
    for (uint32_t i = t.lines[k].hopBegin; i < t.lines[k].hopEnd; ++i)
      t.hops[i].addedWait = uint8_t(AddedWait(t.lines[k], t.lines[t.hops[i].toLine], t.hops[i].walk));
  // Incoming connections per target position.
  t.inStart.assign(size_t(t.positions) + 1, 0);
  for (const Hop& h : t.hops) ++t.inStart[size_t(t.lines[h.toLine].node + h.toIndex) + 1];
  for (int v = 0; v < t.positions; ++v) t.inStart[size_t(v) + 1] += t.inStart[size_t(v)];
  t.in.resize(t.hops.size());
  std::vector<int32_t> fill(t.inStart.begin(), t.inStart.end() - 1);
  for (uint32_t i = 0; i < t.hops.size(); ++i)
    t.in[size_t(fill[size_t(t.lines[t.hops[i].toLine].node + t.hops[i].toIndex)]++)] = i;
  // The positions of each station (counted, then filled in position order).
  const int stations = std::max(net.stationCount, 0);
  t.stationStart.assign(size_t(stations) + 1, 0);
  auto known = [&](int16_t s) { return s >= 0 && s < stations; };
  for (int v = 0; v < t.positions; ++v)
    if (known(t.entries[size_t(v)].station)) ++t.stationStart[size_t(t.entries[size_t(v)].station) + 1];
  for (int s = 0; s < stations; ++s) t.stationStart[size_t(s) + 1] += t.stationStart[size_t(s)];
  t.stationPositions.resize(size_t(t.stationStart[size_t(stations)]));
  fill.assign(t.stationStart.begin(), t.stationStart.end() - 1);
  for (int v = 0; v < t.positions; ++v)
    if (known(t.entries[size_t(v)].station)) t.stationPositions[size_t(fill[size_t(t.entries[size_t(v)].station)]++)] = v;
  // A small network goes without bounds: every bound stays 0 from query to query.
  t.bounded = t.positions + int(t.hops.size()) > unboundedNetworkSize;
  if (!t.bounded) {
    t.boundTime.assign(size_t(t.positions), 0);
    t.boundChanges.assign(size_t(t.positions), 0);
    t.boundHops.assign(size_t(t.positions), 0);
    for (Hop& h : t.hops) h.restTime = h.restChanges = h.restHops = 0;
  }
}

}  // namespace

void PrepareQueryTables() {
  Tables& t = tables;
  t.changeLimit = net.properties.changeLimit();
  t.arrivals.clear();
  for (int k = 0; k < t.lineCount; ++k) {
    LineInfo& info = t.lines[k];
    info.stations = net.lines[k].stations.data();
    t.inService[size_t(k)] = net.lineStates[size_t(k)] >= 2;
    info.arrivalBegin = uint32_t(t.arrivals.size());
    for (uint32_t i = info.hopBegin; i < info.hopEnd; ++i)
      if (!AlightingSlots[t.hops[i].toLine].empty()) t.arrivals.push_back(i);
    info.arrivalEnd = uint32_t(t.arrivals.size());
  }
}

namespace {

// Shortest distances backwards from the alighting places over the line
// positions: riding costs `ride` per position (a one-way line is ridden only
// towards higher positions), a connection what weight(hop) says. Every
// weight is below 1024, so a ring of buckets orders the positions.
template <class RideWeight, class HopWeight, class StartWeight>
void BackwardPass(std::vector<int32_t>& dist, RideWeight rideWeight, HopWeight hopWeight, StartWeight startWeight) {
  Tables& t = tables;
  constexpr int kRing = 1024;
  static std::vector<std::vector<int32_t>> ring(kRing);
  // Which buckets hold entries: distances can run far beyond the ring (long
  // rides), so the pass jumps from one filled bucket to the next.
  std::array<uint64_t, kRing / 64> filled{};
  dist.assign(size_t(t.positions), kUnreachable);
  long pending = 0;
  int32_t least = kUnreachable;
  auto push = [&](int32_t v, int32_t d) {
    if (d >= dist[size_t(v)]) return;
    dist[size_t(v)] = d;
    const size_t b = size_t(d & (kRing - 1));
    ring[b].push_back(v);
    filled[b >> 6] |= uint64_t(1) << (b & 63);
    ++pending;
    least = std::min(least, d);
  };
  // The distance of the first filled bucket at or after `from`; every entry
  // lies within kRing of the current distance.
  auto nextFilled = [&](int32_t from) {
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
    return kUnreachable;
  };
  for (int l = 0; l < t.lineCount; ++l) {
    const EndpointSlots& slots = AlightingSlots[l];
    for (int e = 0; e < 2 && slots.position[e] != kEmptyPosition; ++e)
      push(t.lines[l].node + slots.position[e], startWeight(slots.extra[e]));
  }
  for (int32_t cur = least; pending > 0; cur = nextFilled(cur + 1)) {
    const size_t b = size_t(cur & (kRing - 1));
    std::vector<int32_t>& bucket = ring[b];
    for (size_t k = 0; k < bucket.size(); ++k) {  // zero weights add to this bucket
      const int32_t v = bucket[k];
      --pending;
      if (dist[size_t(v)] != cur) continue;
      const Entry& at = t.entries[size_t(v)];
      const LineInfo& line = t.lines[at.line];
      const int32_t ride = cur + rideWeight(line);
      // Riding into v: from the position below always, from above on a two-way line.
      if (at.index > 0) push(v - 1, ride);
      if (!line.oneWay && at.index + 1 < line.count) push(v + 1, ride);
      for (int32_t e = t.inStart[size_t(v)]; e < t.inStart[size_t(v) + 1]; ++e) {
        const uint32_t h = t.in[size_t(e)];
        push(int32_t(t.hopFrom[h]), cur + hopWeight(t.hops[h]));
      }
    }
    bucket.clear();
    filled[b >> 6] &= ~(uint64_t(1) << (b & 63));
  }
}

}  // namespace

PhaseTimer::PhaseTimer(double& total) : total_(searchPhaseTiming ? &total : nullptr) {
  if (total_) start_ = std::chrono::steady_clock::now();
}

void EnsureNetworkTables() {
  const Tables& t = tables;
  const bool boundsAsDecided = t.bounded == (t.positions + int(t.hops.size()) > unboundedNetworkSize);
  if (!boundsAsDecided || !StructureUnchanged()) {
    BuildNetworkTables();
    RememberStructure();
  }
}

void ComputeBounds() {
  Tables& t = tables;
  if (!t.bounded) return;
  BackwardPass(
      t.boundTime, [](const LineInfo& l) { return int32_t(l.ride); },
      [](const Hop& h) { return int32_t(h.walk) + h.addedWait; }, [](uint8_t extra) { return int32_t(extra); });
  BackwardPass(
      t.boundChanges, [](const LineInfo&) { return 0; }, [](const Hop& h) { return h.walk > 0 ? 1 : 0; },
      [](uint8_t) { return 0; });
  BackwardPass(
      t.boundHops, [](const LineInfo&) { return 0; }, [](const Hop&) { return 1; }, [](uint8_t) { return 0; });
  for (Hop& h : t.hops) {
    const size_t node = size_t(t.lines[h.toLine].node + h.toIndex);
    h.restTime = t.boundTime[node];
    // Beyond 255 changes or connections a route is out of reach anyway.
    h.restChanges = uint8_t(std::min(t.boundChanges[node], 255));
    h.restHops = uint8_t(std::min(t.boundHops[node], 255));
  }
}

}  // namespace ruvex::search
