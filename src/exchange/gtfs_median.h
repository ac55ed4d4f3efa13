// Medians of the times and gaps of a timetable. Both reorder the values
// they are given; both give -1 when there are none.
#pragma once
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

}  // namespace ruvex
