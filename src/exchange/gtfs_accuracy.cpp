// The accuracy check of an imported feed: the day's timetable as
// connections between stations, the connection scan over it, the expected
// journey time over an hour, and the comparison with the route search.
#include "exchange/gtfs_accuracy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>

#include "exchange/gtfs_service.h"
#include "exchange/gtfs_stations.h"
#include "network/network.h"
#include "route/route_search.h"
#include "network/service.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

constexpr int32_t kDaySeconds = 86400;

// Departure is the leading key because EarliestArrival finds its starting point by binary search
// and then relies on meeting connections in order of departure. Arrival and run merely break ties.
struct ConnectionOrder {
  bool operator()(const TimetableConnection& a, const TimetableConnection& b) const {
    if (a.depart != b.depart) return a.depart < b.depart;
    if (a.arrive != b.arrive) return a.arrive < b.arrive;
    return a.run < b.run;
  }
};

// Estimates a walk from the straight distance on a locally flat earth: degrees of longitude are
// shortened by the cosine of the mean latitude, and the metres are divided by 1.2 m/s. The change
// time is the lower bound and also the answer when a position is missing. With a change time of
// 120, 240 m gives 200 seconds, while 60 m (50 seconds) gives 120.
double WalkSeconds(const GtfsStop& x, const GtfsStop& y, int changeSeconds) {
  double seconds = changeSeconds;
  if (x.hasPosition && y.hasPosition) {
    constexpr double kDegree = 3.14159265358979323846 / 180.0;
    double dx = (y.lon - x.lon) * kDegree * std::cos((x.lat + y.lat) / 2 * kDegree) * 6371000.0;
    double dy = (y.lat - x.lat) * kDegree * 6371000.0;
    seconds = std::max(seconds, std::sqrt(dx * dx + dy * dy) / 1.2);
  }
  return seconds;
}

// A run's stops as stations: where it can be boarded or left, with times
// on the timetable's clock.
struct RunStops {
  std::vector<int32_t> stations, arrive, depart;
};

}  // namespace

void SortTimetable(Timetable& timetable) {
  // Stable, so that the connections of one run that share their times keep
  // the run's order.
  std::stable_sort(timetable.connections.begin(), timetable.connections.end(), ConnectionOrder{});
}

// A single pass over the connections in order of departure. `arrive` is the earliest time of being
// at a station, `ready` the earliest time at which another run can be boarded there, and `onRun`
// marks the runs the rider can be sitting in. Keeping the first two apart is what makes the change
// time count for changing but not for reaching the destination. The connections must have been
// sorted by SortTimetable.
int32_t EarliestArrival(const Timetable& tt, int from, int to, int32_t start) {
  if (from == to) return start;
  const size_t n = size_t(tt.stationCount);
  std::vector<int32_t> arrive(n, kNeverArrives), ready(n, kNeverArrives);
  std::vector<char> onRun(size_t(tt.runCount), 0);
  // At the departure station no change time applies: a vehicle leaving exactly at `start` can be
  // taken.
  arrive[size_t(from)] = ready[size_t(from)] = start;
  for (const TimetableWalk& w : tt.walks[size_t(from)]) {
    arrive[size_t(w.to)] = std::min(arrive[size_t(w.to)], start + w.seconds);
    ready[size_t(w.to)] = std::min(ready[size_t(w.to)], start + w.seconds);
  }
  // Connections that leave before `start` can never be caught, so the scan begins at the first one
  // at or after it.
  auto first = std::lower_bound(tt.connections.begin(), tt.connections.end(), start,
                                [](const TimetableConnection& c, int32_t t) { return c.depart < t; });
  for (auto it = first; it != tt.connections.end(); ++it) {
    const TimetableConnection& c = *it;
    // Later connections leave no earlier than this one, so none of them can improve on an arrival
    // already reached.
    if (c.depart >= arrive[size_t(to)]) break;
    // A run already being ridden continues whatever `ready` says; only boarding is subject to it.
    // If the rider is ready at 500, a connection leaving at 490 is passed over unless its run is
    // already marked.
    if (!onRun[size_t(c.run)] && ready[size_t(c.from)] > c.depart) continue;
    onRun[size_t(c.run)] = 1;
    if (c.arrive < arrive[size_t(c.to)]) {
      arrive[size_t(c.to)] = c.arrive;
      int32_t change = tt.changeSeconds[size_t(c.to)];
      // With a change time of -1 `ready` is left alone, so an arrival by vehicle opens no other
      // run here; staying on the same run and walking away remain possible.
      if (change >= 0) ready[size_t(c.to)] = std::min(ready[size_t(c.to)], c.arrive + change);
      for (const TimetableWalk& w : tt.walks[size_t(c.to)]) {
        arrive[size_t(w.to)] = std::min(arrive[size_t(w.to)], c.arrive + w.seconds);
        ready[size_t(w.to)] = std::min(ready[size_t(w.to)], c.arrive + w.seconds);
      }
    }
    // A guaranteed change marks the other run directly and so bypasses `ready`. It is examined
    // even when this arrival did not improve `arrive`, since the guarantee depends on the run used
    // and not on being first at the station.
    for (const GuaranteedChange& g : tt.guaranteed[size_t(c.run)]) {
      if (g.station == c.to && g.depart >= c.arrive) onRun[size_t(g.run)] = 1;
    }
  }
  return arrive[size_t(to)];
}

