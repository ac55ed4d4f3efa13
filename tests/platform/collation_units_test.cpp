// The tables the build made for the station-name collator agree with the
// collator itself.
#include "platform/collation_units.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <string>
#include <vector>

#include "platform/collation.h"

namespace ruvex {
namespace {

TEST(CollationUnits, BuiltTablesMatchTheCollatorsRules) {
  UCollator* collator = OpenStationNameCollator();
  ASSERT_NE(collator, nullptr);
  ContextualUnits found, built;
  ASSERT_TRUE(FindContextualUnits(collator, found));
  ucol_close(collator);
  ASSERT_TRUE(BuiltContextualUnits(built));
  EXPECT_EQ(built.starters, found.starters);
  EXPECT_EQ(built.continuations, found.continuations);
  EXPECT_EQ(built.prefixed, found.prefixed);
  // The rules have contractions (Cyrillic I with a breve) and prefix
  // rules, so an empty table would be wrong.
  EXPECT_TRUE(found.starters.test(0x0418));
  EXPECT_GT(found.prefixed.count(), 0u);
}

}  // namespace
}  // namespace ruvex

namespace ruvex {
namespace {

// Texts of simple units from the build's table, and texts that mix in
// units the table leaves to the iterator (combining marks, contraction
// starters, units past its end): both ways give the same weights.
TEST(CollationUnits, TableWeightsAreTheIteratorsWeights) {
  const BuiltUnitWeights* table = BuiltWeightTable();
  ASSERT_NE(table, nullptr);
  std::vector<char16_t> simple;
  for (char16_t u = 1; u < table->end; ++u)
    if (table->simple[u]) simple.push_back(u);
  ASSERT_GT(simple.size(), 1000u);
  const char16_t others[] = {u'\u0301', u'\u0418', u'\u0306', u'\u00B7', u'\u30FC', u'\u2019', char16_t(0xD83D)};
  uint64_t state = 12345;
  auto next = [&state](size_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return size_t((state >> 33) % n);
  };
  for (int round = 0; round < 20000; ++round) {
    std::u16string text;
    const size_t length = 1 + next(12);
    for (size_t k = 0; k < length; ++k)
      text += round % 4 == 3 && next(5) == 0 ? others[next(std::size(others))] : simple[next(simple.size())];
    std::vector<uint32_t> fast, iterated;
    AppendCollationWeights(text.data(), int(text.size()), fast);
    AppendIteratedCollationWeights(text.data(), int(text.size()), iterated);
    ASSERT_EQ(fast, iterated) << "text of " << text.size() << " units, round " << round;
  }
}

}  // namespace
}  // namespace ruvex
