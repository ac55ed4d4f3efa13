// Medians of the times and gaps of a timetable.
#include "exchange/gtfs_median.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace ruvex {

namespace {

// The middle value of times or gaps; of an even count, the mean of the two
// middle ones; -1 when there are none.
template <typename T>
double PlainMedian(std::span<T> values) {
  if (values.empty()) return -1;
  const size_t mid = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + long(mid), values.end());
  const double upper = double(values[mid]);
  if (values.size() % 2) return upper;
  const double lower = double(*std::max_element(values.begin(), values.begin() + long(mid)));
  return (lower + upper) / 2;
}

}  // namespace

double Median(std::vector<double>& values) { return PlainMedian(std::span<double>(values)); }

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

namespace {

constexpr size_t kCountedGaps = 4096;  // seconds counted per value
constexpr size_t kCountBlock = 64;

}  // namespace

double MedianOfWeightedGaps(std::span<int32_t> values, std::span<const uint8_t> weights, GapCounts& scratch) {
  size_t total = 0;
  for (uint8_t w : weights) total += w;
  std::vector<int32_t>& large = scratch.large;
  large.clear();
  // Few values, or any below 0: written out, the plain way.
  auto plain = [&] {
    large.clear();
    for (size_t i = 0; i < values.size(); ++i) {
      for (uint8_t k = 0; k < weights[i]; ++k) large.push_back(values[i]);
    }
    return PlainMedian(std::span<int32_t>(large));
  };
  if (total < kCountBlock) return plain();
  // Zero where they were grown, and cleared after each use.
  std::vector<uint32_t>& counts = scratch.counts;
  counts.resize(kCountedGaps);
  std::vector<uint32_t>& blocks = scratch.blocks;
  blocks.resize(kCountedGaps / kCountBlock);
  int32_t lowest = 0;
  uint32_t* const count = counts.data();
  uint32_t* const blockCount = blocks.data();
  for (size_t i = 0; i < values.size(); ++i) {
    const int32_t v = values[i];
    lowest = std::min(lowest, v);
    if (uint32_t(v) < kCountedGaps) {
      count[size_t(v)] += weights[i];
      blockCount[size_t(v) / kCountBlock] += weights[i];
    } else {
      for (uint8_t k = 0; k < weights[i]; ++k) large.push_back(v);
    }
  }
  const size_t counted = total - large.size();
  // The value at `rank` in order: among the counted ones, block by block,
  // or among the large ones.
  auto at = [&](size_t rank) -> double {
    if (rank >= counted) {
      const size_t k = rank - counted;
      std::nth_element(large.begin(), large.begin() + long(k), large.end());
      return large[k];
    }
    size_t block = 0;
    for (; rank >= blocks[block]; ++block) rank -= blocks[block];
    for (size_t v = block * kCountBlock;; ++v) {
      if (rank < counts[v]) return double(v);
      rank -= counts[v];
    }
  };
  double median = -1;
  if (lowest >= 0) {
    const size_t mid = total / 2;
    const double upper = at(mid);
    median = total % 2 ? upper : (at(mid - 1) + upper) / 2;
  }
  // Cleared value by value: the values are fewer than the counts of the
  // blocks they touch.
  for (int32_t v : values) {
    if (uint32_t(v) >= kCountedGaps) continue;
    counts[size_t(v)] = 0;
    blocks[size_t(v) / kCountBlock] = 0;
  }
  return lowest < 0 ? plain() : median;
}

void GapTally::AddGapsOf(std::span<const uint64_t> bits, const int32_t* timeOf) {
  size_t w = 0;
  while (w < bits.size() && !bits[w]) ++w;
  if (w == bits.size()) return;
  // The first time is taken as its own neighbour: its gap of 0 is taken
  // off again below, so that the loop has no case of its own for it.
  int32_t last = timeOf[w * 64 + size_t(std::countr_zero(bits[w]))];
  uint32_t* const counts = counts_.data();
  uint64_t used = used_;
  size_t n = 0;
  for (; w < bits.size(); ++w) {
    const int32_t* const times = timeOf + w * 64;
    for (uint64_t m = bits[w]; m; m &= m - 1) {
      const int32_t time = times[std::countr_zero(m)];
      const uint32_t gap = uint32_t(time - last);
      last = time;
      if (gap < kCountedGap) {
        ++counts[gap];
        used |= uint64_t(1) << (gap / 64);
      } else {
        large_.push_back(int32_t(gap));
      }
      ++n;
    }
  }
  --counts[0];
  used_ = used;
  total_ += n - 1;
}

// The counted gaps all lie below the large ones: the ranks mid - 1 and mid
// are found among the counts, block by block, or among the large gaps.
double GapTally::TakeMedian(int32_t unit) {
  double median = -1;
  if (total_ > 0) {
    const size_t counted = total_ - large_.size();
    auto at = [&](size_t rank) -> int64_t {
      if (rank >= counted) {
        const size_t k = rank - counted;
        std::nth_element(large_.begin(), large_.begin() + long(k), large_.end());
        return large_[k];
      }
      for (uint64_t m = used_;; m &= m - 1) {
        const size_t first = size_t(std::countr_zero(m)) * 64;
        uint32_t inBlock = 0;
        for (size_t v = first; v < first + 64; ++v) inBlock += counts_[v];
        if (rank >= inBlock) {
          rank -= inBlock;
          continue;
        }
        for (size_t v = first;; ++v) {
          if (rank < counts_[v]) return int64_t(v);
          rank -= counts_[v];
        }
      }
    };
    const size_t mid = total_ / 2;
    const double upper = double(at(mid) * unit);
    median = total_ % 2 ? upper : (double(at(mid - 1) * unit) + upper) / 2;
  }
  for (uint64_t m = used_; m; m &= m - 1) std::fill_n(counts_.begin() + long(std::countr_zero(m)) * 64, 64, 0u);
  used_ = 0;
  large_.clear();
  total_ = 0;
  return median;
}

}  // namespace ruvex
