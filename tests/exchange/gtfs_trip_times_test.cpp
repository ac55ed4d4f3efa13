// The times of a trip's stops, the untimed ones filled in, against a plain
// reference that looks for the next timed stop afresh from every untimed
// one: random trips with runs of untimed stops of every length, distances
// given, missing or out of order, and times that go back.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "exchange/gtfs_feed.h"
#include "exchange/gtfs_mapping.h"

namespace ruvex {
namespace {

bool ReferenceTripTimes(const GtfsFeed& feed, size_t first, size_t end, std::vector<int32_t>& arrive,
                        std::vector<int32_t>& depart, bool& wentBack) {
  const size_t n = end - first;
  arrive.assign(n, 0);
  depart.assign(n, 0);
  size_t lastTimed = 0;
  for (size_t i = 0; i < n; ++i) {
    const GtfsStopTime& st = feed.stopTimes[first + i];
    if (st.arrival >= 0) {
      arrive[i] = st.arrival;
      depart[i] = st.departure;
      lastTimed = i;
      continue;
    }
    size_t next = i + 1;
    while (feed.stopTimes[first + next].arrival < 0) ++next;
    const GtfsStopTime& a = feed.stopTimes[first + lastTimed];
    const GtfsStopTime& b = feed.stopTimes[first + next];
    double fraction = double(i - lastTimed) / double(next - lastTimed);
    if (a.distance >= 0 && b.distance > a.distance && st.distance >= a.distance && st.distance <= b.distance)
      fraction = (st.distance - a.distance) / (b.distance - a.distance);
    arrive[i] = depart[i] = int32_t(depart[lastTimed] + std::lround(fraction * (b.arrival - depart[lastTimed])));
  }
  wentBack = false;
  for (size_t i = 1; i < n; ++i) wentBack = wentBack || arrive[i] < depart[i - 1];
  return !wentBack;
}

TEST(GtfsTripTimes, UntimedStopsAreFilledInAsThePlainReferenceDoes) {
  std::mt19937 random(6);
  GtfsFeed feed;
  std::vector<std::pair<size_t, size_t>> trips;
  for (int t = 0; t < 400; ++t) {
    GtfsTrip trip;
    trip.id = "T" + std::to_string(t);
    feed.trips.push_back(trip);
    const size_t first = feed.stopTimes.size();
    const int stops = 2 + int(random() % (t % 10 == 0 ? 300 : 30));
    int32_t clock = 6 * 3600 + int32_t(random() % 3600);
    double distance = 0;
    for (int s = 0; s < stops; ++s) {
      GtfsStopTime st;
      st.trip = t;
      st.stop = s;
      st.sequence = s + 1;
      st.line = int64_t(feed.stopTimes.size()) + 2;
      // Untimed in runs: most rows of the long trips, none at the ends.
      const bool timed = s == 0 || s == stops - 1 || random() % (t % 3 == 0 ? 12 : 3) == 0;
      clock += int32_t(random() % 240) - (t % 17 == 0 ? 60 : 0);  // some trips go back
      if (timed) {
        st.arrival = clock;
        st.departure = clock + int32_t(random() % 60);
        clock = st.departure;
      }
      distance += double(random() % 1000) - (t % 11 == 0 ? 300 : 0);
      if (t % 4 != 1) st.distance = t % 4 == 2 && random() % 5 == 0 ? -1 : distance;
      feed.stopTimes.push_back(st);
    }
    trips.push_back({first, feed.stopTimes.size()});
  }
  int wentBack = 0;
  for (size_t t = 0; t < trips.size(); ++t) {
    SCOPED_TRACE("trip " + std::to_string(t));
    const auto [first, end] = trips[t];
    std::vector<int32_t> arrive, depart, wantArrive, wantDepart;
    std::string problem;
    bool back = false;
    const bool want = ReferenceTripTimes(feed, first, end, wantArrive, wantDepart, back);
    ASSERT_EQ(want, TripTimes(feed, first, end, arrive, depart, problem));
    EXPECT_EQ(wantArrive, arrive);
    EXPECT_EQ(wantDepart, depart);
    if (!want) {
      ++wentBack;
      EXPECT_NE(std::string::npos, problem.find("trip \"T" + std::to_string(t) + "\" arrives before it left")) << problem;
    }
  }
  // Both kinds of trip were met.
  EXPECT_GT(wentBack, 0);
  EXPECT_LT(wentBack, int(trips.size()));
}

}  // namespace
}  // namespace ruvex
