// The distinct stop patterns of a feed's trips.
#include "exchange/gtfs_patterns.h"

#include <algorithm>
#include <bit>

namespace ruvex {
namespace {

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h * 0xff51afd7ed558ccdull;
}

}  // namespace

// Twice the expected count, rounded up to a power of two so that a mask can replace the modulo:
// 100 expected patterns give 256 slots.
StopPatternTable::StopPatternTable(size_t expected) {
  slots_.assign(std::bit_ceil(std::max<size_t>(16, expected * 2)), -1);
  keys_.reserve(expected);
}

uint64_t StopPatternTable::Fingerprint(int route, int direction, std::span<const int> stations) {
  // Four lanes side by side, so that each station costs a multiply that
  // does not wait for the one before; mixed well once at the end.
  constexpr uint64_t k = 0x9e3779b97f4a7c15ull;
  // The length is part of the seed, so lists that differ only in trailing stations start from
  // different lanes.
  uint64_t lane[4] = {uint64_t(uint32_t(route)) + 1, uint64_t(uint32_t(direction)) + 2, stations.size() + 3, 4};
  size_t i = 0;
  for (; i + 4 <= stations.size(); i += 4) {
    for (size_t l = 0; l < 4; ++l) lane[l] = (lane[l] ^ uint32_t(stations[i + l])) * k;
  }
  for (; i < stations.size(); ++i) lane[0] = (lane[0] ^ uint32_t(stations[i])) * k;
  uint64_t h = Mix(Mix(Mix(lane[0], lane[1]), lane[2]), lane[3]);
  // Add takes the slot from the low bits, so the high bits are folded down into them.
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  return h ^ (h >> 33);
}

int StopPatternTable::Add(uint64_t fingerprint, int route, int direction, std::span<const int> stations,
                          bool& added) {
  const size_t mask = slots_.size() - 1;
  // Linear probing ends because at least half of the slots are free between calls.
  for (size_t at = size_t(fingerprint) & mask;; at = (at + 1) & mask) {
    const int32_t k = slots_[at];
    if (k < 0) {
      added = true;
      slots_[at] = int32_t(keys_.size());
      keys_.push_back({fingerprint, route, direction, stations});
      // The key must already be in keys_, from which Grow refills the slots. With 16 slots the
      // ninth pattern triggers it (18 > 16).
      if (keys_.size() * 2 > slots_.size()) Grow();
      return int(keys_.size()) - 1;
    }
    const Key& key = keys_[size_t(k)];
    if (key.fingerprint == fingerprint && key.route == route && key.direction == direction &&
        std::equal(key.stations.begin(), key.stations.end(), stations.begin(), stations.end())) {
      added = false;
      return k;
    }
  }
}

void StopPatternTable::Grow() {
  slots_.assign(slots_.size() * 2, -1);
  const size_t mask = slots_.size() - 1;
  // The keys are known to be distinct, so each takes the first free slot without comparison and
  // keeps its number.
  for (size_t k = 0; k < keys_.size(); ++k) {
    size_t at = size_t(keys_[k].fingerprint) & mask;
    while (slots_[at] >= 0) at = (at + 1) & mask;
    slots_[at] = int32_t(k);
  }
}

}  // namespace ruvex