// Averages without testing each second: between two moments the arrival is constant, so the mean
// journey time of an interval is the arrival less the interval's midpoint. For the hour 0 to 3600
// with departures at 600 (arriving 1200) and 3600 (arriving 4200), the parts are 600 * 900 and
// 3000 * 2100, together 6840000, or 1900 seconds on average.
bool ExpectedJourneySeconds(const Timetable& tt, int from, int to, int32_t begin, int32_t end, double& seconds) {
  if (end <= begin) return false;
  if (from == to) {
    seconds = 0;
    return true;
  }
  // The earliest arrival only changes just after the last moment at which
  // a vehicle can still be caught: a departure from the station, or from a
  // station a walk away less the walk.
  std::vector<int32_t> moments;
  // Moments after `end` are collected too, because riders coming late in the period may have to
  // wait for a vehicle that leaves after it.
  for (const TimetableConnection& c : tt.connections) {
    if (c.from == from && c.depart >= begin) moments.push_back(c.depart);
    for (const TimetableWalk& w : tt.walks[size_t(from)]) {
      if (c.from == w.to && c.depart - w.seconds >= begin) moments.push_back(c.depart - w.seconds);
    }
  }
  std::sort(moments.begin(), moments.end());
  // Each distinct moment costs a full scan, so duplicates are removed first.
  moments.erase(std::unique(moments.begin(), moments.end()), moments.end());
  // Every moment in (previous, t] reaches the arrival as early as t does.
  double total = 0;
  int32_t previous = begin;
  for (int32_t t : moments) {
    int32_t arrival = EarliestArrival(tt, from, to, t);
    if (arrival == kNeverArrives) return false;
    // A moment beyond `end` still supplies the arrival, but only the part of its interval inside
    // the period is weighted.
    int32_t upto = std::min(t, end);
    total += double(upto - previous) * (double(arrival) - (double(previous) + double(upto)) / 2);
    previous = upto;
    if (t >= end) break;
  }
  // The last riders of the period have no departure left to catch, so no average exists.
  if (previous < end) return false;
  seconds = total / double(end - begin);
  return true;
}

