// From a transit feed to a network source. The steps:
//  1. the trips that run in the representative week, with their stations
//     (platforms folded into stations) and times;
//  2. per route, the distinct stop patterns of each direction; a pattern whose
//     stops all lie, in order, on a longer pattern of the same direction
//     (short runs, expresses) rides on that longer pattern's record;
//  3. a pattern and its exact reverse form one two-way record; a loop that
//     runs both ways is a circle line; what is left runs one way;
//  4. per record: positions and riding time from the typical scheduled time
//     of each hop, service hours from the trips, waiting time from the
//     typical headway of all the runs that serve its stops;
//  5. connections at every station two records share, and between stations
//     that transfers.txt links.
#include "exchange/gtfs_mapping.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <deque>
#include <map>
#include <set>

#include "exchange/gtfs_service.h"
#include "exchange/gtfs_stations.h"
#include "network/network.h"
#include "network/network_writer.h"

namespace ruvex {
namespace {

constexpr int kSecondsPerUnit = 10;
constexpr int kMaxPositions = 255;
constexpr uint8_t kKindTwoWay = 'a';
constexpr uint8_t kKindOneWay = 'A';
constexpr uint8_t kKindCircle = ' ';
constexpr uint8_t kKindOutward = '{';
constexpr uint8_t kKindReturn = '}';
constexpr int kMaxChangeLimit = 6;  // a route has at most nine legs

const char* const kSelectHint = "narrow it with --route-type, --agency, --route or --exclude-route";

uint8_t UnitsOf(double seconds, int low) {
  long units = std::lround(seconds / kSecondsPerUnit);
  return uint8_t(std::clamp<long>(units, low, 255));
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string RouteLabel(const GtfsRoute& r) {
  std::string name = r.shortName.empty() ? r.longName : r.shortName;
  return "route " + Quoted(r.id) + (name.empty() || name == r.id ? "" : " (" + name + ")");
}

// A trip of the representative week, mapped to stations.
struct TripPath {
  int trip = 0;
  std::vector<int> stations;  // station groups in riding order, no station twice in a row
  std::vector<int32_t> arrive, depart;
  uint8_t days = 0;                // weekdays on which it runs
  std::vector<int32_t> shifts{0};  // start of each run relative to the timetable (frequencies.txt)
  int runs() const { return std::popcount(unsigned(days)) * int(shifts.size()); }
};

struct Pattern {
  int route = 0, direction = -1;
  std::vector<int> stations;
  std::vector<int> paths;  // trips riding it (their own pattern or one merged into it)
  int runs = 0;
  std::vector<double> offsets;  // typical seconds from the first stop to each stop
};

struct RecordPlan {
  int route = 0;
  std::vector<int> stations;
  std::vector<int> forward, backward;  // paths riding towards higher / lower positions
  bool twoWay = false, loop = false;
  int direction = -1;
  int runs = 0;
  uint8_t kind = kKindTwoWay;
};

bool IsSubsequence(const std::vector<int>& part, const std::vector<int>& whole) {
  size_t j = 0;
  for (int s : part) {
    while (j < whole.size() && whole[j] != s) ++j;
    if (j == whole.size()) return false;
    ++j;
  }
  return true;
}

// Positions of a path's stations on a record (in the path's order).
bool AlignPath(const std::vector<int>& record, const std::vector<int>& path, bool reversed, std::vector<int>& pos) {
  pos.assign(path.size(), -1);
  if (!reversed) {
    size_t j = 0;
    for (size_t k = 0; k < path.size(); ++k) {
      while (j < record.size() && record[j] != path[k]) ++j;
      if (j == record.size()) return false;
      pos[k] = int(j++);
    }
  } else {
    size_t j = record.size();
    for (size_t k = 0; k < path.size(); ++k) {
      while (j > 0 && record[j - 1] != path[k]) --j;
      if (j == 0) return false;
      pos[k] = int(--j);
    }
  }
  return true;
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  size_t mid = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + long(mid), values.end());
  double upper = values[mid];
  if (values.size() % 2) return upper;
  double lower = *std::max_element(values.begin(), values.begin() + long(mid));
  return (lower + upper) / 2;
}

// Stop positions and riding time for hops of the given seconds: each stop
// sits at the position nearest to its scheduled time from the first stop,
// so that every ride's time stays within about one riding time of the
// schedule. The riding time is the one with the smallest deviation within
// 255 positions; among nearly equal ones the largest (fewest positions).
bool ChoosePositions(const std::vector<double>& hops, uint8_t& rideTime, std::vector<int>& positions) {
  const size_t n = hops.size() + 1;
  std::vector<double> cum(n, 0);
  for (size_t i = 1; i < n; ++i) cum[i] = cum[i - 1] + hops[i - 1];
  std::vector<double> error(256, -1);
  double best = -1;
  for (int r = 1; r <= 255; ++r) {
    double step = double(r) * kSecondsPerUnit, sum = 0;
    int at = 0;
    bool fits = true;
    for (size_t i = 1; i < n && fits; ++i) {
      at = std::max(at + 1, int(std::lround(cum[i] / step)));
      fits = at < kMaxPositions;
      sum += std::fabs(at * step - cum[i]);
    }
    if (!fits) continue;
    error[size_t(r)] = sum;
    if (best < 0 || sum < best) best = sum;
  }
  if (best < 0) return false;
  int chosen = 1;
  for (int r = 255; r >= 1; --r) {
    if (error[size_t(r)] >= 0 && error[size_t(r)] <= best + 2.0 * double(n)) {
      chosen = r;
      break;
    }
  }
  rideTime = uint8_t(chosen);
  positions.assign(n, 0);
  double step = double(chosen) * kSecondsPerUnit;
  for (size_t i = 1; i < n; ++i) positions[i] = std::max(positions[i - 1] + 1, int(std::lround(cum[i] / step)));
  return true;
}

struct BuiltRecord {
  SourceLine line;
  GtfsRecordInfo info;
};

// Times, positions, headway and service hours of one record.
bool BuildRecord(const RecordPlan& plan, const std::vector<TripPath>& paths, BuiltRecord& out,
                 std::vector<int32_t>& deviations, std::string& error) {
  const size_t n = plan.stations.size();
  std::vector<std::vector<double>> samples(n - 1);
  std::vector<std::vector<int>> aligned[2];
  for (int way = 0; way < 2; ++way) {
    const std::vector<int>& list = way == 0 ? plan.forward : plan.backward;
    for (int p : list) {
      const TripPath& path = paths[size_t(p)];
      std::vector<int> pos;
      if (!AlignPath(plan.stations, path.stations, way == 1, pos)) {
        error = "internal: a trip does not lie on its record";
        return false;
      }
      for (size_t k = 1; k < pos.size(); ++k) {
        double seconds = (path.arrive[k] + path.depart[k]) / 2.0 - (path.arrive[k - 1] + path.depart[k - 1]) / 2.0;
        if (way == 0 && pos[k] == pos[k - 1] + 1) samples[size_t(pos[k - 1])].push_back(seconds);
        if (way == 1 && pos[k] + 1 == pos[k - 1]) samples[size_t(pos[k])].push_back(seconds);
      }
      aligned[way].push_back(std::move(pos));
    }
  }
  std::vector<double> hops(n - 1);
  double known = 0;
  int knownCount = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    hops[i] = Median(samples[i]);
    if (hops[i] >= 0) {
      known += hops[i];
      ++knownCount;
    }
  }
  for (double& h : hops) {
    if (h < 0) h = knownCount ? known / knownCount : 60;
  }
  SourceLine& line = out.line;
  std::vector<int> positions;
  if (!ChoosePositions(hops, line.rideTime, positions)) {
    error = "a stop pattern takes too long to fit in one line record";
    return false;
  }
  line.stations.assign(size_t(positions.back() + 1), kNoStop);
  for (size_t i = 0; i < n; ++i) line.stations[size_t(positions[i])] = int16_t(plan.stations[i]);
  line.kind = plan.kind;
  for (int way = 0; way < 2; ++way) {
    const std::vector<int>& list = way == 0 ? plan.forward : plan.backward;
    for (size_t t = 0; t < list.size(); ++t) {
      const TripPath& path = paths[size_t(list[t])];
      const std::vector<int>& pos = aligned[way][t];
      for (size_t k = 1; k < pos.size(); ++k) {
        int modelled = std::abs(positions[size_t(pos[k])] - positions[size_t(pos[0])]) * line.rideTime * kSecondsPerUnit;
        deviations.push_back(std::abs(modelled - (path.arrive[k] - path.depart[0])));
      }
    }
  }

