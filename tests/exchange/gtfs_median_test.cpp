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

// The gaps between the set bits of a set of times against the same times
// picked out, their gaps written out and given to Median: sets empty, of
// one time and of many, in every word or few, gaps past the counted range
// (a weekend without service) on either side of the middle; one tally
// reused throughout, so that a count left behind shows in a later round.
TEST(GtfsMedian, TallyOfASetsGapsAgreesWithThePlainMedian) {
  std::mt19937 random(20261228);
  GapTally tally;
  for (int round = 0; round < 3000; ++round) {
    const size_t words = 1 + random() % 40;
    std::vector<int32_t> timeOf(words * 64);
    int32_t at = int32_t(random() % 100);
    const unsigned largeOdds = random() % 4;  // 0: gaps all counted
    for (int32_t& t : timeOf) {
      at += 1 + int32_t(random() % 8 ? random() % 90 : random() % 3000);
      if (largeOdds && random() % 64 < largeOdds) at += int32_t(GapTally::kCountedGap + random() % 9000);
      t = at;
    }
    std::vector<uint64_t> bits(words);
    const unsigned density = random() % 5;  // 0: a single time, or none
    std::vector<int32_t> picked;
    for (size_t k = 0; k < timeOf.size(); ++k) {
      const bool set = density ? random() % 8 < 2 * density : k == 64 * (words - 1) && round % 2;
      if (!set) continue;
      bits[k / 64] |= uint64_t(1) << (k % 64);
      picked.push_back(timeOf[k]);
    }
    const int32_t unit = round % 3 ? 60 : 30;
    std::vector<double> gaps;
    for (size_t i = 1; i < picked.size(); ++i) gaps.push_back(double(picked[i] - picked[i - 1]) * unit);
    const double expected = Median(gaps);
    tally.AddGapsOf(bits, timeOf.data());
    ASSERT_EQ(expected, tally.TakeMedian(unit)) << "round " << round << ", " << picked.size() << " times";
  }
}

}  // namespace
}  // namespace ruvex