// Works in three stages: change times and walks per station, then the runs with their connections,
// then the guaranteed changes, which need the run numbers given in the second stage. Sorting comes
// last, when all connections are present.
Timetable BuildDayTimetable(const GtfsFeed& feed, int dayNumber, const std::vector<int>& stopStation,
                            int stationCount, int changeSeconds) {
  Timetable tt;
  tt.stationCount = stationCount;
  tt.changeSeconds.assign(size_t(stationCount), -1);
  tt.walks.resize(size_t(stationCount));
  // Yields -1 for a stop number outside the table as well as for a stop without a station, so
  // callers need only one test.
  auto stationOf = [&](int stop) { return stop >= 0 && size_t(stop) < stopStation.size() ? stopStation[size_t(stop)] : -1; };

  // Changes and walks, as the import makes them.
  std::vector<int32_t> given(size_t(stationCount), -1);
  std::vector<bool> forbidden(size_t(stationCount), false);
  std::map<std::pair<int, int>, int32_t> walks;
  for (const GtfsTransfer& x : feed.transfers) {
    int a = stationOf(x.fromStop), b = stationOf(x.toStop);
    if (a < 0 || b < 0 || x.type >= 4) continue;
    // Stops of one station set its change time; stops of different stations make a walk, in the
    // stated direction only. Where several transfers meet, the longest time wins: 120 and 300 give
    // 300.
    if (a == b) {
      if (x.restricted) continue;
      if (x.type == 3) {
        forbidden[size_t(a)] = true;
      } else if (x.minTime >= 0) {
        given[size_t(a)] = std::max(given[size_t(a)], x.minTime);
      }
    } else if (x.type != 3) {
      int32_t s = x.minTime >= 0 ? x.minTime
                                 : int32_t(WalkSeconds(feed.stops[size_t(x.fromStop)], feed.stops[size_t(x.toStop)],
                                                       changeSeconds));
      auto [it, added] = walks.emplace(std::make_pair(a, b), s);
      if (!added) it->second = std::max(it->second, s);
    }
  }
  for (int s = 0; s < stationCount; ++s) {
    // A ban outweighs any given time, because a forbidden station keeps the -1 it was initialised
    // with.
    if (!forbidden[size_t(s)]) tt.changeSeconds[size_t(s)] = given[size_t(s)] >= 0 ? given[size_t(s)] : changeSeconds;
  }
  for (auto& [pair, s] : walks) tt.walks[size_t(pair.first)].push_back({pair.second, s});

  // The runs: every trip on the day before, the day and the day after,
  // every headway of a frequency-based trip.
  std::vector<std::vector<int32_t>> runStarts(feed.trips.size());
  for (const GtfsFrequency& f : feed.frequencies) {
    // The end is exclusive: from 21600 to 25200 with a headway of 600 there are six starts, the
    // last at 24600.
    for (int32_t t = f.start; t < f.end; t += f.headway) runStarts[size_t(f.trip)].push_back(t);
  }
  std::vector<bool> on[3];
  for (int k = 0; k < 3; ++k) on[k] = ServicesOnDay(feed, dayNumber + k - 1);
  // Per trip and day (0 the day before .. 2 the day after): its run and stops, when it runs once.
  std::vector<std::array<int32_t, 3>> singleRun(feed.trips.size(), {-1, -1, -1});
  std::vector<RunStops> runStops;
  for (size_t k = 0; k < feed.trips.size(); ++k) {
    size_t begin = feed.tripFirstStopTime[k], end = feed.tripFirstStopTime[k + 1];
    // A trip with fewer than two stop times, like one whose times cannot be worked out, yields no
    // connection and is left out.
    if (end - begin < 2) continue;
    std::vector<int32_t> arrive, depart;
    std::string problem;
    if (!TripTimes(feed, begin, end, arrive, depart, problem)) continue;
    RunStops stops;
    for (size_t i = begin; i < end; ++i) {
      const GtfsStopTime& st = feed.stopTimes[i];
      int s = stationOf(st.stop);
      // Leaving out the stop joins its neighbours, so the connection then spans it.
      if (st.passThrough || s < 0) continue;
      if (!stops.stations.empty() && stops.stations.back() == s) {
        // Only the departure is replaced: the stay at the station lasts from the first platform's
        // arrival to the last one's departure, and no connection from a station to itself arises.
        stops.depart.back() = depart[i - begin];  // two platforms of one station in a row
        continue;
      }
      stops.stations.push_back(s);
      stops.arrive.push_back(arrive[i - begin]);
      stops.depart.push_back(depart[i - begin]);
    }
    if (stops.stations.size() < 2) continue;
    std::vector<int32_t> shifts{0};
    if (!runStarts[k].empty()) {
      shifts.clear();
      // The trip's own times serve as a pattern, moved so that its first departure falls on the
      // headway's start. With a first departure at 300 and a start at 21600, all times shift by
      // 21300.
      for (int32_t t : runStarts[k]) shifts.push_back(t - depart.front());
    }
    for (int d = 0; d < 3; ++d) {
      if (!on[d][size_t(feed.trips[k].service)]) continue;
      for (int32_t shift : shifts) {
        // Brings the times of all three service days onto the clock of the day examined. A
        // departure at 25:10 (90600) on the day before becomes 4200, which is 01:10.
        const int32_t offset = (d - 1) * kDaySeconds + shift;
        if (stops.arrive.back() + offset < 0) continue;  // over before the day begins
        // The number is taken only after the test above, and each numbered run adds one entry to
        // `runStops` below. Numbers and positions therefore agree, which the lookup of `runStops`
        // for guaranteed changes depends on.
        const int32_t run = tt.runCount++;
        if (runStarts[k].empty()) singleRun[k][size_t(d)] = run;
        RunStops timed = stops;
        for (int32_t& t : timed.arrive) t += offset;
        for (int32_t& t : timed.depart) t += offset;
        for (size_t i = 0; i + 1 < timed.stations.size(); ++i) {
          // Only the part before midnight is dropped; the run keeps its number and its later
          // connections, so it can still be boarded further on.
          if (timed.depart[i] < 0) continue;
          tt.connections.push_back({timed.depart[i], timed.arrive[i + 1], run, timed.stations[i], timed.stations[i + 1]});
        }
        runStops.push_back(std::move(timed));
      }
    }
  }
  // The scan indexes this by run for every connection it rides, so it needs an entry even for runs
  // without a guaranteed change.
  tt.guaranteed.resize(size_t(tt.runCount));
  // Timed and in-seat transfers between two trips, at one station.
  for (const GtfsTransfer& x : feed.transfers) {
    if (x.fromTrip < 0 || x.toTrip < 0 || !(x.type == 1 || x.type == 2 || x.type == 4)) continue;
    int s = stationOf(x.fromStop);
    if (s < 0 || stationOf(x.toStop) != s) continue;
    // Only type 2 brings a minimum time, and a negative one counts as none; the other two types
    // require nothing beyond arriving before the departure.
    int32_t least = x.type == 2 ? std::max<int32_t>(x.minTime, 0) : 0;
    for (int d = 0; d < 3; ++d) {
      // Both trips are taken from the same service day; the change is skipped when either has no
      // single run on it.
      int32_t a = singleRun[size_t(x.fromTrip)][size_t(d)], b = singleRun[size_t(x.toTrip)][size_t(d)];
      if (a < 0 || b < 0) continue;
      const RunStops& rb = runStops[size_t(b)];
      // The last stop is not considered, since nothing departs from there to ride on.
      for (size_t i = 0; i + 1 < rb.stations.size(); ++i) {
        if (rb.stations[i] != s) continue;
        // Riding on needs `least` seconds after the arrival; the scan checks
        // the departure against the arrival.
        tt.guaranteed[size_t(a)].push_back({s, b, rb.depart[i] - least});
        break;
      }
    }
  }
  SortTimetable(tt);
  return tt;
}

