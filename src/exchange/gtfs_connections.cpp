// Ride numbers and the hardest journey of an imported network.
#include "exchange/gtfs_connections.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ruvex {
namespace {

// The number of each (station, rest of the ride) met so far: open
// addressing over the pair packed in 64 bits, never 0 for a station of at
// least 0, so that 0 marks a free slot.
class RideTable {
 public:
  explicit RideTable(size_t entries) {
    const size_t capacity = std::bit_ceil(std::max<size_t>(16, entries * 2));
    keys_.assign(capacity, 0);
    numbers_.assign(capacity, 0);
    mask_ = capacity - 1;
    shift_ = 64 - std::countr_zero(capacity);
  }

  uint32_t Number(int station, uint32_t rest) {
    const uint64_t key = uint64_t(uint32_t(station) + 1) << 32 | rest;
    for (size_t at = size_t((key * 0x9E3779B97F4A7C15ull) >> shift_);; at = (at + 1) & mask_) {
      if (keys_[at] == key) return numbers_[at];
      if (keys_[at] == 0) {
        keys_[at] = key;
        numbers_[at] = ++count_;
        return count_;
      }
    }
  }

 private:
  std::vector<uint64_t> keys_;
  std::vector<uint32_t> numbers_;
  size_t mask_ = 0;
  int shift_ = 0;
  uint32_t count_ = 0;
};

bool Any(const RecordSet& r) { return (r[0] | r[1] | r[2] | r[3]) != 0; }

bool Meet(const RecordSet& x, const RecordSet& y) {
  return ((x[0] & y[0]) | (x[1] & y[1]) | (x[2] & y[2]) | (x[3] & y[3])) != 0;
}

void Add(RecordSet& r, int k) { r[size_t(k) / 64] |= uint64_t(1) << (k % 64); }

// Removes and returns the lowest record of a set that has one.
int Take(RecordSet& r) {
  const int w = r[0] ? 0 : r[1] ? 1 : r[2] ? 2 : 3;
  const int x = std::countr_zero(r[size_t(w)]);
  r[size_t(w)] &= r[size_t(w)] - 1;
  return w * 64 + x;
}

}  // namespace

void NumberRides(const FlatLists<int>& recordStops, RideNumbers& rides) {
  const std::vector<int>& stops = recordStops.items;
  rides.forward.resize(stops.size());
  rides.backward.resize(stops.size());
  // Each ride is its first station and the ride after it: numbered from
  // the end of the ride, each ride's number is found from its rest's.
  RideTable table(stops.size() * 2);
  for (size_t k = 0; k < recordStops.size(); ++k) {
    const size_t first = recordStops.first[k], end = recordStops.first[k + 1];
    for (size_t i = end; i-- > first;) rides.forward[i] = table.Number(stops[i], i + 1 < end ? rides.forward[i + 1] : 0);
    for (size_t i = first; i < end; ++i) rides.backward[i] = table.Number(stops[i], i > first ? rides.backward[i - 1] : 0);
  }
}

void MarkGainfulChanges(const ChangePlaces& places, size_t from, size_t first, size_t end, uint8_t* keep) {
  // Four places at a time in vectors of the compiler's (those of every
  // x86-64 machine), truth values as all bits set or none, combined without
  // branches: either answer is common.
  using Lanes = int32_t __attribute__((vector_size(16)));
  using Bytes = uint8_t __attribute__((vector_size(4)));
  constexpr size_t kLanes = sizeof(Lanes) / sizeof(int32_t);
  static_assert(kPlaceBlock % kLanes == 0);
  auto load = [](const auto* column, size_t n) {
    Lanes v;
    std::memcpy(&v, column + n, sizeof v);
    return v;
  };
  auto all = [](bool truth) { return truth ? int32_t(-1) : int32_t(0); };
  const int32_t line = places.line[from], fp = places.previous[from], fn = places.next[from];
  const int32_t ff = int32_t(places.forward[from]), fb = int32_t(places.backward[from]);
  const uint32_t flags = places.flags[from];
  const int32_t through = all(fp >= 0 && fn >= 0);
  const int32_t fromTwoWay = all(flags & kPlaceTwoWay), fromCircle = all(flags & kPlaceCircle);
  const int32_t fromPointless = all(!(flags & kPlaceTwoWay) && (flags & kPlaceFirstStop));
  for (size_t n = first; n < end; n += kLanes) {
    const Lanes f = load(places.flags.data(), n), previous = load(places.previous.data(), n);
    const Lanes next = load(places.next.data(), n);
    const Lanes forward = load(places.forward.data(), n), backward = load(places.backward.data(), n);
    const Lanes toTwoWay = (f & int32_t(kPlaceTwoWay)) != 0, last = (f & int32_t(kPlaceLastStop)) != 0;
    const Lanes firstStop = (f & int32_t(kPlaceFirstStop)) != 0, toCircle = (f & int32_t(kPlaceCircle)) != 0;
    const Lanes inside = through & (((previous == fp) & (next == fn)) | ((next == fp) & (previous == fn)));
    const Lanes circle = fromCircle | toCircle;
    const Lanes pointless = fromPointless | (~toTwoWay & last);
    const Lanes coveredForward = (forward == ff) | (fromTwoWay & (forward == fb));
    const Lanes coveredBackward = (backward == ff) | (fromTwoWay & (backward == fb));
    const Lanes gains = ~(last | coveredForward) | (toTwoWay & ~firstStop & ~coveredBackward);
    const Lanes kept = (load(places.line.data(), n) != line) & ~inside & (circle | (~pointless & gains));
    const Bytes bytes = __builtin_convertvector(kept & 1, Bytes);
    std::memcpy(keep + (n - first), &bytes, sizeof bytes);
  }
}

