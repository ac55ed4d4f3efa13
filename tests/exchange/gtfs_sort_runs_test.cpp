// Sorting run times against std::sort, on values in a few rising runs (as
// a record's runs come day by day), in many, and on the edge cases of the
// merging: no values, one run, one value per run, equal values across runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "exchange/gtfs_sort_runs.h"

namespace ruvex {
namespace {

TEST(GtfsSortRuns, SortsAsStdSortDoes) {
  std::mt19937 random(7);
  std::vector<std::vector<double>> inputs = {
      {}, {5}, {1, 2, 3}, {3, 2, 1}, {2, 2, 1, 1, 2, 2}, {0, 86400, 300, 86700, 600, 86400.5},
  };
  for (int round = 0; round < 300; ++round) {
    // Up to twenty rising runs of times, overlapping one another, then a
    // few shuffled values.
    std::vector<double> v;
    const int runs = 1 + int(random() % 20);
    for (int r = 0; r < runs; ++r) {
      double at = double(random() % 100000) / 4;
      for (int k = int(random() % 300); k > 0; --k) v.push_back(at += double(random() % 1200) / 2);
    }
    if (round % 3 == 0) {
      for (int k = int(random() % 40); k > 0 && !v.empty(); --k) std::swap(v[random() % v.size()], v[random() % v.size()]);
    }
    inputs.push_back(std::move(v));
  }
  std::vector<double> other;
  std::vector<size_t> bounds;
  for (const std::vector<double>& input : inputs) {
    std::vector<double> expected = input, got = input;
    std::sort(expected.begin(), expected.end());
    SortRuns(got, other, bounds);
    ASSERT_EQ(expected, got) << input.size() << " values";
  }
}

}  // namespace
}  // namespace ruvex
