// Pieces of the GTFS import's connections and change limit: lists kept in
// one array each, rides along the records numbered so that two rides
// compare in one step, the changes that can gain something weighed a block
// of places at a time, connections packed in 64 bits and put in their
// stored form, and the changes the hardest journey needs, over sets of
// records as bits.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "network/network_source.h"
#include "network/network_writer.h"

namespace ruvex {

// Lists of items in one array: list i is items[first[i], first[i + 1]).
template <class T>
struct FlatLists {
  std::vector<T> items;
  std::vector<uint32_t> first{0};

  size_t size() const { return first.size() - 1; }
  std::span<const T> operator[](size_t i) const {
    return {items.data() + first[i], items.data() + first[i + 1]};
  }
};

// Numbers for the rides along records: from a stop of a record to its last
// stop (forward) or to its first (backward). Two rides get one number
// exactly when they meet the same stations in the same order; the empty
// ride is 0. Both are indexed like recordStops.items.
struct RideNumbers {
  std::vector<uint32_t> forward, backward;
};

// recordStops: per record, the stations of its stops in position order
// (each at least 0).
void NumberRides(const FlatLists<int>& recordStops, RideNumbers& rides);

// Where records stop at the stations, as the changes see them: one entry
// per place in columns, so that the changes from one place to all the
// others at its station are worked out side by side.
struct ChangePlaces {
  std::vector<int32_t> line;               // its record
  std::vector<int32_t> previous, next;     // the stations of the record's stops before and after; -1 at the ends
  std::vector<uint32_t> forward, backward; // the numbers of the rides from it to the record's ends (NumberRides)
  std::vector<uint32_t> flags;             // kPlace* bits
};
inline constexpr uint32_t kPlaceTwoWay = 1;     // its record is ridden both ways
inline constexpr uint32_t kPlaceCircle = 2;     // its record is a circle line
inline constexpr uint32_t kPlaceFirstStop = 4;  // the record's first stop
inline constexpr uint32_t kPlaceLastStop = 8;   // the record's last stop

// The places are weighed in blocks: each column has room for kPlaceBlock - 1
// places past the last (of any value), and `keep` for whole blocks.
inline constexpr size_t kPlaceBlock = 16;

// For each place n in [first, end): keep[n - first] = 1 when a change from
// place `from` to it can gain something, else 0. Not to the same record;
// not where the two records run together through the station (changing
// where they meet or part does as well); not when every way the second can
// be ridden from the station meets the same stops as a way the first can
// be ridden from there (the same ride number), unless one is a circle
// line; and nobody rides a one-way record to its first stop, nor boards
// one at its last stop to ride on.
void MarkGainfulChanges(const ChangePlaces& places, size_t from, size_t first, size_t end, uint8_t* keep);

// A connection in 64 bits, so that packed connections sort in stored order:
// by the record and position they leave, then by those they reach (each
// below 4096), with the walk in the lowest byte.
inline uint64_t PackConnection(int fromLine, int fromIndex, int toLine, int toIndex, uint8_t walk) {
  return uint64_t(uint32_t(fromLine)) << 48 | uint64_t(uint32_t(fromIndex)) << 36 |
         uint64_t(uint32_t(toLine)) << 24 | uint64_t(uint32_t(toIndex)) << 12 | walk;
}
inline uint64_t PackedKey(uint64_t packed) { return packed >> 12; }  // all but the walk
inline SourceConnection UnpackConnection(uint64_t x) {
  return {int(x >> 48), int(x >> 36 & 0xFFF), int(x >> 24 & 0xFFF), int(x >> 12 & 0xFFF), uint8_t(x)};
}

// Appends to `out` (room for end - first) `base | targets[n]` for each place
// n in [first, end) a change from place `from` can gain something at
// (MarkGainfulChanges), in place order, and returns how many. With
// `marked`, the marks CountGainfulChanges left there are taken instead.
size_t AppendGainfulChanges(const ChangePlaces& places, size_t from, size_t first, size_t end,
                            const uint64_t* targets, uint64_t base, uint64_t* out,
                            const uint8_t* marked = nullptr);
// How many AppendGainfulChanges would append; the marks are left in
// `marked` (room for whole blocks) when given.
size_t CountGainfulChanges(const ChangePlaces& places, size_t from, size_t first, size_t end,
                           uint8_t* marked = nullptr);

// The connections as stored (as BuildConnections gives them): `made` in
// stored order with distinct keys (lines and positions below 4096), then
// `added` (made later, in any order; of two with one key the later is
// kept, so that one of `added` replaces one of `made`), then the station
// links: from each walk one to every place at its target station, as
// `placeTargets` (PackConnection(0, 0, line, position, 0)) lists them,
// station x's at [placeFirst[x], placeFirst[x + 1]) in line and position
// order.
struct StoredWalk {
  int fromStation, toStation;
  uint8_t walk;
};
void StoreConnections(std::span<const SourceConnection> made, std::span<const SourceConnection> added,
                      std::span<const StoredWalk> walks, std::span<const uint64_t> placeTargets,
                      std::span<const uint32_t> placeFirst, const std::vector<SourceLine>& lines,
                      BuiltConnections& stored);

// How many of `added` have the key of one of `made` (sorted, distinct keys)
// or of a later one of `added`: those the stored connections hold once.
size_t ReplacedConnections(std::span<const SourceConnection> made, std::span<const SourceConnection> added);

// A set of records (at most 256) as bits.
using RecordSet = std::array<uint64_t, 4>;

struct HardestJourney {
  int changes = -1;           // -1 when no two stations are linked
  bool disconnected = false;  // some station cannot be reached from another
};

// The changes the hardest journey between two stations needs, given the
// connections between `records` records (a walk counts one change, a run
// in the same vehicle none) and the records serving each station: the
// largest over pairs of stations of the fewest changes from a record of the
// first to a record of the second.
HardestJourney FindHardestJourney(int records, std::span<const SourceConnection> connections,
                                  std::span<const RecordSet> stationRecords);

// The same from the records each record's connections lead to: byChange
// with a change or walk, inSeat in the same vehicle (one set per record).
HardestJourney FindHardestJourney(std::span<const RecordSet> byChange, std::span<const RecordSet> inSeat,
                                  std::span<const RecordSet> stationRecords);

// Adds the record a connection leads to to `byChange` (with a walk) or
// `inSeat` (none), as the hardest journey sees them.
inline void AddLeadingTo(RecordSet& byChange, RecordSet& inSeat, int toLine, uint8_t walk) {
  const uint64_t bit = uint64_t(1) << (toLine % 64);
  const size_t w = size_t(toLine) / 64;
  byChange[w] |= walk > 0 ? bit : 0;
  inSeat[w] |= walk > 0 ? 0 : bit;
}

}  // namespace ruvex
