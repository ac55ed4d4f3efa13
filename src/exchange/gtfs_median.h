// Medians of the times and gaps of a timetable. Both reorder the values
// they are given; both give -1 when there are none.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ruvex {

// The middle value; of an even count, the mean of the two middle ones.
double Median(std::vector<double>& values);
// The same median, found faster when few of the values are distinct (as
// the gaps and riding times of a timetable are): each distinct value is
// counted, and the middle ones are found among them in order. With few
// values, or many distinct ones, it is Median.
double MedianOfFew(std::vector<double>& values);

// What MedianOfWeightedGaps keeps between calls: a count per small value
// and per block of 64 of them, zero between calls, and the values too
// large to count.
struct GapCounts {
  std::vector<uint32_t> counts;
  std::vector<uint32_t> blocks;
  std::vector<int32_t> large;
};

// The median of whole seconds (the gaps between departures), each occurring
// weights[i] times (at least once), as Median gives it of the values
// written out, without writing them out: gaps below about an hour and a
// quarter are counted per value and the middle ones found by walking the
// counts of the blocks, then of the values in one; larger ones are picked
// out on their own. Only the counts used are cleared again. Few values, or
// any below 0, take the plain way.
double MedianOfWeightedGaps(std::span<int32_t> values, std::span<const uint8_t> weights, GapCounts& scratch);

// The gaps between neighbouring times of a set, tallied for their median:
// gaps below kCountedGap are counted per value (and the blocks of 64
// values in use marked), larger ones kept aside.
class GapTally {
 public:
  static constexpr uint32_t kCountedGap = 4096;

  GapTally() : counts_(kCountedGap, 0) {}

  // Tallies the gaps between the times of neighbouring bits set in `bits`,
  // bit k standing for time timeOf[k]; the times grow with k.
  void AddGapsOf(std::span<const uint64_t> bits, const int32_t* timeOf);

  // The median of the gaps tallied, in seconds (`unit` seconds a unit of
  // the times), as Median gives it of them written out; -1 when there are
  // none. Clears the tally for the next set.
  double TakeMedian(int32_t unit);

 private:
  std::vector<uint32_t> counts_;
  uint64_t used_ = 0;  // bit b: some count in [64 b, 64 b + 64) is not 0
  std::vector<int32_t> large_;
  size_t total_ = 0;
};

}  // namespace ruvex
