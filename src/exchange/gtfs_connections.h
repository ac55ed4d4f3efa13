// Pieces of the GTFS import's connections and change limit: lists kept in
// one array each, rides along the records numbered so that two rides
// compare in one step, and the changes the hardest journey needs, over sets
// of records as bits.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "network/network_source.h"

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

}  // namespace ruvex