  // Headway: every run's time at the record's first (or, riding back, last)
  // stop, estimated from its first stop on the record.
  std::vector<double> cum(n, 0);
  for (size_t i = 1; i < n; ++i) cum[i] = cum[i - 1] + hops[i - 1];
  std::vector<double> gaps;
  std::array<uint8_t, 24> mask{};
  for (int way = 0; way < 2; ++way) {
    const std::vector<int>& list = way == 0 ? plan.forward : plan.backward;
    std::vector<double> times;
    for (size_t t = 0; t < list.size(); ++t) {
      const TripPath& path = paths[size_t(list[t])];
      int first = aligned[way][t][0];
      double offset = way == 0 ? cum[size_t(first)] : cum[n - 1] - cum[size_t(first)];
      double at = path.depart[0] - offset;
      for (int d = 0; d < 7; ++d) {
        if (!(path.days >> d & 1)) continue;
        for (int32_t shift : path.shifts) {
          times.push_back(d * 86400.0 + shift + at);
          int64_t from = (path.arrive.front() + shift) / 3600, to = (path.depart.back() + shift) / 3600;
          for (int64_t h = std::max<int64_t>(from, 0); h <= to && h - from < 24 * 7; ++h)
            mask[size_t(h % 24)] |= uint8_t(1 << ((d + h / 24) % 7));
        }
      }
    }
    std::sort(times.begin(), times.end());
    for (size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
  }
  // Bit 7, the eighth day entry, stands for any day.
  for (uint8_t& hour : mask) {
    if (hour & 0x7F) hour |= 0x80;
  }
  line.serviceMask = mask;
  double headway = Median(gaps);
  line.waitTime = headway < 0 ? 255 : UnitsOf(headway / 2, 0);

  out.info.route = plan.route;
  out.info.kind = plan.kind;
  out.info.trips = plan.runs;
  out.info.stops = int(n);
  out.info.stopPositions = positions;
  for (double h : hops) out.info.scheduledHops.push_back(int(std::lround(h)));
  out.info.headwaySeconds = headway < 0 ? 0 : int(std::lround(headway));
  return true;
}

// The typical time between two runs that a rider at a record's stops can
// take to another of its stops: for each two stops of the record, in each
// direction it runs, the median gap between the week's departures of every
// trip on any record that stops at the first and later at the second; then
// the median over those stop pairs. -1 when no pair has two departures.
// Records that share stops (branches on a common trunk, short and long runs)
// so wait as long as the service they share. On long records at most 24
// boarding stops are taken, spread evenly.
double SharedHeadway(const RecordPlan& plan, const std::vector<TripPath>& paths,
                     const std::vector<std::vector<std::pair<int, int>>>& visits) {
  std::vector<double> pairHeadways;
  for (int way = 0; way < (plan.twoWay ? 2 : 1); ++way) {
    std::vector<int> stops = plan.stations;
    if (way == 1) std::reverse(stops.begin(), stops.end());
    const size_t n = stops.size();
    std::map<int, std::vector<int>> indices;  // station: its indices on the record, ascending
    for (size_t j = 0; j < n; ++j) indices[stops[j]].push_back(int(j));
    const size_t step = std::max<size_t>(1, (n - 1 + 23) / 24);
    for (size_t i = 0; i + 1 < n; i += step) {
      std::map<int, std::vector<double>> departures;  // by the index of the stop ridden to
      for (auto [p, k] : visits[size_t(stops[i])]) {
        const TripPath& t = paths[size_t(p)];
        std::vector<int> reached;
        for (size_t q = size_t(k) + 1; q < t.stations.size(); ++q) {
          auto it = indices.find(t.stations[q]);
          if (it == indices.end() || t.stations[q] == stops[i]) continue;
          auto later = std::upper_bound(it->second.begin(), it->second.end(), int(i));
          if (later != it->second.end()) reached.push_back(*later);
        }
        std::sort(reached.begin(), reached.end());
        reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
        for (int j : reached) {
          std::vector<double>& list = departures[j];
          for (int d = 0; d < 7; ++d) {
            if (!(t.days >> d & 1)) continue;
            for (int32_t shift : t.shifts) list.push_back(d * 86400.0 + shift + t.depart[size_t(k)]);
          }
        }
      }
      for (auto& [j, list] : departures) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        if (list.size() < 2) continue;
        std::vector<double> gaps;
        for (size_t g = 1; g < list.size(); ++g) gaps.push_back(list[g] - list[g - 1]);
        pairHeadways.push_back(Median(std::move(gaps)));
      }
    }
  }
  return Median(std::move(pairHeadways));
}

// Typical seconds from the first stop to each stop of a pattern, over the
// trips of its own.
std::vector<double> PatternOffsets(const Pattern& p, const std::vector<TripPath>& paths) {
  std::vector<double> offsets(p.stations.size(), 0);
  std::vector<double> values;
  for (size_t k = 1; k < p.stations.size(); ++k) {
    values.clear();
    for (int i : p.paths) {
      const TripPath& t = paths[size_t(i)];
      values.push_back((t.arrive[k] + t.depart[k]) / 2.0 - (t.arrive[0] + t.depart[0]) / 2.0);
    }
    offsets[k] = Median(values);
  }
  return offsets;
}

// Whether the trips of `part` ride about as fast as those of `whole`
// between the first and last stop of `part`: within two minutes or a tenth.
bool RidesAlike(const Pattern& part, const Pattern& whole) {
  std::vector<int> pos;
  if (!AlignPath(whole.stations, part.stations, false, pos)) return false;
  double own = part.offsets.back() - part.offsets.front();
  double onWhole = whole.offsets[size_t(pos.back())] - whole.offsets[size_t(pos.front())];
  return std::fabs(own - onWhole) <= std::max(120.0, own / 10);
}

// The records of one route, in the order they are written. With
// `keepFaster` a pattern rides on a longer one only when its trips take
// about as long there; otherwise (to save records) whenever it fits.
std::vector<RecordPlan> PlanRouteRecords(int route, std::vector<Pattern> patterns, int minTrips, bool keepFaster,
                                         std::vector<std::string>& warnings, const GtfsFeed& feed) {
  // Merge patterns into longer ones of the same direction.
  std::map<int, std::vector<size_t>> byDirection;
  for (size_t i = 0; i < patterns.size(); ++i) byDirection[patterns[i].direction].push_back(i);
  std::vector<Pattern> maximal;
  for (auto& [direction, list] : byDirection) {
    std::sort(list.begin(), list.end(), [&](size_t a, size_t b) {
      if (patterns[a].stations.size() != patterns[b].stations.size())
        return patterns[a].stations.size() > patterns[b].stations.size();
      return patterns[a].runs > patterns[b].runs;
    });
    size_t firstOfDirection = maximal.size();
    for (size_t i : list) {
      int target = -1;
      for (size_t m = firstOfDirection; m < maximal.size(); ++m) {
        if (IsSubsequence(patterns[i].stations, maximal[m].stations) &&
            (!keepFaster || RidesAlike(patterns[i], maximal[m])) &&
            (target < 0 || maximal[m].runs > maximal[size_t(target)].runs))
          target = int(m);
      }
      if (target < 0) {
        maximal.push_back(patterns[i]);
      } else {
        Pattern& t = maximal[size_t(target)];
        t.paths.insert(t.paths.end(), patterns[i].paths.begin(), patterns[i].paths.end());
        t.runs += patterns[i].runs;
      }
    }
  }
  std::vector<Pattern> kept;
  int dropped = 0;
  for (Pattern& p : maximal) {
    if (p.runs >= minTrips) {
      kept.push_back(std::move(p));
    } else {
      dropped += p.runs;
    }
  }
  if (dropped > 0) {
    warnings.push_back(RouteLabel(feed.routes[size_t(route)]) + ": " + std::to_string(dropped) +
                       " trip runs of rare stop patterns are left out (--min-trips)");
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Pattern& a, const Pattern& b) { return a.runs > b.runs; });

