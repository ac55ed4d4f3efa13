// Stop patterns told apart by their route, direction and stations, numbered
// in the order first seen: against a map of the same keys on random trips,
// with the table's own fingerprints and with fingerprints that collide on
// purpose (so that only the stations tell patterns apart), growing from a
// small table.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "exchange/gtfs_patterns.h"

namespace ruvex {
namespace {

TEST(GtfsPatterns, NumberedAsAMapOfTheirStationsNumbersThem) {
  std::mt19937 random(42);
  struct Trip {
    int route, direction;
    std::vector<int> stations;
  };
  std::vector<Trip> trips;
  for (int k = 0; k < 3000; ++k) {
    Trip t{int(random() % 4), int(random() % 3) - 1, {}};
    const int length = 1 + int(random() % 6);
    for (int s = 0; s < length; ++s) t.stations.push_back(int(random() % 5));
    trips.push_back(std::move(t));
  }
  // The same stations under another route or direction are another pattern.
  trips.push_back({0, 0, {1, 2, 3}});
  trips.push_back({0, 1, {1, 2, 3}});
  trips.push_back({1, 0, {1, 2, 3}});
  trips.push_back({0, 0, {}});
  for (int weak = 0; weak < 3; ++weak) {
    SCOPED_TRACE(weak == 0 ? "own fingerprints" : weak == 1 ? "all fingerprints equal" : "fingerprints of the length");
    std::map<std::tuple<int, int, std::vector<int>>, int> expected;
    StopPatternTable table(weak == 0 ? 16 : 2);
    for (const Trip& t : trips) {
      const uint64_t fingerprint = weak == 0   ? StopPatternTable::Fingerprint(t.route, t.direction, t.stations)
                                   : weak == 1 ? 7
                                               : t.stations.size();
      auto [it, isNew] = expected.emplace(std::make_tuple(t.route, t.direction, t.stations), int(expected.size()));
      bool added = false;
      ASSERT_EQ(it->second, table.Add(fingerprint, t.route, t.direction, t.stations, added));
      ASSERT_EQ(isNew, added);
    }
    EXPECT_EQ(expected.size(), table.size());
  }
}

}  // namespace
}  // namespace ruvex
