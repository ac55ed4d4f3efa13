// Stop positions of imported records against a plain reference that tries
// every riding time on every stop, on hops that each hold one hard case
// (ties halfway between positions, hops that go back, patterns that do not
// fit) and on random ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "exchange/gtfs_positions.h"

namespace ruvex {
namespace {

struct Chosen {
  bool fits = false;
  int rideTime = 0;
  std::vector<int> positions;
  bool operator==(const Chosen&) const = default;
};

// Every riding time from 10 s to 2550 s, each over all the stops: the stop
// at the position nearest to its time from the first, after the one before;
// the least total deviation within 255 positions, and of the riding times
// within two seconds per stop of it the largest.
Chosen Reference(const std::vector<double>& hops) {
  const size_t n = hops.size() + 1;
  std::vector<double> cum(n, 0);
  for (size_t i = 1; i < n; ++i) cum[i] = cum[i - 1] + hops[i - 1];
  const double latest = *std::max_element(cum.begin(), cum.end());
  std::vector<double> error(256, -1);
  double best = -1;
  for (int r = 1; r <= 255; ++r) {
    const double step = r * 10.0;
    if (std::lround(latest / step) >= 255) continue;
    double sum = 0;
    int at = 0;
    bool fits = true;
    for (size_t i = 1; i < n && fits; ++i) {
      at = std::max(at + 1, int(std::lround(cum[i] / step)));
      fits = at < 255;
      sum += std::fabs(at * step - cum[i]);
    }
    if (!fits) continue;
    error[size_t(r)] = sum;
    if (best < 0 || sum < best) best = sum;
  }
  Chosen c;
  if (best < 0) return c;
  c.fits = true;
  for (int r = 255; r >= 1; --r) {
    if (error[size_t(r)] >= 0 && error[size_t(r)] <= best + 2.0 * double(n)) {
      c.rideTime = r;
      break;
    }
  }
  c.positions.assign(n, 0);
  for (size_t i = 1; i < n; ++i)
    c.positions[i] = std::max(c.positions[i - 1] + 1, int(std::lround(cum[i] / (c.rideTime * 10.0))));
  return c;
}

Chosen Chosen_(const std::vector<double>& hops) {
  Chosen c;
  uint8_t rideTime = 0;
  c.fits = ChoosePositions(hops, rideTime, c.positions);
  if (!c.fits) {
    c.positions.clear();
    return c;
  }
  c.rideTime = rideTime;
  return c;
}

TEST(GtfsPositions, MatchTheReferenceOnHardCases) {
  struct Case {
    const char* name;
    std::vector<double> hops;
    bool fits;
  };
  const Case cases[] = {
      {"one hop", {120}, true},
      {"no hops at all", {}, true},
      {"whole minutes: several riding times fit exactly", {120, 180, 60, 300, 900, 120}, true},
      {"every stop halfway between two positions of some riding times", {15, 30, 45, 75, 105, 15, 45}, true},
      // At 850 s, 1275 s lies halfway between positions 1 and 2, where a
      // product with the inverse of 850 falls short of 1.5.
      {"a stop halfway between two positions of a long riding time", {1275, 425, 171700}, true},
      {"quarter seconds, as medians of mean times give them", {90.25, 89.75, 120.5, 0.25, 150.75}, true},
      {"a first hop far longer than the rest", {1800, 60, 60, 60, 60, 60, 60}, true},
      {"a first hop of nothing", {0, 0, 120, 0, 180}, true},
      {"a hop that goes back", {300, -120, 240, 60}, true},
      {"hops that go back before the first stop", {-200, -100, 600, 30}, true},
      {"254 stops of a minute", std::vector<double>(253, 60), true},
      {"255 stops: one more than positions allow past the first", std::vector<double>(255, 60), false},
      {"too long for 255 positions of the longest riding time", std::vector<double>(100, 9000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Chosen expected = Reference(c.hops);
    EXPECT_EQ(c.fits, expected.fits);
    EXPECT_EQ(expected, Chosen_(c.hops));
  }
}

TEST(GtfsPositions, MatchTheReferenceOnRandomHops) {
  std::mt19937 random(20261225);
  const int rounds = std::getenv("RUVEX_LONG_TESTS") ? 200000 : 4000;
  for (int round = 0; round < rounds; ++round) {
    const int n = 1 + int(random() % (round % 10 == 0 ? 250 : 30));
    std::vector<double> hops(size_t(n) - 1);
    const int kind = int(random() % 4);
    for (double& h : hops) {
      switch (kind) {
        case 0: h = 30.0 * double(random() % 20); break;              // whole half minutes
        case 1: h = 0.25 * double(random() % 4000); break;            // quarter seconds
        case 2: h = std::ldexp(double(random()), -20) * 0.7; break;   // any fraction
        default: h = double(int(random() % 700) - 100); break;         // some going back
      }
    }
    const Chosen expected = Reference(hops);
    const Chosen got = Chosen_(hops);
    ASSERT_EQ(expected, got) << "round " << round << ", " << n << " stops, kind " << kind;
  }
}

}  // namespace
}  // namespace ruvex