  // Pair each pattern with its exact reverse.
  std::vector<RecordPlan> plans;
  std::vector<bool> used(kept.size(), false);
  for (size_t i = 0; i < kept.size(); ++i) {
    if (used[i]) continue;
    used[i] = true;
    RecordPlan plan;
    plan.route = route;
    plan.stations = kept[i].stations;
    plan.forward = kept[i].paths;
    plan.direction = kept[i].direction;
    plan.runs = kept[i].runs;
    plan.loop = plan.stations.front() == plan.stations.back();
    std::vector<int> reversed(plan.stations.rbegin(), plan.stations.rend());
    for (size_t j = i + 1; j < kept.size(); ++j) {
      if (used[j] || kept[j].stations != reversed) continue;
      if (kept[j].direction == kept[i].direction && kept[i].direction != -1) continue;
      used[j] = true;
      plan.twoWay = true;
      plan.backward = kept[j].paths;
      plan.runs += kept[j].runs;
      // The record lists the stations in the order of direction 0.
      if (kept[j].direction == 0) {
        plan.stations = kept[j].stations;
        std::swap(plan.forward, plan.backward);
        plan.direction = 0;
      }
      break;
    }
    plans.push_back(std::move(plan));
  }

  // Kinds: consecutive records of one line name their directions from each
  // other, so level-0 kinds (circle, one-way pair) are only used where the
  // line consists of them alone.
  bool allCircles = !plans.empty();
  for (const RecordPlan& p : plans) allCircles = allCircles && p.twoWay && p.loop;
  bool onePair = plans.size() == 2 && !plans[0].twoWay && !plans[1].twoWay && !plans[0].loop && !plans[1].loop &&
                 plans[0].direction != plans[1].direction;
  if (allCircles) {
    for (RecordPlan& p : plans) p.kind = kKindCircle;
  } else if (onePair) {
    if (plans[1].direction == 0 || plans[0].direction == 1) std::swap(plans[0], plans[1]);
    plans[0].kind = kKindOutward;
    plans[1].kind = kKindReturn;
  } else {
    for (RecordPlan& p : plans) p.kind = p.twoWay ? kKindTwoWay : kKindOneWay;
  }
  return plans;
}

