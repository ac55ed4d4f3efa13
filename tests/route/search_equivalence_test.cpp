// The product's search against the plain reference on many random networks
// and queries: the same return value, the same message and the very same two
// itineraries, legs included. RUVEX_EQUIV_QUERIES scales the number of queries
// (default 50000) on the smaller networks; the networks at the format's
// limits get 40 queries, RUVEX_EQUIV_SEED changes all of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/message_host.h"
#include "reference_search.h"
#include "route/random_network.h"
#include "route/route_search.h"
#include "network/service.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

std::string Describe(const Itinerary& it) {
  std::ostringstream out;
  out << "time " << it.time << " changes " << int(it.changes) << " walk " << int(it.arrivalWalk) << " legs";
  if (it.found())
    for (int i = 0; i <= it.lastLeg; ++i)
      out << " [" << int(it.legs[i].line.value) << ' ' << int(it.legs[i].boardIndex) << "->"
          << int(it.legs[i].alightIndex) << " w" << int(it.legs[i].walkBefore) << ']';
  return out.str();
}

bool Same(const Itinerary& a, const Itinerary& b) {
  if (a.time != b.time || a.changes != b.changes) return false;
  if (!a.found()) return true;
  if (a.arrivalWalk != b.arrivalWalk || a.lastLeg != b.lastLeg) return false;
  for (int i = 0; i <= a.lastLeg; ++i)
    if (!(a.legs[i] == b.legs[i])) return false;
  return true;
}

long QueryBudget() {
  if (const char* v = std::getenv("RUVEX_EQUIV_QUERIES"); v && *v) return std::max(1L, std::atol(v));
  return 50000;
}

uint64_t SeedOffset() {
  if (const char* v = std::getenv("RUVEX_EQUIV_SEED"); v && *v) return uint64_t(std::atoll(v));
  return 0;
}

struct Family {
  const char* name;
  int share;  // parts of the query budget
  int queriesPerNetwork;
  RandomNetworkOptions (*options)(Rng&);
};

RandomNetworkOptions Small(Rng& rng) {
  RandomNetworkOptions o;
  o.stations = rng.Between(6, 30);
  o.publicLines = rng.Between(2, 8);
  o.minStops = 2;
  o.maxStops = rng.Between(3, 10);
  o.stepRadius = rng.Between(1, 3);
  o.changeLimit = rng.Between(0, 4);
  o.links = rng.Between(0, 8);
  o.closedPercent = rng.Between(0, 20);
  o.limitedPercent = rng.Between(0, 50);
  o.oneWayPercent = rng.Between(0, 50);
  o.branchPercent = rng.Between(0, 60);
  o.connectionPercent = rng.Between(40, 100);
  o.nearbyWalkPercent = rng.Between(0, 20);
  // Few distinct values, so that equal times decide often.
  o.rideTimes = {1, 2};
  o.waitTimes = {0, 1, 2};
  o.walkTimes = {1, 2};
  return o;
}

RandomNetworkOptions Dense(Rng& rng) {
  RandomNetworkOptions o;
  o.stations = rng.Between(30, 90);
  o.publicLines = rng.Between(8, 18);
  o.minStops = 4;
  o.maxStops = rng.Between(8, 20);
  o.stepRadius = rng.Between(1, 3);
  o.changeLimit = rng.Between(1, 5);
  o.links = rng.Between(0, 20);
  o.closedPercent = rng.Between(0, 10);
  o.limitedPercent = rng.Between(0, 30);
  o.oneWayPercent = rng.Between(0, 40);
  o.branchPercent = rng.Between(0, 40);
  o.connectionPercent = rng.Between(60, 100);
  o.nearbyWalkPercent = rng.Between(0, 10);
  o.rideTimes = {2, 3, 4};
  o.waitTimes = {0, 2, 4, 6};
  o.walkTimes = {1, 2, 3};
  return o;
}

RandomNetworkOptions Metro(Rng& rng) {
  RandomNetworkOptions o = DenseMetroOptions(rng.Between(2, 5));
  o.stations = rng.Between(150, 300);
  o.publicLines = rng.Between(18, 30);
  o.minStops = 12;
  o.maxStops = 30;
  o.oneWayPercent = rng.Between(0, 30);
  o.limitedPercent = rng.Between(0, 30);
  o.closedPercent = rng.Between(0, 5);
  o.rideTimes = {6, 9, 12};
  o.waitTimes = {6, 12, 18};
  o.walkTimes = {6, 12};
  return o;
}