namespace {

// Appends base | targets[n] for each n in [first, end) with keep[n - first],
// moved up without branches: about half of them are kept.
size_t AppendKept(const uint8_t* keep, size_t first, size_t end, const uint64_t* targets, uint64_t base,
                  uint64_t* out) {
  size_t m = 0;
  for (size_t n = first; n < end; ++n) {
    out[m] = base | targets[n];
    m += keep[n - first];
  }
  return m;
}

size_t CountKept(const uint8_t* keep, size_t count) {
  size_t m = 0;
  for (size_t n = 0; n < count; ++n) m += keep[n];
  return m;
}

// The rules a block of places at a time, then take(keep, at, stop, m) for
// each block, m the number taken so far; the number taken in all.
template <typename Take>
size_t ForGainfulBlocks(const ChangePlaces& places, size_t from, size_t first, size_t end, Take take) {
  constexpr size_t kBlock = 64;
  uint8_t keep[kBlock];
  size_t m = 0;
  for (size_t at = first; at < end; at += kBlock) {
    const size_t stop = std::min(end, at + kBlock);
    MarkGainfulChanges(places, from, at, stop, keep);
    m += take(keep, at, stop, m);
  }
  return m;
}

}  // namespace

size_t AppendGainfulChanges(const ChangePlaces& places, size_t from, size_t first, size_t end,
                            const uint64_t* targets, uint64_t base, uint64_t* out, const uint8_t* marked) {
  if (marked) return AppendKept(marked, first, end, targets, base, out);
  return ForGainfulBlocks(places, from, first, end, [&](const uint8_t* keep, size_t at, size_t stop, size_t m) {
    return AppendKept(keep, at, stop, targets, base, out + m);
  });
}

size_t CountGainfulChanges(const ChangePlaces& places, size_t from, size_t first, size_t end, uint8_t* marked) {
  if (marked) {
    MarkGainfulChanges(places, from, first, end, marked);
    return CountKept(marked, end - first);
  }
  return ForGainfulBlocks(places, from, first, end,
                          [](const uint8_t* keep, size_t at, size_t stop, size_t) { return CountKept(keep, stop - at); });
}

namespace {

uint64_t Packed(const SourceConnection& c) {
  return PackConnection(c.fromLine, c.fromIndex, c.toLine, c.toIndex, c.walkTime);
}

// The added connections packed, by key, only the last given of each key.
std::vector<uint64_t> LastOfEachKey(std::span<const SourceConnection> added) {
  std::vector<uint64_t> packed(added.size());
  for (size_t n = 0; n < added.size(); ++n) packed[n] = Packed(added[n]);
  std::stable_sort(packed.begin(), packed.end(),
                   [](uint64_t x, uint64_t y) { return PackedKey(x) < PackedKey(y); });
  size_t kept = 0;
  for (size_t n = 0; n < packed.size(); ++n) {
    if (n + 1 < packed.size() && PackedKey(packed[n + 1]) == PackedKey(packed[n])) continue;
    packed[kept++] = packed[n];
  }
  packed.resize(kept);
  return packed;
}

}  // namespace

