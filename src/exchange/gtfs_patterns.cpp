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

StopPatternTable::StopPatternTable(size_t expected) {
  slots_.assign(std::bit_ceil(std::max<size_t>(16, expected * 2)), -1);
  keys_.reserve(expected);
}

uint64_t StopPatternTable::Fingerprint(int route, int direction, std::span<const int> stations) {
  uint64_t h = Mix(Mix(uint64_t(uint32_t(route)), uint64_t(uint32_t(direction))), stations.size());
  for (int s : stations) h = Mix(h, uint64_t(uint32_t(s)));
  return h ^ (h >> 29);
}

int StopPatternTable::Add(uint64_t fingerprint, int route, int direction, std::span<const int> stations,
                          bool& added) {
  const size_t mask = slots_.size() - 1;
  for (size_t at = size_t(fingerprint) & mask;; at = (at + 1) & mask) {
    const int32_t k = slots_[at];
    if (k < 0) {
      added = true;
      slots_[at] = int32_t(keys_.size());
      keys_.push_back({fingerprint, route, direction, stations});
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
  for (size_t k = 0; k < keys_.size(); ++k) {
    size_t at = size_t(keys_[k].fingerprint) & mask;
    while (slots_[at] >= 0) at = (at + 1) & mask;
    slots_[at] = int32_t(k);
  }
}

}  // namespace ruvex