RandomNetworkOptions Slow(Rng& rng) {
  // Long rides, so that sums pass the largest slot time.
  RandomNetworkOptions o = Small(rng);
  o.rideTimes = {250, 255};
  o.waitTimes = {200, 255};
  o.walkTimes = {200, 255};
  o.minStops = 20;
  o.maxStops = 40;
  return o;
}

const Family kFamilies[] = {
    {"small", 50, 40, Small},
    {"dense", 35, 40, Dense},
    {"metro", 10, 25, Metro},
    {"slow", 5, 20, Slow},
};

// Queries on which skipping branches by their bounds alone (without regard to
// the station records they would have written) changes the answer: once by
// the change-limit bound, twice (in some 5 million queries) by the slot bounds.
TEST(SearchEquivalence, QueriesWhereRecordsOfSkippedBranchesMatter) {
  struct Case {
    uint64_t seed;
    int query;
    int fewestTime, fewestChanges;  // the reference's answer, pinning the case
  } cases[] = {{1090, 8, 82, 5}, {405307, 29, 46, 1}, {801516, 26, 78, 2}};
  SetMessageHandler([](const MessageRequest&) { return MessageAnswer::Ok; });
  RandomQueryOptions queryOptions;
  for (const Case& c : cases) {
    const Family& family = kFamilies[1];
    Rng rng(c.seed * 7919 + uint64_t(family.share));
    BuildRandomNetwork(family.options(rng), c.seed);
    for (int q = 0; q <= c.query; ++q) MakeRandomQuery(queryOptions, rng);
    const RouteEndpoint departure = departureEndpoint, arrival = arrivalEndpoint;
    const reference::Result expected = reference::FindRoutes();
    departureEndpoint = departure;
    arrivalEndpoint = arrival;
    StationBestScope table;
    EXPECT_EQ(FindRoutes(), expected.code);
    EXPECT_EQ(expected.slots[1].time, c.fewestTime);
    EXPECT_EQ(expected.slots[1].changes, c.fewestChanges);
    EXPECT_TRUE(Same(itineraries[0], expected.slots[0])) << Describe(itineraries[0]) << " vs " << Describe(expected.slots[0]);
    EXPECT_TRUE(Same(itineraries[1], expected.slots[1])) << Describe(itineraries[1]) << " vs " << Describe(expected.slots[1]);
  }
  SetMessageHandler({});
}

struct Tally {
  long compared = 0, networks = 0, withRoute = 0, refCalls = 0, fastCalls = 0, replays = 0, mismatches = 0;
};

RandomNetworkOptions Limits(Rng& rng) { return FormatLimitOptions(rng.Between(3, 5)); }

// Networks at the file format's limits: large enough for the search's bound
// passes to run side by side.
const Family kLimitFamilies[] = {{"limits", 100, 20, Limits}};

