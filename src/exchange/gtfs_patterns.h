// The distinct stop patterns of a feed's trips: trips of one route and
// direction that stop at the same stations in the same order share one.
// Each trip's stations are looked up once, through a fingerprint of them in
// an open-addressed table, and compared in full only with patterns of the
// same fingerprint.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ruvex {

class StopPatternTable {
 public:
  // Room for about `expected` patterns before the table grows.
  explicit StopPatternTable(size_t expected = 16);

  // A fingerprint of a pattern: equal patterns have equal fingerprints.
  static uint64_t Fingerprint(int route, int direction, std::span<const int> stations);

  // The number of the pattern (route, direction, stations), numbered in the
  // order they are first added; `added` tells whether it is new. Any
  // fingerprint that equal patterns share will do (Fingerprint, or a weaker
  // one): patterns are told apart by their stations. The stations are not
  // copied and must outlive the table.
  int Add(uint64_t fingerprint, int route, int direction, std::span<const int> stations, bool& added);

  size_t size() const { return keys_.size(); }

 private:
  struct Key {
    uint64_t fingerprint;
    int route, direction;
    std::span<const int> stations;
  };
  void Grow();

  std::vector<Key> keys_;       // per pattern
  std::vector<int32_t> slots_;  // pattern numbers, -1 for free slots; a power of two long
};

}  // namespace ruvex