void StoreConnections(std::span<const SourceConnection> made, std::span<const SourceConnection> added,
                      std::span<const StoredWalk> walks, std::span<const uint64_t> placeTargets,
                      std::span<const uint32_t> placeFirst, const std::vector<SourceLine>& lines,
                      BuiltConnections& stored) {
  const std::vector<uint64_t> extra = LastOfEachKey(added);
  size_t links = 0;
  for (const StoredWalk& w : walks) links += placeFirst[size_t(w.toStation) + 1] - placeFirst[size_t(w.toStation)];
  stored.lineFirst.assign(lines.size(), 0);
  stored.lineEnd.assign(lines.size(), 0);
  stored.list.resize(made.size() + extra.size() + links);
  WrittenConnection* out = stored.list.data();
  size_t count = 0;
  auto take = [&](uint64_t x) {
    const SourceConnection c = UnpackConnection(x);
    WrittenConnection& w = out[count++];
    w.owner = c.fromLine;
    w.toLine = uint8_t(c.toLine);
    w.fromIndex = uint8_t(c.fromIndex);
    w.toIndex = uint8_t(c.toIndex);
    w.walkTime = c.walkTime;
    w.fromStation = lines[size_t(c.fromLine)].stations[size_t(c.fromIndex)];
    w.toStation = lines[size_t(c.toLine)].stations[size_t(c.toIndex)];
    ++stored.lineEnd[size_t(c.fromLine)];
  };
  // Both in key order: merged, an added one in place of a made one of its key.
  size_t i = 0, e = 0;
  while (i < made.size() || e < extra.size()) {
    const uint64_t next = i < made.size() ? Packed(made[i]) : 0;
    if (e < extra.size() && (i == made.size() || PackedKey(extra[e]) <= PackedKey(next))) {
      if (i < made.size() && PackedKey(extra[e]) == PackedKey(next)) ++i;
      take(extra[e++]);
    } else {
      take(next);
      ++i;
    }
  }
  for (size_t k = 0, end = 0; k < lines.size(); ++k) {
    stored.lineFirst[k] = int(end);
    end += size_t(stored.lineEnd[k]);
    stored.lineEnd[k] = int(end);
  }
  for (const StoredWalk& w : walks) {
    for (uint32_t n = placeFirst[size_t(w.toStation)]; n < placeFirst[size_t(w.toStation) + 1]; ++n) {
      const SourceConnection c = UnpackConnection(placeTargets[n]);
      WrittenConnection& link = out[count++];
      link.owner = -1;
      link.toLine = uint8_t(c.toLine);
      link.fromIndex = 255;
      link.toIndex = uint8_t(c.toIndex);
      link.walkTime = w.walk;
      link.fromStation = int16_t(w.fromStation);
      link.toStation = int16_t(w.toStation);
    }
  }
  stored.list.resize(count);
}

size_t ReplacedConnections(std::span<const SourceConnection> made, std::span<const SourceConnection> added) {
  const std::vector<uint64_t> extra = LastOfEachKey(added);
  size_t replaced = added.size() - extra.size();
  for (uint64_t x : extra) {
    auto at = std::lower_bound(made.begin(), made.end(), PackedKey(x),
                               [](const SourceConnection& m, uint64_t key) { return PackedKey(Packed(m)) < key; });
    replaced += at != made.end() && PackedKey(Packed(*at)) == PackedKey(x);
  }
  return replaced;
}

namespace {

// The hardest journey from a set of `froms` to one of `tos`: from each, by
// levels of changes, the records reached with at most k changes, until
// every set of `tos` is met (the fewest changes to a set is the first k
// whose records meet it) or nothing more is reached.
HardestJourney HardestBetween(std::span<const RecordSet> froms, std::span<const RecordSet> tos,
                              const std::vector<RecordSet>& onward, const std::vector<RecordSet>& changed) {
  HardestJourney result;
  std::vector<uint32_t> pending;  // the tos not met yet
  for (const RecordSet& from : froms) {
    pending.resize(tos.size());
    for (size_t n = 0; n < tos.size(); ++n) pending[n] = uint32_t(n);
    RecordSet reached{}, level{};
    for (RecordSet todo = from; Any(todo);) {
      const RecordSet& r = onward[size_t(Take(todo))];
      for (size_t w = 0; w < 4; ++w) level[w] |= r[w];
    }
    for (int changes = 0; Any(level); ++changes) {
      for (size_t w = 0; w < 4; ++w) reached[w] |= level[w];
      const size_t before = pending.size();
      std::erase_if(pending, [&](uint32_t n) { return Meet(reached, tos[n]); });
      if (pending.size() < before) result.changes = std::max(result.changes, changes);
      if (pending.empty()) break;
      RecordSet following{};
      for (RecordSet todo = level; Any(todo);) {
        const RecordSet& r = changed[size_t(Take(todo))];
        for (size_t w = 0; w < 4; ++w) following[w] |= r[w];
      }
      for (size_t w = 0; w < 4; ++w) level[w] = following[w] & ~reached[w];
    }
    if (!pending.empty()) result.disconnected = true;
  }
  return result;
}

int Count(const RecordSet& r) {
  return std::popcount(r[0]) + std::popcount(r[1]) + std::popcount(r[2]) + std::popcount(r[3]);
}

bool Within(const RecordSet& part, const RecordSet& whole) {
  return ((part[0] & ~whole[0]) | (part[1] & ~whole[1]) | (part[2] & ~whole[2]) | (part[3] & ~whole[3])) == 0;
}

}  // namespace

