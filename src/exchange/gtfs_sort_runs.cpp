// Sorting values that mostly come in rising runs.
#include "exchange/gtfs_sort_runs.h"

#include <algorithm>

namespace ruvex {

// Sorts in place: notes where the values fall, then merges neighbouring rising runs, about halving
// their number each round, with `other` taking a round's output before the vectors swap.
void SortRuns(std::vector<double>& values, std::vector<double>& other, std::vector<size_t>& bounds) {
  bounds.assign(1, 0);
  for (size_t i = 1; i < values.size(); ++i) {
    if (values[i] < values[i - 1]) bounds.push_back(i);
  }
  bounds.push_back(values.size());
  if (bounds.size() - 1 > std::max<size_t>(8, values.size() / 32)) {
    std::sort(values.begin(), values.end());
    return;
  }
  other.resize(values.size());
  while (bounds.size() > 2) {
    const size_t runs = bounds.size() - 1;
    size_t kept = 1;
    for (size_t k = 0; k < runs; k += 2) {
      // An odd last run is merged with an empty range, which copies it, so that `other` is
      // complete before the swap.
      const size_t end = k + 1 < runs ? bounds[k + 2] : bounds[k + 1];
      std::merge(values.begin() + long(bounds[k]), values.begin() + long(bounds[k + 1]),
                 values.begin() + long(bounds[k + 1]), values.begin() + long(end), other.begin() + long(bounds[k]));
      bounds[kept++] = end;
    }
    bounds.resize(kept);
    values.swap(other);
  }
}

}  // namespace ruvex
