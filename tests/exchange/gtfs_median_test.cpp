// Medians of timetable values: the counting median agrees with the plain
// one bit for bit, on both sides of its bound on distinct values.
#include "exchange/gtfs_median.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

namespace ruvex {
namespace {

TEST(GtfsMedian, MiddleValueOrMeanOfTheTwo) {
  struct Case {
    const char* name;
    std::vector<double> values;
    double median;
  };
  const Case cases[] = {
      {"none", {}, -1},
      {"one", {300}, 300},
      {"odd count, unordered", {900, 300, 600}, 600},
      {"even count: the mean of the middle two", {600, 300, 900, 1200}, 750},
      {"repeated values", {300, 300, 300, 600, 300, 600}, 300},
      {"middle pair spans two values", {300, 300, 600, 600}, 450},
      {"halves and zero", {0, 0.5, 0.5, 90.5, 0}, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> plain = c.values, few = c.values;
    EXPECT_EQ(c.median, Median(plain));
    EXPECT_EQ(c.median, MedianOfFew(few));
  }
}

TEST(GtfsMedian, CountingAgreesWithThePlainMedian) {
  std::mt19937 random(20261225);
  for (int round = 0; round < 20000; ++round) {
    // Up to 90 distinct values: the counting median gives up past 64.
    const int distinct = 1 + int(random() % 90);
    std::vector<double> values(random() % 300);
    for (double& v : values) {
      const int k = int(random() % unsigned(distinct));
      v = random() % 8 ? k * 60.0 : k * 0.5;
      if (random() % 40 == 0) v = -v;
    }
    std::vector<double> plain = values, few = values;
    const double expected = Median(plain), got = MedianOfFew(few);
    ASSERT_TRUE(std::bit_cast<uint64_t>(expected) == std::bit_cast<uint64_t>(got) || (expected == 0 && got == 0))
        << "round " << round << ": " << expected << " against " << got;
  }
}

// The counting median of whole seconds against the plain one: small and
// large counts, gaps past the counted range (overnight gaps) on either side
// of the middle, and negative values, which take the plain way.
TEST(GtfsMedian, GapCountingAgreesWithThePlainMedian) {
  std::mt19937 random(20261226);
  GapCounts counts;
  for (int round = 0; round < 5000; ++round) {
    std::vector<int32_t> gaps(random() % 400);
    const int large = int(random() % 5);  // 0: none past the range; 4: half of them
    for (int32_t& g : gaps) {
      g = int32_t(random() % 8 ? 60 * (1 + random() % 20) : random() % 4096);
      if (large && random() % 8 < unsigned(large)) g = int32_t(4090 + random() % 90000);
      if (round % 50 == 49 && random() % 30 == 0) g = -g;
    }
    std::vector<double> plain(gaps.begin(), gaps.end());
    const double expected = Median(plain);
    std::vector<int32_t> counted = gaps;
    const std::vector<uint8_t> once(gaps.size(), 1);
    ASSERT_EQ(expected, MedianOfWeightedGaps(counted, once, counts))
        << "round " << round << ", " << gaps.size() << " gaps";
  }
  // The counts are left zero for the next call.
  for (uint32_t c : counts.counts) ASSERT_EQ(0u, c);
  for (uint32_t c : counts.blocks) ASSERT_EQ(0u, c);
}

// Values with weights against the same values written out, each as many
// times as its weight: few and many in all, large and negative ones.
TEST(GtfsMedian, WeightedGapsAgreeWithTheGapsWrittenOut) {
  std::mt19937 random(20261227);
  GapCounts counts;
  for (int round = 0; round < 5000; ++round) {
    std::vector<int32_t> values(random() % 200);
    std::vector<uint8_t> weights(values.size());
    std::vector<int32_t> written;
    for (size_t i = 0; i < values.size(); ++i) {
      values[i] = int32_t(random() % 4 ? 60 * (1 + random() % 30) : random() % 20000);
      if (round % 50 == 49 && random() % 30 == 0) values[i] = -values[i];
      weights[i] = uint8_t(1 + random() % (round % 3 ? 5 : 1));
      written.insert(written.end(), weights[i], values[i]);
    }
    std::vector<double> plain(written.begin(), written.end());
    const double expected = Median(plain);
    ASSERT_EQ(expected, MedianOfWeightedGaps(values, weights, counts)) << "round " << round;
  }
  for (uint32_t c : counts.counts) ASSERT_EQ(0u, c);
}

}  // namespace
}  // namespace ruvex