HardestJourney FindHardestJourney(int records, std::span<const SourceConnection> connections,
                                  std::span<const RecordSet> stationRecords) {
  const size_t L = size_t(records);
  std::vector<RecordSet> byChange(L, RecordSet{}), inSeat(L, RecordSet{});
  // The connections of one record come one after another (all but a few):
  // gathered in registers, then added to the record's sets.
  for (size_t n = 0; n < connections.size();) {
    const int line = connections[n].fromLine;
    RecordSet change{}, seat{};
    for (; n < connections.size() && connections[n].fromLine == line; ++n)
      AddLeadingTo(change, seat, connections[n].toLine, connections[n].walkTime);
    for (size_t w = 0; w < 4; ++w) {
      byChange[size_t(line)][w] |= change[w];
      inSeat[size_t(line)][w] |= seat[w];
    }
  }
  return FindHardestJourney(byChange, inSeat, stationRecords);
}

HardestJourney FindHardestJourney(std::span<const RecordSet> byChange, std::span<const RecordSet> inSeat,
                                  std::span<const RecordSet> stationRecords) {
  const size_t L = byChange.size();
  // onward[x]: the records the same vehicle runs on to from x, x included;
  // changed[x]: those reached from x by one change and riding on.
  std::vector<RecordSet> onward(L, RecordSet{});
  RecordSet runsOn{};  // the records whose vehicles run on to others
  for (size_t x = 0; x < L; ++x) {
    RecordSet& r = onward[x];
    Add(r, int(x));
    if (Any(inSeat[x])) Add(runsOn, int(x));
    for (RecordSet todo = r; Any(todo);) {
      const RecordSet& next = inSeat[size_t(Take(todo))];
      for (size_t w = 0; w < 4; ++w) {
        todo[w] |= next[w] & ~r[w];
        r[w] |= next[w];
      }
    }
  }
  std::vector<RecordSet> changed(byChange.begin(), byChange.end());
  for (size_t x = 0; x < L; ++x) {
    RecordSet todo = byChange[x];
    for (size_t w = 0; w < 4; ++w) todo[w] &= runsOn[w];
    while (Any(todo)) {
      const RecordSet& r = onward[size_t(Take(todo))];
      for (size_t w = 0; w < 4; ++w) changed[x][w] |= r[w];
    }
  }

  // Stations served by the same records are alike.
  std::vector<RecordSet> sets(stationRecords.begin(), stationRecords.end());
  std::sort(sets.begin(), sets.end());
  sets.erase(std::unique(sets.begin(), sets.end()), sets.end());
  // A station served by all the records of another (and more) is reached
  // from it, and reaches it, as fast: when every pair is linked, the
  // hardest journey lies between two of the sets that hold no other. Their
  // pairs show whether every pair is linked (one that is not has such a
  // pair within it); when not, all pairs are weighed.
  std::vector<RecordSet> least;
  std::vector<std::pair<int, size_t>> bySize(sets.size());
  for (size_t n = 0; n < sets.size(); ++n) bySize[n] = {Count(sets[n]), n};
  std::sort(bySize.begin(), bySize.end());
  for (auto [size, n] : bySize) {
    if (std::none_of(least.begin(), least.end(), [&](const RecordSet& l) { return Within(l, sets[n]); }))
      least.push_back(sets[n]);
  }
  const HardestJourney result = HardestBetween(least, least, onward, changed);
  return result.disconnected ? HardestBetween(sets, sets, onward, changed) : result;
}

}  // namespace ruvex
