// The product's search against the plain reference on many random networks
// and queries. With the reference's record test off (every route the rules
// allow) both give the same return value, the same message and the very same
// two itineraries, legs included. With it on (the answer the search once
// gave) the product is never worse on either slot's criterion.
// RUVEX_EQUIV_QUERIES scales the number of queries (default 6000, a fifth
// of it under the sanitizers) on the smaller networks; the large families
// (the format's limits, the crossing networks) get RUVEX_EQUIV_LARGE_QUERIES
// each (default 6, 1 under the sanitizers). RUVEX_EQUIV_SEED changes all of
// them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/message_host.h"
#include "reference_search.h"
#include "route/random_network.h"
#include "route/route_request.h"
#include "route/route_search.h"
#include "route/route_search_tables.h"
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

#if defined(__SANITIZE_ADDRESS__)
constexpr long kDefaultDivisor = 5;
#else
constexpr long kDefaultDivisor = 1;
#endif

long EnvCount(const char* name, long fallback) {
  if (const char* v = std::getenv(name); v && *v) return std::max(1L, std::atol(v));
  return std::max(1L, fallback / kDefaultDivisor);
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
  bool remember = false;  // the reference remembers what follows a leg (larger networks)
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

RandomNetworkOptions SmallCrossing(Rng& rng) {
  // Short-step walks on a small grid with one time for everything: lines
  // cross everywhere and many routes tie.
  RandomNetworkOptions o = Small(rng);
  o.stations = rng.Between(16, 49);
  o.publicLines = rng.Between(6, 12);
  o.minStops = 4;
  o.maxStops = 12;
  o.stepRadius = 1;
  o.rideTimes = {1};
  o.waitTimes = {0, 1};
  o.walkTimes = {1};
  return o;
}

const Family kFamilies[] = {
    {"small", 40, 40, Small},
    {"dense", 30, 40, Dense},
    {"crossing-small", 15, 40, SmallCrossing},
    {"metro", 10, 25, Metro, true},
    {"slow", 5, 20, Slow},
};

RandomNetworkOptions Limits(Rng& rng) { return FormatLimitOptions(rng.Between(3, 5)); }
RandomNetworkOptions Crossing(Rng& rng) { return CrossingOptions(rng.Between(1000, 3000), rng.Between(3, 5)); }

const Family kLargeFamilies[] = {
    {"limits", 50, 6, Limits, true},
    {"crossing", 50, 6, Crossing, true},
};

struct Tally {
  long compared = 0, networks = 0, withRoute = 0, mismatches = 0;
  long fasterThanOld = 0, fewerThanOld = 0;  // queries where the product beats the old answer
  long labels = 0, judgeCalls = 0;
  size_t mostWorkBytes = 0;  // the product's largest work memory
  long remembered = 0;        // queries the plain walk gave up on
};

constexpr long kWalkBudget = 2000000;

enum class Judge { AllRoutes, OldAnswer };

// (time, changes) of a slot as its criterion orders them; no route is last.
std::pair<int, int> FastestKey(const Itinerary& it) { return {it.time, it.changes}; }
std::pair<int, int> FewestKey(const Itinerary& it) { return {it.changes, it.time}; }

// Runs the reference and the product on the query now in the endpoints and
// adds the comparison to `tally`.
void CompareQuery(Judge judge, bool remember, const std::string& where, Tally& tally, std::string& lastMessage) {
  const std::string departureMessage = ToUtf8(ErrorMessageText(10, GetText(9), GetText(12)));
  const std::string arrivalMessage = ToUtf8(ErrorMessageText(10, GetText(9), GetText(13)));
  const RouteEndpoint departure = departureEndpoint, arrival = arrivalEndpoint;
  // The plain walk of every route can take exponential time: past its budget
  // the query is judged by the remembering walk.
  reference::Result expected = reference::FindRoutes(
      {judge == Judge::OldAnswer, remember, judge == Judge::AllRoutes ? kWalkBudget : 0});
  if (expected.gaveUp) {
    ++tally.remembered;
    departureEndpoint = departure;
    arrivalEndpoint = arrival;
    expected = reference::FindRoutes({false, true});
  }
  const std::vector<uint8_t> statesAfterReference = net.lineStates;
  departureEndpoint = departure;
  arrivalEndpoint = arrival;
  lastMessage.clear();
  const RouteSearchStatus status = FindRoutes();
  ShowRouteSearchProblem(status);  // as the route request does
  const int code = status.code;
  ++tally.compared;
  tally.labels += searchStatistics.labels;
  tally.mostWorkBytes = std::max(tally.mostWorkBytes, searchStatistics.workBytes);
  tally.judgeCalls += expected.extendCalls;
  if (expected.slots[0].found()) ++tally.withRoute;
  const std::string wantMessage =
      expected.message == 12 ? departureMessage : expected.message == 13 ? arrivalMessage : "";
  bool same = code == expected.code && lastMessage == wantMessage && net.lineStates == statesAfterReference;
  if (judge == Judge::AllRoutes) {
    same = same && Same(itineraries[0], expected.slots[0]) && Same(itineraries[1], expected.slots[1]);
  } else {
    same = same && FastestKey(itineraries[0]) <= FastestKey(expected.slots[0]) &&
           FewestKey(itineraries[1]) <= FewestKey(expected.slots[1]);
    if (FastestKey(itineraries[0]) < FastestKey(expected.slots[0])) ++tally.fasterThanOld;
    if (FewestKey(itineraries[1]) < FewestKey(expected.slots[1])) ++tally.fewerThanOld;
  }
  if (!same && ++tally.mismatches <= 5) {
    ADD_FAILURE() << where << ": code " << code << " vs " << expected.code << "\n fastest  "
                  << Describe(itineraries[0]) << "\n expected " << Describe(expected.slots[0]) << "\n fewest   "
                  << Describe(itineraries[1]) << "\n expected " << Describe(expected.slots[1]) << "\n message '"
                  << lastMessage << "' expected '" << wantMessage << "'";
  }
}

class MessageCatcher {
 public:
  MessageCatcher() {
    SetMessageHandler([this](const MessageRequest& request) {
      last = ToUtf8(request.text);
      return MessageAnswer::Ok;
    });
  }
  ~MessageCatcher() { SetMessageHandler({}); }
  std::string last;
};

// Compares the two searches on `budget` queries over the families' networks.
template <size_t N>
Tally CompareOnRandomNetworks(long budget, const Family (&families)[N], Judge judge) {
  Tally tally;
  MessageCatcher messages;
  RandomQueryOptions queryOptions;
  for (const Family& family : families) {
    const long queries = std::max(1L, budget * family.share / 100);
    uint64_t seed = 1000 + SeedOffset();
    for (long done = 0; done < queries; ++seed) {
      Rng rng(seed * 7919 + uint64_t(family.share));
      BuildRandomNetwork(family.options(rng), seed);
      ++tally.networks;
      StationBestScope table;
      for (int q = 0; q < family.queriesPerNetwork && done < queries; ++q, ++done) {
        MakeRandomQuery(queryOptions, rng);
        CompareQuery(judge, family.remember && judge == Judge::AllRoutes, std::string(family.name) + " network seed " + std::to_string(seed) + " query " +
                                std::to_string(q),
                     tally, messages.last);
      }
    }
  }
  return tally;
}

void Report(const char* what, const Tally& t) {
  std::printf("[ equivalence ] %s: %ld queries on %ld networks, %ld with a route, %ld mismatches, %ld faster and "
              "%ld with fewer changes than the old answer; labels %ld, reference calls %ld (%ld judged by the remembering walk), "
              "work memory up to %.1f MB\n",
              what, t.compared, t.networks, t.withRoute, t.mismatches, t.fasterThanOld, t.fewerThanOld, t.labels,
              t.judgeCalls, t.remembered, double(t.mostWorkBytes) / (1 << 20));
}

TEST(SearchEquivalence, GivesTheBestRoutesTheRulesAllowOnRandomNetworks) {
  const Tally t = CompareOnRandomNetworks(EnvCount("RUVEX_EQUIV_QUERIES", 6000), kFamilies, Judge::AllRoutes);
  Report("every route", t);
  EXPECT_EQ(t.mismatches, 0);
  // The comparison must have covered real searches, not only unserved ends.
  EXPECT_GT(t.withRoute, t.compared / 3);
}

// Small networks are searched without bounds; the bounds must keep every
// answer there as well.
TEST(SearchEquivalence, GivesTheBestRoutesWithBoundsOnSmallNetworksToo) {
  struct Restore {
    ~Restore() { search::unboundedNetworkSize = search::kUnboundedNetworkSize; }
  } restore;
  search::unboundedNetworkSize = -1;
  const Tally t = CompareOnRandomNetworks(EnvCount("RUVEX_EQUIV_QUERIES", 6000) / 3, kFamilies, Judge::AllRoutes);
  Report("every route, bounded", t);
  EXPECT_EQ(t.mismatches, 0);
  EXPECT_GT(t.withRoute, t.compared / 3);
}

TEST(SearchEquivalence, GivesTheBestRoutesOnLargeAndCrossingNetworks) {
  const long each = EnvCount("RUVEX_EQUIV_LARGE_QUERIES", 6);
  const Tally t = CompareOnRandomNetworks(each * long(std::size(kLargeFamilies)), kLargeFamilies, Judge::AllRoutes);
  Report("every route, large", t);
  EXPECT_EQ(t.mismatches, 0);
  EXPECT_GT(t.withRoute, t.compared / 2);
  // The search's tables and work lists stay far within a telephone's memory.
  EXPECT_LT(t.mostWorkBytes, size_t(64) << 20);
  EXPECT_GT(t.mostWorkBytes, 0u);
}

// The record test cut routes that were better: the product finds them, and
// is never worse than the old answer.
TEST(SearchEquivalence, IsNeverWorseThanTheAnswerOfTheRecordTest) {
  const Tally t = CompareOnRandomNetworks(EnvCount("RUVEX_EQUIV_QUERIES", 6000) / 2, kFamilies, Judge::OldAnswer);
  Report("record test", t);
  EXPECT_EQ(t.mismatches, 0);
  if (t.compared >= 2000) {
    EXPECT_GT(t.fasterThanOld, 0);
  }
}

// Queries once kept as regressions of the search that deferred branches
// (network seed and query of the dense family): now ordinary cases.
TEST(SearchEquivalence, FormerRegressionQueries) {
  struct Case {
    uint64_t seed;
    int query;
  } cases[] = {{1090, 8}, {405307, 29}, {801516, 26}};
  Tally tally;
  MessageCatcher messages;
  RandomQueryOptions queryOptions;
  const Family& family = kFamilies[1];
  for (const Case& c : cases) {
    Rng rng(c.seed * 7919 + uint64_t(35));
    BuildRandomNetwork(family.options(rng), c.seed);
    for (int q = 0; q <= c.query; ++q) MakeRandomQuery(queryOptions, rng);
    StationBestScope table;
    CompareQuery(Judge::AllRoutes, false, "seed " + std::to_string(c.seed), tally, messages.last);
  }
  EXPECT_EQ(tally.mismatches, 0);
  EXPECT_EQ(tally.withRoute, 3);
}

}  // namespace
}  // namespace ruvex