// Takes its argument by value because it sorts it; the caller's order is kept. An even count
// averages the middle two, and an empty list gives 0.
double MedianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double Percentile90Of(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // The rank counts from 1: ten values give rank 9, which is index 8, and five values give rank 5,
  // the largest.
  size_t rank = size_t(std::ceil(0.9 * double(values.size())));
  return values[std::max<size_t>(rank, 1) - 1];
}

// Imports the feed again only to learn which stations its stops belong to, and links those
// stations to the loaded network by name. Every pair is then measured twice, by the route search
// on the network and by the connection scan on the timetable.
bool MeasureGtfsAccuracy(const GtfsFeed& feed, const AccuracyOptions& options, AccuracyReport& report,
                         std::string& error) {
  report = AccuracyReport{};
  if (options.hour < 0 || options.hour > 23) {
    error = "the hour is 0 to 23";
    return false;
  }
  // The stations as the import names them, and the stops of each.
  GtfsImportOptions import = options.import;
  // The week imported has to contain the day checked, hence the date replaces the import's own
  // choice; without a date, the first day of the imported week is used.
  if (options.date) import.weekDate = options.date;
  NetworkSource source;
  GtfsImportReport imported;
  if (!BuildNetworkFromFeed(feed, import, source, imported, error)) return false;
  const int day = options.date ? *options.date : imported.week[0];
  report.dayNumber = day;
  std::map<WideText, int> byName, byKey;
  std::set<WideText> sharedKeys;
  for (int s = 0; s < net.stationCount; ++s) {
    byName.emplace(net.stationNames[size_t(s)], s);
    auto [it, added] = byKey.emplace(StationNameKey(net.stationNames[size_t(s)]), s);
    // A key shared by several network stations cannot tell them apart, so it is excluded from the
    // lookup below and only an exact name can match those stations.
    if (!added) sharedKeys.insert(it->first);
  }
  std::vector<int> toNetwork(source.stations.size(), -1);
  std::vector<bool> mapped(size_t(std::max(net.stationCount, 0)), false);
  for (size_t k = 0; k < source.stations.size(); ++k) {
    int s = -1;
    if (auto it = byName.find(source.stations[k]); it != byName.end()) {
      s = it->second;
    } else if (WideText key = StationNameKey(source.stations[k]); !sharedKeys.count(key)) {
      if (auto kt = byKey.find(key); kt != byKey.end()) s = kt->second;
    }
    // Each network station is given to the first feed station that claims it; a later claimant
    // stays at -1, and its stops then take no part in the timetable.
    if (s >= 0 && !mapped[size_t(s)]) {
      toNetwork[k] = s;
      mapped[size_t(s)] = true;
    }
  }
  std::vector<int> stations;
  for (int s = 0; s < net.stationCount; ++s) {
    if (mapped[size_t(s)]) stations.push_back(s);
  }
  report.stationsMapped = int(stations.size());
  report.stationsUnmapped = net.stationCount - report.stationsMapped;
  if (stations.size() < 2) {
    error = "fewer than two stations of the network are stations of the feed";
    return false;
  }
  std::vector<int> stopStation(feed.stops.size(), -1);
  for (size_t k = 0; k < feed.stops.size() && k < imported.stopStations.size(); ++k) {
    int s = imported.stopStations[k];
    // Joins the two mappings, from stop to imported station and from there to network station,
    // because the timetable must use the numbers the route search uses.
    if (s >= 0) stopStation[k] = toNetwork[size_t(s)];
  }
  Timetable tt = BuildDayTimetable(feed, day, stopStation, net.stationCount, import.changeSeconds);

  // The pairs: all of them when there are not more than asked for, else
  // distinct random ones.
  const size_t m = stations.size();
  // Pairs are ordered, there and back counting as two: 14 stations give 182 pairs, 15 give 210.
  // Random drawing is left for fewer than all, so enough distinct pairs exist for its loop to end.
  const size_t all = m * (m - 1);
  std::vector<std::pair<int, int>> pairs;
  if (size_t(std::max(options.pairs, 0)) >= all) {
    for (int a : stations) {
      for (int b : stations) {
        if (a != b) pairs.push_back({a, b});
      }
    }
  } else {
    // With the same seed and the same station list the same pairs are drawn, so results can be
    // compared between runs.
    std::mt19937 random(options.seed);
    std::set<std::pair<int, int>> drawn;
    while (pairs.size() < size_t(options.pairs)) {
      int a = stations[random() % m], b = stations[random() % m];
      if (a != b && drawn.insert({a, b}).second) pairs.push_back({a, b});
    }
  }

  // The route search as a route request runs it, without its messages and
  // descriptions.
  const uint8_t savedDay = selectedDay, savedHour = selectedHour;
  const bool savedSilent = silentMode;
  auto savedDescribe = describeItinerary;
  selectedDay = uint8_t(WeekdayOfDay(day));
  selectedHour = uint8_t(options.hour);
  silentMode = true;
  describeItinerary = nullptr;
  EnsureLineStates();
  const int32_t begin = options.hour * 3600, end = begin + 3600;
  std::vector<double> ratios;
  for (auto [a, b] : pairs) {
    AccuracyPair p;
    p.from = a;
    p.to = b;
    // Endpoints are cleared before each search, so nothing from the previous pair remains in them.
    departureEndpoint.Clear();
    arrivalEndpoint.Clear();
    {
      StationBestScope stationBest;
      FindRoutesBetween(a, b);
    }
    const Itinerary& fastest = ItineraryFor(RouteCriterion::Fastest);
    // The itinerary's time is multiplied by ten to get seconds, the unit of the timetable's
    // result: a time of 198 becomes 1980, and against 1800 expected seconds the ratio is 1.1.
    if (fastest.found()) p.routeSeconds = fastest.time * 10;
    double seconds;
    if (ExpectedJourneySeconds(tt, a, b, begin, end, seconds)) p.timetableSeconds = seconds;
    const bool route = p.routeSeconds >= 0, timetable = p.timetableSeconds >= 0;
    if (route && timetable && p.timetableSeconds > 0) {
      p.ratio = p.routeSeconds / p.timetableSeconds;
      ratios.push_back(p.ratio);
      ++report.compared;
    } else if (!route && !timetable) {
      ++report.bothUnreachable;
    } else if (!route) {
      ++report.routeUnreachable;
    } else {
      ++report.timetableUnreachable;
    }
    report.pairs.push_back(p);
  }
  selectedDay = savedDay;
  selectedHour = savedHour;
  silentMode = savedSilent;
  describeItinerary = savedDescribe;
  // Only pairs with a ratio enter the two figures; both are 0 when no pair could be compared, so
  // `compared` has to be read with them.
  report.median = MedianOf(ratios);
  report.p90 = Percentile90Of(ratios);
  return true;
}

}  // namespace ruvex