// Compares the two searches on `budget` queries over the families' networks.
template <size_t N = std::size(kFamilies)>
Tally CompareOnRandomNetworks(long budget, const Family (&families)[N] = kFamilies) {
  Tally tally;
  auto& [compared, networks, withRoute, refCalls, fastCalls, replays, mismatches] = tally;
  std::string lastMessage;
  SetMessageHandler([&](const MessageRequest& request) {
    lastMessage = ToUtf8(request.text);
    return MessageAnswer::Ok;
  });
  const std::string departureMessage = ToUtf8(ErrorMessageText(10, GetText(9), GetText(12)));
  const std::string arrivalMessage = ToUtf8(ErrorMessageText(10, GetText(9), GetText(13)));

  RandomQueryOptions queryOptions;
  for (const Family& family : families) {
    const long queries = std::max(1L, budget * family.share / 100);
    uint64_t seed = 1000 + SeedOffset();
    for (long done = 0; done < queries; ++seed) {
      Rng rng(seed * 7919 + uint64_t(family.share));
      const RandomNetworkOptions options = family.options(rng);
      BuildRandomNetwork(options, seed);
      ++networks;
      StationBestScope table;
      for (int q = 0; q < family.queriesPerNetwork && done < queries; ++q, ++done) {
        MakeRandomQuery(queryOptions, rng);
        const RouteEndpoint departure = departureEndpoint, arrival = arrivalEndpoint;
        const reference::Result expected = reference::FindRoutes();
        const std::vector<uint8_t> statesAfterReference = net.lineStates;
        departureEndpoint = departure;
        arrivalEndpoint = arrival;
        lastMessage.clear();
        const int code = FindRoutes();
        ++compared;
        refCalls += expected.extendCalls;
        fastCalls += searchStatistics.extendCalls;
        replays += searchStatistics.replays;
        if (expected.slots[0].found()) ++withRoute;
        const std::string wantMessage =
            expected.message == 12 ? departureMessage : expected.message == 13 ? arrivalMessage : "";
        const bool same = code == expected.code && lastMessage == wantMessage &&
                          Same(itineraries[0], expected.slots[0]) && Same(itineraries[1], expected.slots[1]) &&
                          net.lineStates == statesAfterReference;
        if (!same && ++mismatches <= 5) {
          ADD_FAILURE() << family.name << " network seed " << seed << " query " << q << ": code " << code << " vs "
                        << expected.code << "\n fastest  " << Describe(itineraries[0]) << "\n expected "
                        << Describe(expected.slots[0]) << "\n fewest   " << Describe(itineraries[1])
                        << "\n expected " << Describe(expected.slots[1]) << "\n message '" << lastMessage
                        << "' expected '" << wantMessage << "'";
        }
      }
    }
  }
  SetMessageHandler({});
  return tally;
}

void Report(const Tally& t) {
  std::printf("[ equivalence ] %ld queries on %ld networks, %ld with a route, %ld mismatches; ExtendRoute calls: "
              "reference %ld, fast %ld; replays %ld\n",
              t.compared, t.networks, t.withRoute, t.mismatches, t.refCalls, t.fastCalls, t.replays);
}

TEST(SearchEquivalence, FastSearchGivesTheReferenceResultsOnRandomNetworks) {
  const Tally t = CompareOnRandomNetworks(QueryBudget());
  Report(t);
  EXPECT_EQ(t.mismatches, 0);
  // The comparison must have covered real searches, not only unserved ends,
  // and searches that rolled back to deferred branches.
  EXPECT_GT(t.withRoute, t.compared / 3);
  if (t.compared >= 10000) {
    EXPECT_GT(t.replays, 0);
  }
}

TEST(SearchEquivalence, FastSearchGivesTheReferenceResultsAtTheFormatsLimits) {
  const Tally t = CompareOnRandomNetworks(40, kLimitFamilies);
  Report(t);
  EXPECT_EQ(t.mismatches, 0);
  EXPECT_GT(t.withRoute, t.compared / 2);
  EXPECT_GT(t.fastCalls, 0);
}

// A fifth of the budget with the search tuned otherwise, then as it was.
Tally CompareTuned(bool runNearFastest, bool confirmReach) {
  searchTuning.runNearFastest = runNearFastest;
  searchTuning.confirmReach = confirmReach;
  const Tally t = CompareOnRandomNetworks(std::max(1L, QueryBudget() / 5));
  searchTuning = SearchTuning{};
  Report(t);
  return t;
}

// With every doomed branch deferred, the search rolls back far more often;
// the answers stay the same.
TEST(SearchEquivalence, ResultsStayTheSameWhenEveryDoomedBranchWaits) {
  const Tally t = CompareTuned(false, true);
  EXPECT_EQ(t.mismatches, 0);
  if (t.compared >= 5000) {
    EXPECT_GT(t.replays, t.compared / 50);
  }
}

// Without the distance check of a possible conflict every one of them rolls
// back; the answers stay the same.
TEST(SearchEquivalence, ResultsStayTheSameWhenEveryPossibleConflictReplays) {
  const Tally t = CompareTuned(false, false);
  EXPECT_EQ(t.mismatches, 0);
  if (t.compared >= 5000) {
    EXPECT_GT(t.replays, t.compared / 10);
  }
}

}  // namespace
}  // namespace ruvex
