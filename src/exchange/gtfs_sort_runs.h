// Sorting values that mostly come in rising runs, as the times of a
// record's runs do when a feed lists its trips in time order.
#pragma once
#include <cstddef>
#include <vector>

namespace ruvex {

// Sorts `values` ascending: its rising runs are merged two by two (through
// `other`), or, when there are many runs, the values are sorted as they
// are. `other` and `bounds` are scratch space.
void SortRuns(std::vector<double>& values, std::vector<double>& other, std::vector<size_t>& bounds);

}  // namespace ruvex
