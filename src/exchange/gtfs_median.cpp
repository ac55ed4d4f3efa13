// Medians of the times and gaps of a timetable.
#include "exchange/gtfs_median.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace ruvex {

double Median(std::vector<double>& values) {
  if (values.empty()) return -1;
  size_t mid = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + long(mid), values.end());
  double upper = values[mid];
  if (values.size() % 2) return upper;
  double lower = *std::max_element(values.begin(), values.begin() + long(mid));
  return (lower + upper) / 2;
}

// Distinct values are told apart by their bits, 0 written one way.
double MedianOfFew(std::vector<double>& values) {
  constexpr size_t kSlots = 128, kMaxDistinct = 64;
  if (values.size() < kMaxDistinct) return Median(values);  // counting would not pay
  std::array<double, kSlots> value;
  std::array<uint64_t, kSlots> bitsOf;
  std::array<size_t, kSlots> count{};
  size_t distinct = 0;
  for (double x : values) {
    if (x == 0) x = 0;  // -0 counts as 0
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    size_t at = size_t((bits * 0x9E3779B97F4A7C15ull) >> 57);
    while (count[at] && bitsOf[at] != bits) at = (at + 1) % kSlots;
    if (!count[at]) {
      if (++distinct > kMaxDistinct || std::isnan(x)) return Median(values);
      bitsOf[at] = bits;
      value[at] = x;
    }
    ++count[at];
  }
  if (values.empty()) return -1;
  std::array<std::pair<double, size_t>, kMaxDistinct> sorted;
  size_t m = 0;
  for (size_t at = 0; at < kSlots; ++at) {
    if (count[at]) sorted[m++] = {value[at], count[at]};
  }
  std::sort(sorted.begin(), sorted.begin() + long(m));
  // The values at positions mid - 1 and mid of the values in order.
  const size_t mid = values.size() / 2;
  auto at = [&](size_t position) {
    for (size_t k = 0;; ++k) {
      if (position < sorted[k].second) return sorted[k].first;
      position -= sorted[k].second;
    }
  };
  const double upper = at(mid);
  if (values.size() % 2) return upper;
  return (at(mid - 1) + upper) / 2;
}

}  // namespace ruvex
