// The index of a feed's ids against a plain map: the same answers for ids
// of every kind (small numbers and numbers that only look small, short and
// long texts, ids that share their start or end), entered in any order, so
// that the array of small numbers and the hashed slots never disagree.
#include "exchange/gtfs_id_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace ruvex {
namespace {

// An id of one of the kinds feeds use, and a few they should not.
std::string RandomId(std::mt19937& random) {
  auto below = [&](uint32_t n) { return uint32_t(random() % n); };
  switch (below(8)) {
    case 0:
      return std::to_string(below(3000));  // small numbers, as stop ids often are
    case 1:
      return std::to_string(below(2000000000));  // numbers past any array
    case 2:
      return std::string(1 + below(3), '0') + std::to_string(below(50));  // "007": not the number 7
    case 3:
      return (below(2) ? "+" : "-") + std::to_string(below(50));
    case 4:  // ids that share their start, short and long
      return below(2) ? "GO202_26_" + std::to_string(below(4000))
                      : "GO202_26_300_2952_METS_" + std::to_string(below(4000));
    case 5:
      return std::to_string(below(4000)) + "_GO202_26_LIRR_WEEKDAY";  // and their end
    case 6: {
      std::string id(below(40), ' ');
      for (char& c : id) c = char(below(256));  // any bytes, a zero byte or none at all
      return id;
    }
    default:
      return "T" + std::to_string(below(100000));
  }
}

TEST(GtfsIdIndex, AnswersAsAPlainMapForIdsOfEveryKind) {
  std::mt19937 random(20);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    GtfsIdIndex index;
    std::map<std::string, int> plain;
    if (round % 3 == 0) index.reserve(size_t(random() % 5000));
    const int entries = round < 20 ? 50 + round * 10 : 3000 + round * 100;
    for (int i = 0; i < entries; ++i) {
      const std::string id = RandomId(random);
      const auto [entry, added] = index.emplace(id, i);
      const bool plainAdded = plain.emplace(id, i).second;
      ASSERT_EQ(plainAdded, added) << "id \"" << id << "\"";
      ASSERT_EQ(id, entry->first);
      ASSERT_EQ(plain[id], entry->second);
      if (i % 7 == 0) index[id] = plain[id] = -i;  // values changed in place
    }
    EXPECT_EQ(plain.size(), index.size());
    for (const auto& [id, value] : plain) {
      const GtfsIdIndex::Entry* found = index.find(id);
      ASSERT_NE(index.end(), found) << "id \"" << id << "\"";
      EXPECT_EQ(value, found->second);
    }
    for (int i = 0; i < 2000; ++i) {
      const std::string id = RandomId(random);
      ASSERT_EQ(plain.count(id), index.count(id)) << "id \"" << id << "\"";
    }
  }
}

// Numbers entered while the array is small are found once it has grown to
// take them, also those entered before any small one.
TEST(GtfsIdIndex, NumbersEnteredEarlyAreFoundAfterTheArrayGrows) {
  GtfsIdIndex index;
  const std::vector<int> early = {5000, 1500, 70000, 1, 2049};
  for (int n : early) index.emplace(std::to_string(n), -n);
  for (int i = 0; i < 30000; ++i) index.emplace("S" + std::to_string(i), -1);
  for (int n = 0; n < 80000; ++n) index.emplace(std::to_string(n), n);  // the early ones are known
  EXPECT_EQ(110000u, index.size());
  for (int n = 0; n < 80000; ++n) {
    const GtfsIdIndex::Entry* e = index.find(std::to_string(n));
    ASSERT_NE(index.end(), e) << n;
    ASSERT_EQ(std::find(early.begin(), early.end(), n) != early.end() ? -n : n, e->second) << n;
  }
  EXPECT_EQ(index.end(), index.find("080000"));
  EXPECT_EQ(index.end(), index.find("80000"));
  EXPECT_EQ(index.end(), index.find(""));
}

// Ids are compared a word at a time: a difference in any one byte, at any
// length, is seen.
TEST(GtfsIdIndex, IdsDifferingInAnyOneByteAreNotTheSame) {
  for (size_t length = 0; length <= 40; ++length) {
    const std::string id = std::string("GO202_26_300_2952_METS_0123456789_abcdefgh").substr(0, length);
    std::string same = id;
    ASSERT_TRUE(SameIdBytes(id.data(), same.data(), length)) << length;
    for (size_t at = 0; at < length; ++at) {
      std::string other = id;
      other[at] = char(other[at] ^ 0x20);
      ASSERT_FALSE(SameIdBytes(id.data(), other.data(), length)) << length << " " << at;
    }
  }
}

// Ids that differ in one byte only, or in their length only, spread over
// the slots: a hash that dropped a byte would put them all on a few.
TEST(GtfsIdIndex, HashSpreadsIdsThatDifferInOneByte) {
  GtfsIdIndex index;
  std::vector<std::string> ids;
  for (size_t length : {1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 33}) {
    for (size_t at = 0; at < length; ++at) {
      for (int c = 0; c < 256; c += 5) {
        std::string id(length, 'a');
        id[at] = char(c);
        ids.push_back(id);
      }
    }
  }
  ids.push_back(std::string(100, 'a'));
  ids.push_back(std::string(101, 'a'));
  std::map<uint64_t, int> highBits;
  std::map<std::string, bool> distinct;
  for (const std::string& id : ids) {
    if (distinct.emplace(id, true).second) ++highBits[index.Hash(id) >> 50];
  }
  // 2^14 buckets for some 11 000 ids: none should hold more than a handful.
  int most = 0;
  for (const auto& [bucket, count] : highBits) most = std::max(most, count);
  EXPECT_LE(most, 12);
  EXPECT_GT(highBits.size(), distinct.size() / 2);
}

}  // namespace
}  // namespace ruvex
