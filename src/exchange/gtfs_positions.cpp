// Stop positions of an imported line record.
#include "exchange/gtfs_positions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ruvex {
namespace {

// 1 / (r * 10 s) for every riding time r.
constexpr std::array<double, 256> kInverseSteps = [] {
  std::array<double, 256> inverse{};
  for (int r = 1; r <= 255; ++r) inverse[size_t(r)] = 1.0 / (double(r) * kSecondsPerUnit);
  return inverse;
}();

// The position nearest to `c` seconds for a riding time of `step` seconds
// (1 / step given as `inverse`), for c / step in [0, 255.5), as rounding
// c / step half up gives it. The product with the inverse is within 1e-13
// of the quotient, so it rounds alike unless the two lie about halfway
// between positions; there the quotient decides.
int NearestPosition(double c, double step, double inverse) {
  const double y = c * inverse + 0.5;
  const int nearest = int(y);
  const double fraction = y - double(nearest);
  if (fraction >= 1e-9 && fraction <= 1 - 1e-9) return nearest;
  const double q = c / step;
  const int whole = int(q);
  return whole + (q - double(whole) >= 0.5 ? 1 : 0);
}

// std::lround without the library call for the values positions come from:
// the fraction x - trunc(x) is exact below 2^52.
long RoundHalfAway(double x) {
  if (!(x >= 0 && x < 0x1p52)) return std::lround(x);
  const long whole = long(x);
  return whole + (x - double(whole) >= 0.5 ? 1 : 0);
}

}  // namespace

bool ChoosePositions(std::span<const double> hops, uint8_t& rideTime, std::vector<int>& positions) {
  const size_t n = hops.size() + 1;
  // Each stop takes a position of its own, after the one before it.
  if (n > size_t(kMaxPositions)) return false;
  std::array<double, kMaxPositions> cum{};
  for (size_t i = 1; i < n; ++i) cum[i] = cum[i - 1] + hops[i - 1];
  std::array<double, 256> error;
  error.fill(-1);
  double best = -1;
  // No stop comes before the position nearest to its time, so a riding
  // time that puts the latest stop past the last position fits none.
  const double latest = *std::max_element(cum.begin(), cum.begin() + long(n));
  const bool forward = *std::min_element(cum.begin(), cum.begin() + long(n)) >= 0;
  // The latest stop's position only falls as the riding time grows: the
  // riding times from the first that fits all fit.
  int shortest = 1;
  while (shortest <= 255 && RoundHalfAway(latest / (double(shortest) * kSecondsPerUnit)) >= kMaxPositions) ++shortest;
  // Going forward, the first stop's position and deviation alone leave
  // most riding times; the loop below ends long before the longest.
  const bool early = forward && n > 1;
  for (int r = shortest; r <= 255; ++r) {
    const double step = double(r) * kSecondsPerUnit;
    const double inverse = kInverseSteps[size_t(r)];
    // The sums only grow stop by stop: once a riding time's sum passes the
    // least whole sum found so far by more than the margin, it can be
    // neither the least nor nearly equal to it, and is left.
    const double bound = best < 0 ? std::numeric_limits<double>::infinity() : best + 2.0 * double(n);
    double sum = 0;
    int at = 0;
    size_t i = 1;
    bool fits = true;
    if (early) {
      at = std::max(1, NearestPosition(cum[1], step, inverse));
      sum = std::fabs(at * step - cum[1]);
      fits = at < kMaxPositions && sum <= bound;
      ++i;
    }
    for (; fits && i < n; ++i) {
      const double c = cum[i];
      // Going forward the times divided lie in [0, 255.5), where rounding
      // is plain.
      const int nearest = forward ? NearestPosition(c, step, inverse) : int(RoundHalfAway(c / step));
      at = std::max(at + 1, nearest);
      sum += std::fabs(at * step - c);
      fits = at < kMaxPositions && sum <= bound;
    }
    if (!fits) {
      // Riding times of more than twice the first hop put the first stop
      // one position on, ever further from its time: once that alone
      // passes the bound, so it does for every longer riding time.
      if (forward && n > 1 && cum[1] < step / 2 && step - cum[1] > bound) break;
      continue;
    }
    error[size_t(r)] = sum;
    if (best < 0 || sum < best) best = sum;
  }
  if (best < 0) return false;
  int chosen = 1;
  for (int r = 255; r >= 1; --r) {
    if (error[size_t(r)] >= 0 && error[size_t(r)] <= best + 2.0 * double(n)) {
      chosen = r;
      break;
    }
  }
  rideTime = uint8_t(chosen);
  positions.assign(n, 0);
  const double step = double(chosen) * kSecondsPerUnit;
  for (size_t i = 1; i < n; ++i) positions[i] = std::max(positions[i - 1] + 1, int(std::lround(cum[i] / step)));
  return true;
}

}  // namespace ruvex