std::string AsciiShortName(const std::string& title) {
  std::string out;
  for (unsigned char c : title) {
    if (out.size() >= 27) break;
    if (c >= 0x20 && c < 0x7F) out.push_back(char(c));
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out.empty() ? "Transit" : out;
}

enum class BuildResult { kBuilt, kRefused, kTooLarge };

BuildResult BuildOnce(const GtfsFeed& feed, const GtfsImportOptions& options, bool keepFaster, NetworkSource& source,
                      GtfsImportReport& report, std::string& error) {
  source = NetworkSource{};
  std::vector<std::string>& warnings = report.warnings;

  // 1. The representative week and the trips that run in it.
  std::vector<bool> usedServices(feed.serviceIds.size(), false);
  for (const GtfsTrip& t : feed.trips) usedServices[size_t(t.service)] = true;
  int first, last;
  if (!FeedServiceRange(feed, usedServices, first, last)) {
    error = "calendar.txt: no trip of the selected routes has a day of service";
    return BuildResult::kRefused;
  }
  report.week = RepresentativeWeek(first, last, options.weekDate, warnings);
  std::vector<uint8_t> serviceDays(feed.serviceIds.size(), 0);
  for (int d = 0; d < 7; ++d) {
    std::vector<bool> on = ServicesOnDay(feed, report.week[size_t(d)]);
    for (size_t s = 0; s < on.size(); ++s) {
      if (on[s]) serviceDays[s] |= uint8_t(1 << d);
    }
  }
  std::vector<std::vector<int32_t>> runStarts(feed.trips.size());
  for (const GtfsFrequency& f : feed.frequencies) {
    for (int32_t t = f.start; t < f.end; t += f.headway) runStarts[size_t(f.trip)].push_back(t);
  }

  std::vector<TripPath> paths;
  std::vector<bool> stopUsed(feed.stops.size(), false);
  std::vector<TripPath> raw;  // with feed stops instead of stations
  int skipped = 0;
  for (size_t k = 0; k < feed.trips.size(); ++k) {
    uint8_t days = serviceDays[size_t(feed.trips[k].service)];
    size_t begin = feed.tripFirstStopTime[k], end = feed.tripFirstStopTime[k + 1];
    if (days == 0 || end - begin < 2) continue;
    TripPath p;
    p.trip = int(k);
    p.days = days;
    std::vector<int32_t> arrive, depart;
    std::string problem;
    if (!TripTimes(feed, begin, end, arrive, depart, problem)) {
      if (++skipped <= 20) warnings.push_back(problem + "; the trip is left out");
      continue;
    }
    for (size_t i = begin; i < end; ++i) {
      const GtfsStopTime& st = feed.stopTimes[i];
      if (st.passThrough) continue;
      p.stations.push_back(st.stop);
      p.arrive.push_back(arrive[i - begin]);
      p.depart.push_back(depart[i - begin]);
    }
    if (!runStarts[k].empty()) {
      p.shifts.clear();
      for (int32_t start : runStarts[k]) p.shifts.push_back(start - depart.front());
    }
    for (int s : p.stations) stopUsed[size_t(s)] = true;
    raw.push_back(std::move(p));
  }
  if (skipped > 20) warnings.push_back(std::to_string(skipped - 20) + " more trips are left out for times that go back");
  if (raw.empty()) {
    error = "no trip of the selected routes runs in the week of " + FeedDateText(report.week[0]);
    return BuildResult::kRefused;
  }

  // 2. Stations, then the trips as station sequences.
  FeedStationGroups groups = GroupFeedStations(feed, stopUsed, options.mergeDistance);
  for (TripPath& p : raw) {
    TripPath q;
    q.trip = p.trip;
    q.days = p.days;
    q.shifts = p.shifts;
    for (size_t i = 0; i < p.stations.size(); ++i) {
      int g = groups.stopGroup[size_t(p.stations[i])];
      if (!q.stations.empty() && q.stations.back() == g) {
        q.depart.back() = p.depart[i];  // two platforms of one station in a row
        continue;
      }
      q.stations.push_back(g);
      q.arrive.push_back(p.arrive[i]);
      q.depart.push_back(p.depart[i]);
    }
    if (q.stations.size() >= 2) {
      report.tripsInWeek += q.runs();
      paths.push_back(std::move(q));
    }
  }
  raw.clear();

  // 3. Patterns per route and direction, then the records.
  std::vector<std::map<std::pair<int, std::vector<int>>, size_t>> patternIndex(feed.routes.size());
  std::vector<std::vector<Pattern>> routePatterns(feed.routes.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    const GtfsTrip& trip = feed.trips[size_t(paths[i].trip)];
    auto key = std::make_pair(trip.direction, paths[i].stations);
    auto [it, added] = patternIndex[size_t(trip.route)].emplace(key, routePatterns[size_t(trip.route)].size());
    if (added) {
      Pattern p;
      p.route = trip.route;
      p.direction = trip.direction;
      p.stations = paths[i].stations;
      routePatterns[size_t(trip.route)].push_back(std::move(p));
      ++report.patterns;
    }
    Pattern& p = routePatterns[size_t(trip.route)][it->second];
    p.paths.push_back(int(i));
    p.runs += paths[i].runs();
  }
  // Routes in the order of their group's icon digit, then as the feed lists them.
  std::vector<int> routeOrder;
  for (size_t r = 0; r < feed.routes.size(); ++r) {
    if (!routePatterns[r].empty()) {
      routeOrder.push_back(int(r));
    } else {
      warnings.push_back(RouteLabel(feed.routes[r]) + " has no trip in the week of " + FeedDateText(report.week[0]) +
                         "; it is left out");
    }
  }
  std::stable_sort(routeOrder.begin(), routeOrder.end(), [&](int a, int b) {
    return GroupOfRouteType(feed.routes[size_t(a)].type).digit < GroupOfRouteType(feed.routes[size_t(b)].type).digit;
  });
  for (auto& list : routePatterns) {
    for (Pattern& p : list) p.offsets = PatternOffsets(p, paths);
  }
  std::vector<RecordPlan> plans;
  for (int r : routeOrder) {
    for (RecordPlan& p : PlanRouteRecords(r, routePatterns[size_t(r)], options.minTrips, keepFaster, warnings, feed)) {
      if (p.stations.size() > size_t(kMaxPositions)) {
        error = RouteLabel(feed.routes[size_t(r)]) + " has a stop pattern of " + std::to_string(p.stations.size()) +
                " stops; a line record holds at most " + std::to_string(kMaxPositions) +
                " positions: leave the route out with --exclude-route " + feed.routes[size_t(r)].id;
        return BuildResult::kRefused;
      }
      plans.push_back(std::move(p));
    }
  }
  if (plans.empty()) {
    error = "every stop pattern of the selected routes is left out by --min-trips " + std::to_string(options.minTrips);
    return BuildResult::kRefused;
  }
  if (plans.size() > size_t(kMaxLines)) {
    error = "the selection needs " + std::to_string(plans.size()) + " line records (one per stop pattern and direction); at most " +
            std::to_string(kMaxLines) + " fit: " + kSelectHint + ", or leave rare stop patterns out with --min-trips";
    return BuildResult::kTooLarge;
  }

  // Stations in the order they first appear on the records.
  std::vector<int> stationOfGroup(size_t(groups.count()), -1);
  std::vector<int> stationGroup;
  for (const RecordPlan& p : plans) {
    for (int g : p.stations) {
      if (stationOfGroup[size_t(g)] < 0) {
        stationOfGroup[size_t(g)] = int(stationGroup.size());
        stationGroup.push_back(g);
      }
    }
  }
  if (stationGroup.size() > size_t(kMaxStations)) {
    error = "the selection needs " + std::to_string(stationGroup.size()) + " stations; at most " +
            std::to_string(kMaxStations) + " fit: " + kSelectHint;
    return BuildResult::kRefused;
  }
  for (RecordPlan& p : plans) {
    for (int& g : p.stations) g = stationOfGroup[size_t(g)];
  }
  for (TripPath& p : paths) {
    for (int& g : p.stations) g = stationOfGroup[size_t(g)];  // -1 for stations of dropped patterns
  }
  const int stationCount = int(stationGroup.size());
  std::vector<int> stationStop(static_cast<size_t>(stationCount));
  std::vector<std::vector<WideText>> stationRoutes(static_cast<size_t>(stationCount));
  for (int s = 0; s < stationCount; ++s) stationStop[size_t(s)] = groups.groupStop[size_t(stationGroup[size_t(s)])];
  for (const RecordPlan& p : plans) {
    const GtfsRoute& r = feed.routes[size_t(p.route)];
    WideText name = FromUtf8(r.shortName.empty() ? r.longName : r.shortName);
    for (int s : p.stations) {
      auto& list = stationRoutes[size_t(s)];
      if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    }
  }
  source.stations = DistinctStationNames(feed, stationStop, stationRoutes);
  report.stationStops = stationStop;
  report.stopStations.assign(feed.stops.size(), -1);
  for (size_t k = 0; k < feed.stops.size(); ++k) {
    int g = groups.stopGroup[k];
    if (g >= 0) report.stopStations[k] = stationOfGroup[size_t(g)];
  }

  // 4. The line records.
  std::map<std::string, int> groupIndex;
  bool anyColour = false;
  int lineNumber = -1, previousRoute = -1;
  for (const RecordPlan& p : plans) {
    BuiltRecord built;
    if (!BuildRecord(p, paths, built, report.rideDeviations, error)) {
      error = RouteLabel(feed.routes[size_t(p.route)]) + ": " + error;
      return BuildResult::kRefused;
    }
    const GtfsRoute& r = feed.routes[size_t(p.route)];
    SourceLine& line = built.line;
    line.name = FromUtf8(r.shortName.empty() ? r.longName : r.shortName);
    if (!r.shortName.empty() && !r.longName.empty() && r.longName != r.shortName) line.note = FromUtf8(r.longName);
    if (p.route != previousRoute) {
      ++lineNumber;
      previousRoute = p.route;
    }
    line.lineNumber = uint8_t(lineNumber);
    RouteTypeGroup g = GroupOfRouteType(r.type);
    std::string groupName = std::to_string(g.digit) + g.name;
    auto [it, added] = groupIndex.emplace(groupName, int(source.groups.size()));
    if (added) source.groups.push_back(FromUtf8(groupName));
    line.group = it->second;
    if (r.hasColour) {
      line.red = r.red;
      line.green = r.green;
      line.blue = r.blue;
      // Black is a colour too; all three 0 would mean none.
      if (!line.red && !line.green && !line.blue) line.red = line.green = line.blue = 1;
      anyColour = true;
    }
    source.lines.push_back(std::move(line));
    report.records.push_back(std::move(built.info));
  }
  report.routes = lineNumber + 1;

  // Waiting times from all the runs that serve each record's stops.
  {
    std::vector<bool> ridden(paths.size(), false);
    for (const RecordPlan& p : plans) {
      for (int i : p.forward) ridden[size_t(i)] = true;
      for (int i : p.backward) ridden[size_t(i)] = true;
    }
    std::vector<std::vector<std::pair<int, int>>> visits(static_cast<size_t>(stationCount));  // (path, position)
    for (size_t i = 0; i < paths.size(); ++i) {
      if (!ridden[i]) continue;
      for (size_t k = 0; k < paths[i].stations.size(); ++k) {
        if (paths[i].stations[k] >= 0) visits[size_t(paths[i].stations[k])].push_back({int(i), int(k)});
      }
    }
    for (size_t k = 0; k < plans.size(); ++k) {
      double headway = SharedHeadway(plans[k], paths, visits);
      if (headway < 0) continue;
      source.lines[k].waitTime = UnitsOf(headway / 2, 0);
      report.records[k].headwaySeconds = int(std::lround(headway));
    }
  }

  // 5. Connections.
  std::vector<int> changeSeconds(size_t(stationCount), -1);
  std::vector<bool> noChange(size_t(stationCount), false);
  std::map<std::pair<int, int>, int> walks;  // between stations: seconds
  auto stationOfStop = [&](int stop) {
    int g = groups.stopGroup[size_t(stop)];
    return g < 0 ? -1 : stationOfGroup[size_t(g)];
  };
  auto walkEstimate = [&](int a, int b) {
    const GtfsStop& x = feed.stops[size_t(stationStop[size_t(a)])];
    const GtfsStop& y = feed.stops[size_t(stationStop[size_t(b)])];
    double seconds = options.changeSeconds;
    if (x.hasPosition && y.hasPosition) {
      constexpr double kDegree = 3.14159265358979323846 / 180.0;
      double dx = (y.lon - x.lon) * kDegree * std::cos((x.lat + y.lat) / 2 * kDegree) * 6371000.0;
      double dy = (y.lat - x.lat) * kDegree * 6371000.0;
      seconds = std::max(seconds, std::sqrt(dx * dx + dy * dy) / 1.2);
    }
    return int(seconds);
  };
  for (const GtfsTransfer& x : feed.transfers) {
    int a = stationOfStop(x.fromStop), b = stationOfStop(x.toStop);
    if (a < 0 || b < 0 || x.type >= 4) continue;
    if (a == b) {
      if (x.restricted) continue;
      if (x.type == 3) {
        noChange[size_t(a)] = true;
      } else if (x.minTime >= 0) {
        changeSeconds[size_t(a)] = std::max(changeSeconds[size_t(a)], int(x.minTime));
      }
    } else if (x.type != 3) {
      int seconds = x.minTime >= 0 ? int(x.minTime) : walkEstimate(a, b);
      auto [it, added] = walks.emplace(std::make_pair(a, b), seconds);
      if (!added) it->second = std::max(it->second, seconds);
    }
  }
  // Where each station is served: (record, position), and each stop's
  // neighbouring stops on its record.
  struct Place {
    int line, position, stop, previous, next;
  };
  std::vector<std::vector<Place>> served(static_cast<size_t>(stationCount));
  std::vector<std::vector<int>> recordStops(source.lines.size());
  for (size_t k = 0; k < source.lines.size(); ++k) {
    const auto& st = source.lines[k].stations;
    std::vector<size_t> stops;
    for (size_t j = 0; j < st.size(); ++j) {
      if (st[j] >= 0) stops.push_back(j);
    }
    for (size_t i = 0; i < stops.size(); ++i) {
      int previous = i > 0 ? st[stops[i - 1]] : -1;
      int next = i + 1 < stops.size() ? st[stops[i + 1]] : -1;
      served[size_t(st[stops[i]])].push_back({int(k), int(stops[i]), int(i), previous, next});
      recordStops[k].push_back(st[stops[i]]);
    }
  }
  // The stops a rider meets from stop u on, riding one way.
  auto sameRide = [&](int x, int u, bool xForward, int y, int v, bool yForward) {
    const auto& a = recordStops[size_t(x)];
    const auto& b = recordStops[size_t(y)];
    int stepA = xForward ? 1 : -1, stepB = yForward ? 1 : -1;
    for (;; u += stepA, v += stepB) {
      bool endA = u < 0 || u >= int(a.size()), endB = v < 0 || v >= int(b.size());
      if (endA || endB) return endA && endB;
      if (a[size_t(u)] != b[size_t(v)]) return false;
    }
  };
  auto twoWay = [&](int k) { return !IsOneWay(LineKindFromByte(source.lines[size_t(k)].kind)); };
  auto isCircle = [&](int k) { return source.lines[size_t(k)].kind == kKindCircle; };
  // A change from a to b gains nothing when every way b can be ridden from
  // the station meets the same stops as a way a can be ridden from there.
  auto changeGainsNothing = [&](const Place& a, const Place& b) {
    if (isCircle(a.line) || isCircle(b.line)) return false;
    // Nobody rides a one-way record to its first stop, nor boards one at
    // its last stop to ride on.
    if (!twoWay(a.line) && a.stop == 0) return true;
    if (!twoWay(b.line) && b.stop + 1 == int(recordStops[size_t(b.line)].size())) return true;
    for (int way = 0; way < (twoWay(b.line) ? 2 : 1); ++way) {
      bool forward = way == 0;
      int after = b.stop + (forward ? 1 : -1);
      if (after < 0 || after >= int(recordStops[size_t(b.line)].size())) continue;  // b rides nowhere this way
      bool covered = sameRide(a.line, a.stop, true, b.line, b.stop, forward) ||
                     (twoWay(a.line) && sameRide(a.line, a.stop, false, b.line, b.stop, forward));
      if (!covered) return false;
    }
    return true;
  };
  std::vector<SourceConnection>& connections = source.connections;
  for (int s = 0; s < stationCount; ++s) {
    if (noChange[size_t(s)]) continue;
    uint8_t walk = UnitsOf(changeSeconds[size_t(s)] >= 0 ? changeSeconds[size_t(s)] : options.changeSeconds, 1);
    for (const Place& a : served[size_t(s)]) {
      for (const Place& b : served[size_t(s)]) {
        if (a.line == b.line) continue;
        // Where two records run together through the station a change
        // gains nothing over changing where they meet or part.
        bool inside = a.previous >= 0 && a.next >= 0 &&
                      ((a.previous == b.previous && a.next == b.next) || (a.previous == b.next && a.next == b.previous));
        if (inside || changeGainsNothing(a, b)) continue;
        connections.push_back({a.line, a.position, b.line, b.position, walk});
      }
    }
  }
  for (auto& [pair, seconds] : walks) {
    uint8_t walk = UnitsOf(seconds, 1);
    for (const Place& a : served[size_t(pair.first)]) {
      for (const Place& b : served[size_t(pair.second)]) connections.push_back({a.line, a.position, b.line, b.position, walk});
    }
    source.walks.push_back({pair.first, pair.second, -1, walk});
  }
  // A loop runs on from its last stop to its first in the same vehicle.
  for (size_t k = 0; k < source.lines.size(); ++k) {
    const auto& st = source.lines[k].stations;
    if (st.size() < 2 || st.front() != st.back()) continue;
    int lastPosition = int(st.size()) - 1;
    connections.push_back({int(k), lastPosition, int(k), 0, 0});
    if (!IsOneWay(LineKindFromByte(source.lines[k].kind))) connections.push_back({int(k), 0, int(k), lastPosition, 0});
  }
  // In-seat transfers between trips: the same vehicle runs on.
  {
    std::vector<int> recordOfTrip(feed.trips.size(), -1);
    for (size_t k = 0; k < plans.size(); ++k) {
      for (int p : plans[k].forward) recordOfTrip[size_t(paths[size_t(p)].trip)] = int(k);
      for (int p : plans[k].backward) recordOfTrip[size_t(paths[size_t(p)].trip)] = int(k);
    }
    std::set<std::tuple<int, int, int>> done;
    for (const GtfsTransfer& x : feed.transfers) {
      if (x.type != 4 || x.fromTrip < 0 || x.toTrip < 0) continue;
      int a = recordOfTrip[size_t(x.fromTrip)], b = recordOfTrip[size_t(x.toTrip)];
      int s = stationOfStop(x.fromStop), t = stationOfStop(x.toStop);
      if (a < 0 || b < 0 || a == b || s < 0 || s != t || !done.insert({a, b, s}).second) continue;
      int from = -1, to = -1;
      const auto& sa = source.lines[size_t(a)].stations;
      const auto& sb = source.lines[size_t(b)].stations;
      for (size_t j = 0; j < sa.size(); ++j) {
        if (sa[j] == s) from = int(j);
      }
      for (size_t j = sb.size(); j-- > 0;) {
        if (sb[j] == s) to = int(j);
      }
      if (from >= 0 && to >= 0) connections.push_back({a, from, b, to, 0});
    }
  }

  // 6. The change limit: the changes the hardest journey needs, at least 3.
  {
    const int L = int(source.lines.size());
    std::vector<std::vector<std::pair<int, int>>> edges(static_cast<size_t>(L));
    for (const SourceConnection& c : connections) edges[size_t(c.fromLine)].push_back({c.toLine, c.walkTime > 0 ? 1 : 0});
    std::vector<std::vector<int>> dist(size_t(L), std::vector<int>(size_t(L), INT_MAX));
    for (int a = 0; a < L; ++a) {
      std::deque<int> queue{a};
      dist[size_t(a)][size_t(a)] = 0;
      while (!queue.empty()) {
        int x = queue.front();
        queue.pop_front();
        for (auto [y, w] : edges[size_t(x)]) {
          int d = dist[size_t(a)][size_t(x)] + w;
          if (d < dist[size_t(a)][size_t(y)]) {
            dist[size_t(a)][size_t(y)] = d;
            if (w) {
              queue.push_back(y);
            } else {
              queue.push_front(y);
            }
          }
        }
      }
    }
    std::map<std::vector<int>, int> lineSets;  // the records serving a station
    for (int s = 0; s < stationCount; ++s) {
      std::vector<int> set;
      for (const Place& p : served[size_t(s)]) set.push_back(p.line);
      std::sort(set.begin(), set.end());
      set.erase(std::unique(set.begin(), set.end()), set.end());
      lineSets.emplace(std::move(set), 0);
    }
    int needed = -1;
    bool disconnected = false;
    std::vector<int> nearest(static_cast<size_t>(L));
    for (auto& [from, unused] : lineSets) {
      std::fill(nearest.begin(), nearest.end(), INT_MAX);
      for (int a : from) {
        for (int b = 0; b < L; ++b) nearest[size_t(b)] = std::min(nearest[size_t(b)], dist[size_t(a)][size_t(b)]);
      }
      for (auto& [to, unused2] : lineSets) {
        int best = INT_MAX;
        for (int b : to) best = std::min(best, nearest[size_t(b)]);
        if (best == INT_MAX) {
          disconnected = true;
        } else {
          needed = std::max(needed, best);
        }
      }
    }
    report.neededChanges = needed;
    if (disconnected) warnings.push_back("some stations cannot be reached from others by any line or change");
    int limit = std::clamp(needed - 2, 3, kMaxChangeLimit);
    if (needed - 2 > kMaxChangeLimit) {
      warnings.push_back("some journeys need " + std::to_string(needed) + " changes; routes hold at most " +
                         std::to_string(kMaxChangeLimit + 2));
    }
    if (options.changeLimit) limit = *options.changeLimit;
    report.changeLimit = uint8_t(limit);
    source.changeLimit = uint8_t(limit);
  }

  // 7. Title, date and the rest of the properties.
  std::set<std::string> agencies;
  for (const RecordPlan& p : plans) {
    std::string id = feed.routes[size_t(p.route)].agencyId;
    for (const GtfsAgency& a : feed.agencies) {
      if (a.id == id || (id.empty() && feed.agencies.size() == 1)) agencies.insert(a.name);
    }
  }
  std::string title = options.title;
  if (title.empty() && agencies.size() == 1) title = *agencies.begin();
  if (title.empty()) title = feed.info.publisher;
  if (title.empty() && !feed.agencies.empty()) title = feed.agencies[0].name;
  if (title.empty()) title = "Transit network";
  source.title = FromUtf8(title);
  source.shortName = AsciiShortName(title);
  int dateDay = feed.info.start >= 0 ? feed.info.start : first;
  int y, m, d;
  CivilFromDay(dateDay, y, m, d);
  if (!StoredDateFromCalendar(y, m, d, source.headerDate)) {
    warnings.push_back("the feed's date " + FeedDateText(dateDay) + " cannot be stored; the network has no date");
    source.headerDate = 0;
  }
  std::string description = "Imported from the GTFS feed";
  if (!feed.info.publisher.empty()) description += " of " + feed.info.publisher;
  if (!feed.info.version.empty()) description += ", version " + feed.info.version;
  description += ".\nService hours of the week " + FeedDateText(report.week[0]) + " to " + FeedDateText(report.week[6]) + ".";
  source.description = FromUtf8(description);
  if (options.utf16) {
    source.encodingMarker = 'U';
    source.charsetIndex = 2;  // "Unicode"
  } else {
    source.encodingMarker = '0';
    source.charsetIndex = 0;  // "Standard"
    source.codePage = options.codePage;
  }
  source.hasServiceHours = 1;
  source.hasColours = anyColour ? 1 : 0;
  source.generateConnections = false;
  source.changeWalkTime = UnitsOf(options.changeSeconds, 1);

  // The bounds of the connections, counted as they will be stored.
  std::vector<WrittenConnection> written;
  std::vector<int> lineFirst, lineEnd;
  if (!BuildConnections(source, written, lineFirst, lineEnd, error)) {
    if (error.find("at most") == std::string::npos) return BuildResult::kRefused;
    error += ": " + std::string(kSelectHint);
    return BuildResult::kTooLarge;
  }
  report.stations = stationCount;
  report.lineRecords = int(source.lines.size());
  report.connections = lineEnd.empty() ? 0 : lineEnd.back();
  report.stationLinks = int(written.size()) - report.connections;
  return BuildResult::kBuilt;
}

}  // namespace

