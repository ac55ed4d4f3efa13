// The layered search over partial routes, with its pruning:
// - a label is dropped when another one at the same leg beginning, in the
//   same or an earlier layer, has no more changes and no more time and is
//   better in one of them: each of its routes has a counterpart that is
//   better on both slots' criteria;
// - a label is dropped when its lower bounds (time, changes and
//   connections still to come) show that none of its routes can equal or
//   beat what either slot holds, or that none fits the nine legs, the change
//   limit or the largest slot time.
// Neither removes a route that could end in a slot, ties included.
#include "route/route_search_layers.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "route/route_search.h"
#include "route/route_search_tables.h"

namespace ruvex::search {
namespace {

constexpr int kLayers = kMaxLegs - 1;  // a label at layer d holds legs 0 .. d; d <= 7
constexpr int kChangeLevels = kLayers;  // a label has at most one change per leg after the first

// The choices that lead to a label: the boarding place (2 * line + entry),
// then the connection (an index into tables.hops) of every later leg.
using Path = std::array<uint16_t, kLayers>;

// Whether path a comes before path b, both of layer `depth`.
bool PathBefore(const Path& a, const Path& b, int depth) {
  for (int k = 0; k <= depth; ++k)
    if (a[size_t(k)] != b[size_t(k)]) return a[size_t(k)] < b[size_t(k)];
  return false;
}

struct Label {
  int32_t time;
  int32_t entry;
  uint8_t changes;
  Path first, last;  // the first and the last of its quickest partial routes
};

// A complete route: the label it ends (its path and layer) and how it ends:
// 0 or 1 the alighting entry of a one-leg route, 2 + 2 * a + e the arrival
// through tables.arrivals[a] at alighting entry e.
struct Candidate {
  bool found = false;
  int32_t time = 0;
  int changes = 0;
  int depth = 0;
  Path path{};
  uint32_t ending = 0;
};

// Whether route (pa, da, ea) comes before route (pb, db, eb) in the walk:
// the first differing choice decides, and a route ending at a label comes
// before every route that goes on from it.
bool RouteBefore(const Path& pa, int da, uint32_t ea, const Path& pb, int db, uint32_t eb) {
  for (int k = 0; k <= std::min(da, db); ++k)
    if (pa[size_t(k)] != pb[size_t(k)]) return pa[size_t(k)] < pb[size_t(k)];
  if (da != db) return da < db;
  return ea < eb;
}

struct Work {
  std::vector<Label> current, next;
  // Per (entry, changes): the index in `next` (valid when its stamp is the
  // layer's) and the least time of every settled layer (valid when its stamp
  // is the query's).
  std::vector<int32_t> slot, least;
  std::vector<uint32_t> slotStamp, leastStamp;
  uint32_t layerStamp = 0, queryStamp = 0;
  Candidate fastest, fewest;
};
Work work;



uint32_t NextStamp(uint32_t& stamp, std::vector<uint32_t>& stamps) {
  if (++stamp == 0) {
    std::fill(stamps.begin(), stamps.end(), 0);
    stamp = 1;
  }
  return stamp;
}

void Offer(int32_t time, int changes, const Label& label, int depth, uint32_t ending) {
  if (time > kMaxRouteTime) return;
  Work& w = work;
  Candidate& f = w.fastest;
  // Fastest: less time, then no more changes; the later route wins a tie.
  if (!f.found || time < f.time ||
      (time == f.time && (changes < f.changes ||
                          (changes == f.changes && RouteBefore(f.path, f.depth, f.ending, label.last, depth, ending)))))
    f = Candidate{true, time, changes, depth, label.last, ending};
  Candidate& c = w.fewest;
  // FewestChanges: fewer changes, then less time; the earlier route wins a tie.
  if (!c.found || changes < c.changes ||
      (changes == c.changes && (time < c.time ||
                                (time == c.time && RouteBefore(label.first, depth, ending, c.path, c.depth, c.ending)))))
    c = Candidate{true, time, changes, depth, label.first, ending};
}

int32_t BoundNode(const Entry& at) { return tables.lines[at.line].node + at.index; }

// Whether no route from a leg begun at a place with the lower bounds
// (restTime, restChanges, restHops), reached at layer `depth` at `time` with
// `changes`, can end in a slot.
bool CannotMatter(int32_t restTime, int restChanges, int restHops, int32_t time, int changes, int depth) {
  if (restTime >= kUnreachable) return true;
  const int32_t total = time + restTime;
  if (total > kMaxRouteTime) return true;
  if (restHops > kLayers - depth) return true;
  // Changes on foot go on while the count is within the limit; the arrival adds one more.
  if (restChanges > std::max(0, tables.changeLimit + 1 - changes) + 1) return true;
  const int most = changes + restChanges;
  const Candidate& f = work.fastest;
  const Candidate& c = work.fewest;
  const bool mayBeFastest = !f.found || total < f.time || (total == f.time && most <= f.changes);
  const bool mayBeFewest = !c.found || most < c.changes || (most == c.changes && total <= c.time);
  return !mayBeFastest && !mayBeFewest;
}

bool CannotMatterAt(int32_t node, int32_t time, int changes, int depth) {
  const Tables& t = tables;
  return CannotMatter(t.boundTime[size_t(node)], t.boundChanges[size_t(node)], t.boundHops[size_t(node)], time,
                      changes, depth);
}

// Adds a partial route to the next layer, or merges it with the label there.
void Reach(int32_t entry, int changes, int32_t time, const Path& first, const Path& last, int depth) {
  Work& w = work;
  const size_t key = size_t(entry) * kChangeLevels + size_t(changes);
  if (w.slotStamp[key] != w.layerStamp) {
    w.slotStamp[key] = w.layerStamp;
    w.slot[key] = int32_t(w.next.size());
    w.next.push_back(Label{time, entry, uint8_t(changes), first, last});
    ++searchStatistics.labels;
    return;
  }
  Label& label = w.next[size_t(w.slot[key])];
  if (time < label.time) {
    label.time = time;
    label.first = first;
    label.last = last;
  } else if (time == label.time) {
    if (PathBefore(first, label.first, depth)) label.first = first;
    if (PathBefore(label.last, last, depth)) label.last = last;
  }
}

// The first layer: a label per boarding place, and the one-leg routes.
void StartLayer() {
  const Tables& t = tables;
  Work& w = work;
  NextStamp(w.layerStamp, w.slotStamp);
  w.next.clear();
  for (int it = 0; it < 2 * t.lineCount; ++it) {
    const int b = it / 2, e = it % 2;
    const EndpointSlots& boarding = BoardingSlots[b];
    if (boarding.position[e] == kEmptyPosition) continue;
    const LineInfo& line = t.lines[b];
    const int p = boarding.position[e];
    const int32_t start = boarding.extra[e] + line.wait;
    Path path{};
    path[0] = uint16_t(it);
    const Label root{start, line.node + p, 0, path, path};
    const EndpointSlots& alighting = AlightingSlots[b];
    for (int a = 0; a < 2 && alighting.position[a] != kEmptyPosition; ++a) {
      const int q = alighting.position[a];
      if (line.oneWay && q < p) continue;
      Offer(std::abs(q - p) * line.ride + start + alighting.extra[a], 0, root, 0, uint32_t(a));
    }
    if (!CannotMatterAt(root.entry, start, 0, 0)) Reach(root.entry, 0, start, path, path, 0);
  }
}

// Settles the labels of a finished layer: their times join the least times,
// and the labels another one dominates are dropped.
void SettleLayer() {
  Work& w = work;
  for (const Label& label : w.next) {
    const size_t key = size_t(label.entry) * kChangeLevels + label.changes;
    if (w.leastStamp[key] != w.queryStamp || label.time < w.least[key]) {
      w.leastStamp[key] = w.queryStamp;
      w.least[key] = label.time;
    }
  }
  std::swap(w.current, w.next);
  w.next.clear();
  auto dominated = [&](const Label& label) {
    const size_t base = size_t(label.entry) * kChangeLevels;
    for (int c = 0; c < label.changes; ++c)
      if (w.leastStamp[base + size_t(c)] == w.queryStamp && w.least[base + size_t(c)] <= label.time) return true;
    return w.least[base + label.changes] < label.time;
  };
  w.current.erase(std::remove_if(w.current.begin(), w.current.end(), dominated), w.current.end());
  // The most promising labels first: the routes they find early let the
  // bounds cut more of the rest. The order changes nothing else.
  const Tables& t = tables;
  auto promise = [&](const Label& label) {
    const Entry& at = t.entries[size_t(label.entry)];
    return int64_t(label.time) + t.boundTime[size_t(t.lines[at.line].node + at.index)];
  };
  std::sort(w.current.begin(), w.current.end(),
            [&](const Label& a, const Label& b) { return promise(a) < promise(b); });
}

// The routes that end one connection after the label.
void Arrivals(const Label& label, int depth) {
  const Tables& t = tables;
  const Entry& at = t.entries[size_t(label.entry)];
  const LineInfo& r = t.lines[at.line];
  for (uint32_t a = r.arrivalBegin; a < r.arrivalEnd; ++a) {
    const Hop& h = t.hops[t.arrivals[a]];
    if (h.fromStation == at.station || (r.oneWay && at.index > h.fromIndex)) continue;
    const LineInfo& to = t.lines[h.toLine];
    const EndpointSlots& slots = AlightingSlots[h.toLine];
    const int32_t base = label.time + std::abs(h.fromIndex - at.index) * r.ride + h.walk + h.addedWait;
    const int after = label.changes + (h.walk > 0 ? 1 : 0);
    for (int e = 0; e < 2 && slots.position[e] != kEmptyPosition; ++e) {
      const int m = slots.position[e];
      if (to.stations[m] == h.toStation || (to.oneWay && h.toIndex > m)) continue;
      Offer(base + std::abs(m - h.toIndex) * to.ride + slots.extra[e], after, label, depth, 2 + 2 * a + uint32_t(e));
    }
  }
}

// The partial routes one connection further, into the next layer.
void Extensions(const Label& label, int depth) {
  const Tables& t = tables;
  const Entry& at = t.entries[size_t(label.entry)];
  const LineInfo& r = t.lines[at.line];
  const bool onFootAllowed = label.changes <= t.changeLimit;
  Path first = label.first, last = label.last;
  for (uint32_t i = r.hopBegin; i < r.hopEnd; ++i) {
    const Hop& h = t.hops[i];
    if (!t.inService[h.toLine] || h.fromStation == at.station || (r.oneWay && at.index > h.fromIndex)) continue;
    const bool onFoot = h.walk > 0;
    if (onFoot && !onFootAllowed) continue;
    const int32_t time = label.time + std::abs(h.fromIndex - at.index) * r.ride + h.addedWait + h.walk;
    const int changes = label.changes + (onFoot ? 1 : 0);
    if (CannotMatter(h.restTime, h.restChanges, h.restHops, time, changes, depth + 1)) continue;
    first[size_t(depth) + 1] = last[size_t(depth) + 1] = uint16_t(i);
    Reach(h.entry, changes, time, first, last, depth + 1);
  }
}

// Writes the route of a candidate into currentPath and offers it to the slots.
void Record(const Candidate& c) {
  const Tables& t = tables;
  const int it = c.path[0], b = it / 2;
  const EndpointSlots& boarding = BoardingSlots[b];
  currentPath[0] = Leg{LineId(uint8_t(b)), boarding.position[it % 2], 0, boarding.extra[it % 2]};
  for (int k = 1; k <= c.depth; ++k) {
    const Hop& h = t.hops[c.path[size_t(k)]];
    currentPath[size_t(k) - 1].alightIndex = h.fromIndex;
    currentPath[size_t(k)] = Leg{LineId(h.toLine), h.toIndex, 0, h.walk};
  }
  if (c.ending < 2) {
    const EndpointSlots& alighting = AlightingSlots[b];
    currentPath[0].alightIndex = alighting.position[c.ending];
    RecordCandidate(c.changes, 0, c.time, alighting.extra[c.ending]);
    return;
  }
  const uint32_t a = (c.ending - 2) / 2, e = (c.ending - 2) % 2;
  const Hop& h = t.hops[t.arrivals[a]];
  const EndpointSlots& alighting = AlightingSlots[h.toLine];
  currentPath[size_t(c.depth)].alightIndex = h.fromIndex;
  currentPath[size_t(c.depth) + 1] = Leg{LineId(h.toLine), h.toIndex, alighting.position[e], h.walk};
  RecordCandidate(c.changes, c.depth + 1, c.time, alighting.extra[e]);
}

}  // namespace

void SearchLayers() {
  const Tables& t = tables;
  Work& w = work;
  const size_t keys = t.entries.size() * kChangeLevels;
  if (w.slot.size() < keys) {
    w.slot.resize(keys);
    w.least.resize(keys);
    w.slotStamp.resize(keys, 0);
    w.leastStamp.resize(keys, 0);
  }
  NextStamp(w.queryStamp, w.leastStamp);
  w.fastest = w.fewest = Candidate{};
  {
    PhaseTimer timer(searchPhases.boundsMs);
    ComputeBounds();
  }
  StartLayer();
  for (int depth = 0; depth < kLayers; ++depth) {
    SettleLayer();
    if (w.current.empty()) break;
    NextStamp(w.layerStamp, w.slotStamp);
    for (const Label& label : w.current) {
      if (CannotMatterAt(BoundNode(t.entries[size_t(label.entry)]), label.time, label.changes, depth)) continue;
      ++searchStatistics.expanded;
      Arrivals(label, depth);
      if (depth + 1 < kLayers) Extensions(label, depth);
    }
  }
  searchStatistics.workBytes =
      t.Bytes() + (w.current.capacity() + w.next.capacity()) * sizeof(Label) +
      (w.slot.capacity() + w.least.capacity() + w.slotStamp.capacity() + w.leastStamp.capacity()) * 4;
  // The FewestChanges choice is offered first and the Fastest choice second:
  // where the two tie on time and changes, the Fastest slot thus takes the
  // later route, as the walk would.
  if (w.fewest.found) Record(w.fewest);
  if (w.fastest.found) Record(w.fastest);
}

}  // namespace ruvex::search