bool TripTimes(const GtfsFeed& feed, size_t first, size_t end, std::vector<int32_t>& arrive,
               std::vector<int32_t>& depart, std::string& problem) {
  const size_t n = end - first;
  arrive.resize(n);
  depart.resize(n);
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
    while (feed.stopTimes[first + next].arrival < 0) ++next;  // the last stop is timed
    const GtfsStopTime& a = feed.stopTimes[first + lastTimed];
    const GtfsStopTime& b = feed.stopTimes[first + next];
    double fraction = double(i - lastTimed) / double(next - lastTimed);
    if (a.distance >= 0 && b.distance > a.distance && st.distance >= a.distance && st.distance <= b.distance)
      fraction = (st.distance - a.distance) / (b.distance - a.distance);
    arrive[i] = depart[i] = int32_t(depart[lastTimed] + std::lround(fraction * (b.arrival - depart[lastTimed])));
  }
  for (size_t i = 1; i < n; ++i) {
    if (arrive[i] < depart[i - 1]) {
      problem = "stop_times.txt line " + std::to_string(feed.stopTimes[first + i].line) + ": trip " +
                Quoted(feed.trips[feed.stopTimes[first].trip].id) + " arrives before it left the stop before";
      return false;
    }
  }
  return true;
}

// Faster stop patterns (expresses) keep records of their own while the
// network fits; otherwise they ride on the records of the stopping patterns
// whose stops they skip.
bool BuildNetworkFromFeed(const GtfsFeed& feed, const GtfsImportOptions& options, NetworkSource& source,
                          GtfsImportReport& report, std::string& error) {
  GtfsImportReport first = report;
  BuildResult result = BuildOnce(feed, options, true, source, first, error);
  if (result != BuildResult::kTooLarge) {
    report = std::move(first);
    return result == BuildResult::kBuilt;
  }
  std::string firstError = error;
  result = BuildOnce(feed, options, false, source, report, error);
  if (result == BuildResult::kBuilt) {
    report.warnings.push_back("faster stop patterns ride on the records of the stopping patterns they skip stops of, "
                              "since with records of their own " + firstError);
  }
  return result == BuildResult::kBuilt;
}

bool ImportGtfsFeed(const std::string& path, const GtfsImportOptions& options, NetworkSource& source,
                    GtfsImportReport& report, std::string& error) {
  FeedFiles files;
  if (!files.Open(path, error)) return false;
  GtfsFeed feed;
  if (!LoadGtfsFeed(files, options.selection, feed, report.warnings, error)) return false;
  return BuildNetworkFromFeed(feed, options, source, report, error);
}

}  // namespace ruvex
