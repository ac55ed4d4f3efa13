// From a transit feed to a network source. One build runs these steps, each
// a function over the build's state (BuildOnce):
//  1. TakeTripsOfTheWeek: the representative week and the trips that run in
//     it, with their times;
//  2. MapTripsToStations: stations from the stops (platforms folded into
//     their station, stops of one name close together merged), the trips as
//     station sequences; the bounds on routes and stations checked early;
//  3. PlanRecords: per route, the distinct stop patterns of each direction; a
//     pattern whose stops all lie, in order, on a longer one of the same
//     direction rides on its record (short runs, and expresses when they
//     ride alike); a pattern and its exact reverse form one two-way record, a
//     loop served both ways a circle line; what is left runs one way;
//  4. NumberStations: the stations in record order, with distinct names;
//  5. BuildLineRecords: positions and riding time from the typical scheduled
//     time of each hop, service hours from the trips, names and colours;
//  6. MakeConnections: changes at every station two records share, walks
//     between stations that transfers.txt links, loops and in-seat
//     transfers, counted against the bound as they are made;
//  7. SetChangeLimit: the changes the hardest journey needs;
//  8. SetWaitingTimes: the typical headway of all the runs that serve each
//     record's stops;
//  9. SetProperties: title, date, description, encoding.
// A network with too many records or connections is built once more with
// the faster patterns riding on the records of the stopping ones. Work that
// is independent per trip, pattern, route, record or station runs side by
// side on a few threads when there is enough of it, and is joined in a
// fixed order, so that the network is the same whatever the thread count.
#include "exchange/gtfs_mapping.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "exchange/gtfs_connections.h"
#include "exchange/gtfs_median.h"
#include "exchange/gtfs_service.h"
#include "exchange/gtfs_stations.h"
#include "exchange/gtfs_waits.h"
#include "network/network.h"
#include "network/network_writer.h"
#include "platform/parallel_build.h"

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
// Work worth a thread of its own: about a tenth of a millisecond.
constexpr size_t kWaitDeparturesPerThread = 20000;
constexpr size_t kRecordWorkPerThread = 50000;
constexpr size_t kStopTimesPerThread = 100000;  // stop times of the trips taken or mapped
constexpr size_t kTripsPerRun = 256;            // trips handed out to a thread at a time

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
  int pattern = -1;                // its stop pattern, numbered over all routes
  int runs() const { return std::popcount(unsigned(days)) * int(shifts.size()); }
};

struct Pattern {
  int route = 0, direction = -1;
  int number = 0;  // among the patterns of all routes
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

// std::lround without the library call for the values positions come from:
// the fraction x - trunc(x) is exact below 2^53.
long RoundHalfAway(double x) {
  if (!(x >= 0 && x < 0x1p52)) return std::lround(x);
  const long whole = long(x);
  return whole + (x - double(whole) >= 0.5 ? 1 : 0);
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
  // No stop comes before the position nearest to its time, so a riding
  // time that puts the latest stop past the last position fits none.
  const double latest = *std::max_element(cum.begin(), cum.end());
  const bool forward = *std::min_element(cum.begin(), cum.end()) >= 0;
  if (forward) {
    // All riding times side by side, stop after stop: each keeps its own
    // sum in stop order, and the times it divides lie in [0, 255), where
    // rounding is plain.
    std::array<double, 256> step{}, sum{};
    std::array<int, 256> at{};
    std::array<uint8_t, 256> fits{};
    int tried = 0;
    std::array<int, 256> riding{};
    for (int r = 1; r <= 255; ++r) {
      const double s = double(r) * kSecondsPerUnit;
      if (RoundHalfAway(latest / s) >= kMaxPositions) continue;
      riding[size_t(tried)] = r;
      step[size_t(tried)] = s;
      fits[size_t(tried)] = 1;
      ++tried;
    }
    for (size_t i = 1; i < n; ++i) {
      const double c = cum[i];
      for (int k = 0; k < tried; ++k) {
        const double q = c / step[size_t(k)];
        const int whole = int(q);
        const int nearest = whole + (q - double(whole) >= 0.5 ? 1 : 0);
        const int next = std::max(at[size_t(k)] + 1, nearest);
        at[size_t(k)] = next;
        fits[size_t(k)] &= uint8_t(next < kMaxPositions);
        sum[size_t(k)] += std::fabs(next * step[size_t(k)] - c);
      }
    }
    for (int k = 0; k < tried; ++k) {
      if (!fits[size_t(k)]) continue;
      error[size_t(riding[size_t(k)])] = sum[size_t(k)];
      if (best < 0 || sum[size_t(k)] < best) best = sum[size_t(k)];
    }
  } else {
    for (int r = 1; r <= 255; ++r) {
      double step = double(r) * kSecondsPerUnit, sum = 0;
      if (RoundHalfAway(latest / step) >= kMaxPositions) continue;
      int at = 0;
      bool fits = true;
      for (size_t i = 1; i < n && fits; ++i) {
        at = std::max(at + 1, int(RoundHalfAway(cum[i] / step)));
        fits = at < kMaxPositions;
        sum += std::fabs(at * step - cum[i]);
      }
      if (!fits) continue;
      error[size_t(r)] = sum;
      if (best < 0 || sum < best) best = sum;
    }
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
    hops[i] = MedianOfFew(samples[i]);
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
  double headway = MedianOfFew(gaps);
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
    offsets[k] = MedianOfFew(values);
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
    // Only the longer patterns that hold every station of a pattern can
    // take it: those that hold its least shared station are tried, in the
    // order they were made.
    std::unordered_map<int, std::vector<size_t>> holding;  // station: the longer patterns of this direction holding it
    for (size_t i : list) {
      const std::vector<size_t>* candidates = nullptr;
      for (int station : patterns[i].stations) {
        auto it = holding.find(station);
        const std::vector<size_t>* held = it == holding.end() ? nullptr : &it->second;
        if (!held || !candidates || held->size() < candidates->size()) candidates = held;
        if (!held) break;  // no longer pattern holds this station
      }
      int target = -1;
      if (candidates) {
        for (size_t m : *candidates) {
          if (IsSubsequence(patterns[i].stations, maximal[m].stations) &&
              (!keepFaster || RidesAlike(patterns[i], maximal[m])) &&
              (target < 0 || maximal[m].runs > maximal[size_t(target)].runs))
            target = int(m);
        }
      }
      if (target < 0) {
        std::vector<int> distinct = patterns[i].stations;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        for (int station : distinct) holding[station].push_back(maximal.size());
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
  std::map<std::vector<int>, std::vector<size_t>> bySequence;  // the patterns of each station sequence, in order
  for (size_t i = 0; i < kept.size(); ++i) bySequence[kept[i].stations].push_back(i);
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
    auto same = bySequence.find(reversed);
    for (size_t j : same == bySequence.end() ? std::vector<size_t>{} : same->second) {
      if (j <= i || used[j]) continue;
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

// How one build ended: the caller retries a network that is too large with
// the faster patterns sharing records, and gives up on any other refusal.
enum class BuildStatus { kBuilt, kRefused, kTooLarge };

// Where a station is served: a record, the position on it, the index of the
// stop among the record's stops and the stations of the stops before and
// after it (-1 at the ends).
struct Place {
  int line, position, stop, previous, next;
};

// What the steps of one build share: the feed and options they read, the
// source and report they fill, and what each step leaves for those after it.
struct BuildState {
  const GtfsFeed& feed;
  const GtfsImportOptions& options;
  bool keepFaster;  // faster stop patterns keep records of their own
  NetworkSource& source;
  GtfsImportReport& report;
  std::string& error;
  std::vector<std::string>& warnings;

  int firstDay = 0, lastDay = 0;  // the days of service of the trips taken
  std::vector<TripPath> paths{};  // the week's trips: feed stops, then station groups, then stations
  FeedStationGroups groups{};
  std::vector<RecordPlan> plans{};
  std::vector<int> stationOfGroup{};  // per station group: its station, -1 when no record serves it
  std::vector<int> stationStop{};     // per station: the feed stop that names it
  int stationCount = 0;
  bool anyColour = false;
  FlatLists<Place> served{};     // per station, in record and position order
  FlatLists<int> recordStops{};  // per record: its stations, stops only

  std::vector<uint32_t> stopPlaces{};   // per item of recordStops: its place in served.items
  ChangePlaces changePlaces{};          // served.items as the changes see them
  BuiltConnections* stored = nullptr;  // where the connections as stored go; none = dropped after counting

  BuildStatus Refuse(std::string message, BuildStatus status = BuildStatus::kRefused) {
    error = std::move(message);
    return status;
  }
};

// 1. The representative week and the trips that run in it, with their
// times, as feed stops.
BuildStatus TakeTripsOfTheWeek(BuildState& b) {
  const GtfsFeed& feed = b.feed;
  std::vector<bool> usedServices(feed.serviceIds.size(), false);
  for (const GtfsTrip& t : feed.trips) usedServices[size_t(t.service)] = true;
  if (!FeedServiceRange(feed, usedServices, b.firstDay, b.lastDay))
    return b.Refuse("calendar.txt: no trip of the selected routes has a day of service");
  b.report.week = RepresentativeWeek(b.firstDay, b.lastDay, b.options.weekDate, b.warnings);
  std::vector<uint8_t> serviceDays(feed.serviceIds.size(), 0);
  for (int d = 0; d < 7; ++d) {
    std::vector<bool> on = ServicesOnDay(feed, b.report.week[size_t(d)]);
    for (size_t s = 0; s < on.size(); ++s) {
      if (on[s]) serviceDays[s] |= uint8_t(1 << d);
    }
  }
  std::vector<std::vector<int32_t>> runStarts(feed.trips.size());
  for (const GtfsFrequency& f : feed.frequencies) {
    for (int32_t t = f.start; t < f.end; t += f.headway) runStarts[size_t(f.trip)].push_back(t);
  }
  // The trips in runs of their own, side by side when there are many, then
  // joined in order: the paths and the warnings come out as one pass over
  // the trips gives them.
  struct Run {
    std::vector<TripPath> paths;
    std::vector<std::string> problems;
  };
  std::vector<Run> runs((feed.trips.size() + kTripsPerRun - 1) / kTripsPerRun);
  ParallelBuild(runs.size(), BuildThreads(feed.stopTimes.size(), kStopTimesPerThread), [&](size_t r, unsigned) {
    std::vector<int32_t> arrive, depart;
    for (size_t k = r * kTripsPerRun; k < std::min(feed.trips.size(), (r + 1) * kTripsPerRun); ++k) {
      uint8_t days = serviceDays[size_t(feed.trips[k].service)];
      size_t begin = feed.tripFirstStopTime[k], end = feed.tripFirstStopTime[k + 1];
      if (days == 0 || end - begin < 2) continue;
      TripPath p;
      p.trip = int(k);
      p.days = days;
      std::string problem;
      if (!TripTimes(feed, begin, end, arrive, depart, problem)) {
        runs[r].problems.push_back(std::move(problem));
        continue;
      }
      p.stations.reserve(end - begin);
      p.arrive.reserve(end - begin);
      p.depart.reserve(end - begin);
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
      runs[r].paths.push_back(std::move(p));
    }
  });
  int skipped = 0;
  for (Run& run : runs) {
    for (std::string& problem : run.problems) {
      if (++skipped <= 20) b.warnings.push_back(problem + "; the trip is left out");
    }
    for (TripPath& p : run.paths) b.paths.push_back(std::move(p));
  }
  if (skipped > 20) b.warnings.push_back(std::to_string(skipped - 20) + " more trips are left out for times that go back");
  if (b.paths.empty()) return b.Refuse("no trip of the selected routes runs in the week of " + FeedDateText(b.report.week[0]));
  return BuildStatus::kBuilt;
}

// 2. Stations from the stops the trips use, then the trips as sequences of
// station groups (two platforms of one station in a row are one stop).
// Every route that runs needs a record of its own and, when no stop pattern
// is left out, every station group a station: bounds checked here, before
// the costly steps.
BuildStatus MapTripsToStations(BuildState& b) {
  std::vector<bool> stopUsed(b.feed.stops.size(), false);
  for (const TripPath& p : b.paths) {
    for (int s : p.stations) stopUsed[size_t(s)] = true;
  }
  b.groups = GroupFeedStations(b.feed, stopUsed, b.options.mergeDistance);
  // Each path in place (side by side when there are many): a stop of the
  // group of the stop before it only moves that stop's departure on.
  size_t stops = 0;
  for (const TripPath& p : b.paths) stops += p.stations.size();
  ParallelBuild((b.paths.size() + kTripsPerRun - 1) / kTripsPerRun, BuildThreads(stops, kStopTimesPerThread),
                [&](size_t r, unsigned) {
                  for (size_t k = r * kTripsPerRun; k < std::min(b.paths.size(), (r + 1) * kTripsPerRun); ++k) {
                    TripPath& p = b.paths[k];
                    size_t kept = 0;
                    for (size_t i = 0; i < p.stations.size(); ++i) {
                      const int g = b.groups.stopGroup[size_t(p.stations[i])];
                      if (kept > 0 && p.stations[kept - 1] == g) {
                        p.depart[kept - 1] = p.depart[i];
                        continue;
                      }
                      p.stations[kept] = g;
                      p.arrive[kept] = p.arrive[i];
                      p.depart[kept] = p.depart[i];
                      ++kept;
                    }
                    p.stations.resize(kept);
                    p.arrive.resize(kept);
                    p.depart.resize(kept);
                  }
                });
  std::vector<bool> routeRuns(b.feed.routes.size(), false), groupUsed(size_t(b.groups.count()), false);
  size_t kept = 0;
  for (TripPath& q : b.paths) {
    if (q.stations.size() < 2) continue;
    b.report.tripsInWeek += q.runs();
    routeRuns[size_t(b.feed.trips[size_t(q.trip)].route)] = true;
    for (int g : q.stations) groupUsed[size_t(g)] = true;
    if (&b.paths[kept] != &q) b.paths[kept] = std::move(q);
    ++kept;
  }
  b.paths.resize(kept);
  if (b.options.minTrips <= 1) {
    const long routes = std::count(routeRuns.begin(), routeRuns.end(), true);
    const long stations = std::count(groupUsed.begin(), groupUsed.end(), true);
    if (routes > kMaxLines) {
      return b.Refuse("the selection needs " + std::to_string(routes) + " line records at least (one per route that runs); at most " +
                      std::to_string(kMaxLines) + " fit: " + kSelectHint + ", or leave rare stop patterns out with --min-trips");
    }
    if (stations > kMaxStations) {
      return b.Refuse("the selection needs " + std::to_string(stations) + " stations; at most " +
                      std::to_string(kMaxStations) + " fit: " + kSelectHint);
    }
  }
  return BuildStatus::kBuilt;
}

// 3. The stop patterns of each route and direction, then the records that
// ride them, routes in the order of their group's icon digit, then as the
// feed lists them.
BuildStatus PlanRecords(BuildState& b) {
  const GtfsFeed& feed = b.feed;
  std::vector<std::map<std::pair<int, std::vector<int>>, size_t>> patternIndex(feed.routes.size());
  std::vector<std::vector<Pattern>> routePatterns(feed.routes.size());
  int patternCount = 0;
  for (size_t i = 0; i < b.paths.size(); ++i) {
    const GtfsTrip& trip = feed.trips[size_t(b.paths[i].trip)];
    auto key = std::make_pair(trip.direction, b.paths[i].stations);
    auto& index = patternIndex[size_t(trip.route)];
    auto it = index.find(key);
    const bool added = it == index.end();
    if (added) it = index.emplace(std::move(key), routePatterns[size_t(trip.route)].size()).first;
    if (added) {
      Pattern p;
      p.route = trip.route;
      p.direction = trip.direction;
      p.stations = b.paths[i].stations;
      routePatterns[size_t(trip.route)].push_back(std::move(p));
      ++b.report.patterns;
    }
    Pattern& p = routePatterns[size_t(trip.route)][it->second];
    p.paths.push_back(int(i));
    if (added) p.number = patternCount++;
    b.paths[i].pattern = p.number;
    p.runs += b.paths[i].runs();
  }
  std::vector<int> routeOrder;
  for (size_t r = 0; r < feed.routes.size(); ++r) {
    if (!routePatterns[r].empty()) {
      routeOrder.push_back(int(r));
    } else {
      b.warnings.push_back(RouteLabel(feed.routes[r]) + " has no trip in the week of " + FeedDateText(b.report.week[0]) +
                           "; it is left out");
    }
  }
  std::stable_sort(routeOrder.begin(), routeOrder.end(), [&](int x, int y) {
    return GroupOfRouteType(feed.routes[size_t(x)].type).digit < GroupOfRouteType(feed.routes[size_t(y)].type).digit;
  });
  std::vector<Pattern*> all;
  size_t work = 0;
  for (auto& list : routePatterns) {
    for (Pattern& p : list) {
      all.push_back(&p);
      work += p.paths.size() * p.stations.size();
    }
  }
  ParallelBuild(all.size(), BuildThreads(work, kStopTimesPerThread),
                [&](size_t k, unsigned) { all[k]->offsets = PatternOffsets(*all[k], b.paths); });
  // Each route's records on their own (side by side when there is much to
  // compare), then taken in route order with the warnings each gave.
  struct RoutePlans {
    std::vector<RecordPlan> plans;
    std::vector<std::string> warnings;
  };
  std::vector<RoutePlans> planned(routeOrder.size());
  size_t comparisons = 0;
  for (int r : routeOrder) {
    size_t stops = 0;
    for (const Pattern& p : routePatterns[size_t(r)]) stops += p.stations.size();
    comparisons += routePatterns[size_t(r)].size() * stops;
  }
  ParallelBuild(routeOrder.size(), BuildThreads(comparisons, kStopTimesPerThread), [&](size_t k, unsigned) {
    const int r = routeOrder[k];
    planned[k].plans = PlanRouteRecords(r, std::move(routePatterns[size_t(r)]), b.options.minTrips, b.keepFaster,
                                        planned[k].warnings, feed);
  });
  for (size_t k = 0; k < routeOrder.size(); ++k) {
    const int r = routeOrder[k];
    for (std::string& w : planned[k].warnings) b.warnings.push_back(std::move(w));
    for (RecordPlan& p : planned[k].plans) {
      if (p.stations.size() > size_t(kMaxPositions)) {
        return b.Refuse(RouteLabel(feed.routes[size_t(r)]) + " has a stop pattern of " + std::to_string(p.stations.size()) +
                        " stops; a line record holds at most " + std::to_string(kMaxPositions) +
                        " positions: leave the route out with --exclude-route " + feed.routes[size_t(r)].id);
      }
      b.plans.push_back(std::move(p));
    }
  }
  if (b.plans.empty())
    return b.Refuse("every stop pattern of the selected routes is left out by --min-trips " + std::to_string(b.options.minTrips));
  if (b.plans.size() > size_t(kMaxLines)) {
    return b.Refuse("the selection needs " + std::to_string(b.plans.size()) +
                        " line records (one per stop pattern and direction); at most " + std::to_string(kMaxLines) +
                        " fit: " + kSelectHint + ", or leave rare stop patterns out with --min-trips",
                    BuildStatus::kTooLarge);
  }
  return BuildStatus::kBuilt;
}

// 4. Stations in the order they first appear on the records, with their
// names; the records and trips then name stations instead of groups.
BuildStatus NumberStations(BuildState& b) {
  const GtfsFeed& feed = b.feed;
  b.stationOfGroup.assign(size_t(b.groups.count()), -1);
  std::vector<int> stationGroup;
  for (const RecordPlan& p : b.plans) {
    for (int g : p.stations) {
      if (b.stationOfGroup[size_t(g)] < 0) {
        b.stationOfGroup[size_t(g)] = int(stationGroup.size());
        stationGroup.push_back(g);
      }
    }
  }
  if (stationGroup.size() > size_t(kMaxStations)) {
    return b.Refuse("the selection needs " + std::to_string(stationGroup.size()) + " stations; at most " +
                    std::to_string(kMaxStations) + " fit: " + kSelectHint);
  }
  for (RecordPlan& p : b.plans) {
    for (int& g : p.stations) g = b.stationOfGroup[size_t(g)];
  }
  for (TripPath& p : b.paths) {
    for (int& g : p.stations) g = b.stationOfGroup[size_t(g)];  // -1 for stations of dropped patterns
  }
  b.stationCount = int(stationGroup.size());
  b.stationStop.resize(size_t(b.stationCount));
  std::vector<std::vector<WideText>> stationRoutes(size_t(b.stationCount));
  for (int s = 0; s < b.stationCount; ++s) b.stationStop[size_t(s)] = b.groups.groupStop[size_t(stationGroup[size_t(s)])];
  for (const RecordPlan& p : b.plans) {
    const GtfsRoute& r = feed.routes[size_t(p.route)];
    WideText name = FromUtf8(r.shortName.empty() ? r.longName : r.shortName);
    for (int s : p.stations) {
      auto& list = stationRoutes[size_t(s)];
      if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    }
  }
  b.source.stations = DistinctStationNames(feed, b.stationStop, stationRoutes);
  b.report.stationStops = b.stationStop;
  b.report.stopStations.assign(feed.stops.size(), -1);
  for (size_t k = 0; k < feed.stops.size(); ++k) {
    int g = b.groups.stopGroup[k];
    if (g >= 0) b.report.stopStations[k] = b.stationOfGroup[size_t(g)];
  }
  return BuildStatus::kBuilt;
}

// 5. The line records: positions, riding time and service hours from their
// trips, names, groups and colours from their routes.
BuildStatus BuildLineRecords(BuildState& b) {
  std::map<std::string, int> groupIndex;
  int lineNumber = -1, previousRoute = -1;
  // The records' times on their own (side by side when there is much to
  // do), then taken in order: the first record that fails is the one
  // refused, as when they are built one after the other.
  struct Built {
    BuiltRecord record;
    std::vector<int32_t> deviations;
    std::string error;
    bool ok = false;
  };
  std::vector<Built> built(b.plans.size());
  size_t work = 0;
  for (const RecordPlan& p : b.plans) work += p.stations.size() * 256 + (p.forward.size() + p.backward.size()) * p.stations.size();
  ParallelBuild(b.plans.size(), BuildThreads(work, kRecordWorkPerThread), [&](size_t k, unsigned) {
    Built& x = built[k];
    x.ok = BuildRecord(b.plans[k], b.paths, x.record, x.deviations, x.error);
  });
  for (size_t k = 0; k < b.plans.size(); ++k) {
    const RecordPlan& p = b.plans[k];
    const GtfsRoute& r = b.feed.routes[size_t(p.route)];
    b.report.rideDeviations.insert(b.report.rideDeviations.end(), built[k].deviations.begin(), built[k].deviations.end());
    if (!built[k].ok) return b.Refuse(RouteLabel(r) + ": " + built[k].error);
    SourceLine& line = built[k].record.line;
    line.name = FromUtf8(r.shortName.empty() ? r.longName : r.shortName);
    if (!r.shortName.empty() && !r.longName.empty() && r.longName != r.shortName) line.note = FromUtf8(r.longName);
    if (p.route != previousRoute) {
      ++lineNumber;
      previousRoute = p.route;
    }
    line.lineNumber = uint8_t(lineNumber);
    RouteTypeGroup g = GroupOfRouteType(r.type);
    std::string groupName = std::to_string(g.digit) + g.name;
    auto [it, added] = groupIndex.emplace(groupName, int(b.source.groups.size()));
    if (added) b.source.groups.push_back(FromUtf8(groupName));
    line.group = it->second;
    if (r.hasColour) {
      line.red = r.red;
      line.green = r.green;
      line.blue = r.blue;
      // Black is a colour too; all three 0 would mean none.
      if (!line.red && !line.green && !line.blue) line.red = line.green = line.blue = 1;
      b.anyColour = true;
    }
    b.source.lines.push_back(std::move(line));
    b.report.records.push_back(std::move(built[k].record.info));
  }
  b.report.routes = lineNumber + 1;
  return BuildStatus::kBuilt;
}

// Where each station is served and each record's stops, for the
// connections: counted per station and per record first, so that each
// lies in one array, then each place with the numbers of its rides.
void FindPlaces(BuildState& b) {
  const std::vector<SourceLine>& lines = b.source.lines;
  FlatLists<Place>& served = b.served;
  FlatLists<int>& recordStops = b.recordStops;
  served.first.assign(size_t(b.stationCount) + 1, 0);
  recordStops.first.assign(lines.size() + 1, 0);
  // The stops of every record. Most positions hold none: four at a time,
  // the sign bits of those that hold one are found in a 64-bit word.
  std::vector<int> stopPositions;  // beside recordStops.items
  recordStops.items.clear();
  for (size_t k = 0; k < lines.size(); ++k) {
    const auto& st = lines[k].stations;
    auto take = [&](size_t j) {
      recordStops.items.push_back(st[j]);
      stopPositions.push_back(int(j));
    };
    size_t j = 0;
    for (; j + 4 <= st.size(); j += 4) {
      uint64_t four;
      std::memcpy(&four, st.data() + j, sizeof four);
      uint64_t stops = ~four & 0x8000800080008000ull;  // in the byte order of the machine
      if constexpr (std::endian::native == std::endian::big) stops = __builtin_bswap64(stops);
      for (; stops; stops &= stops - 1) take(j + size_t(std::countr_zero(stops)) / 16);
    }
    for (; j < st.size(); ++j) {
      if (st[j] >= 0) take(j);
    }
    recordStops.first[k + 1] = uint32_t(recordStops.items.size());
  }
  for (int x : recordStops.items) ++served.first[size_t(x) + 1];
  for (size_t s = 0; s < size_t(b.stationCount); ++s) served.first[s + 1] += served.first[s];
  RideNumbers rides;
  NumberRides(recordStops, rides);
  const size_t places = served.first.back();
  served.items.resize(places);
  ChangePlaces& columns = b.changePlaces;
  for (auto* column : {&columns.line, &columns.previous, &columns.next}) column->resize(places);
  for (auto* column : {&columns.forward, &columns.backward, &columns.flags}) column->resize(places);
  b.stopPlaces.resize(recordStops.items.size());
  std::vector<uint32_t> next(served.first.begin(), served.first.end() - 1);
  for (size_t k = 0; k < lines.size(); ++k) {
    const uint32_t first = recordStops.first[k];
    const int count = int(recordStops.first[k + 1] - first);
    const int* stops = recordStops.items.data() + first;
    const uint32_t ways = (IsOneWay(LineKindFromByte(lines[k].kind)) ? 0 : kPlaceTwoWay) |
                          (lines[k].kind == kKindCircle ? kPlaceCircle : 0);
    for (int i = 0; i < count; ++i) {
      const uint32_t n = first + uint32_t(i), at = next[size_t(stops[i])]++;
      const Place p{int(k), stopPositions[n], i, i > 0 ? stops[i - 1] : -1, i + 1 < count ? stops[i + 1] : -1};
      served.items[at] = p;
      columns.line[at] = p.line;
      columns.previous[at] = p.previous;
      columns.next[at] = p.next;
      columns.forward[at] = rides.forward[n];
      columns.backward[at] = rides.backward[n];
      columns.flags[at] = ways | (i == 0 ? kPlaceFirstStop : 0) | (i + 1 == count ? kPlaceLastStop : 0);
      b.stopPlaces[n] = at;
    }
  }
}

// Whether a change from the place served.items[from] to served.items[to]
// at one station can gain something (MarkGainfulChanges).
bool ChangeCanGain(const BuildState& b, size_t from, size_t to) {
  uint8_t keep = 0;
  MarkGainfulChanges(b.changePlaces, from, to, to + 1, &keep);
  return keep != 0;
}

// What transfers.txt says of the stations: the change time at each (-1
// where it gives none), where no change is allowed, and the walks between
// stations, in seconds.
void ReadStationTransfers(const BuildState& b, std::vector<int>& changeSeconds, std::vector<bool>& noChange,
                          std::map<std::pair<int, int>, int>& walks) {
  const GtfsFeed& feed = b.feed;
  changeSeconds.assign(size_t(b.stationCount), -1);
  noChange.assign(size_t(b.stationCount), false);
  auto stationOfStop = [&](int stop) {
    int g = b.groups.stopGroup[size_t(stop)];
    return g < 0 ? -1 : b.stationOfGroup[size_t(g)];
  };
  auto walkEstimate = [&](int x, int y) {
    const GtfsStop& p = feed.stops[size_t(b.stationStop[size_t(x)])];
    const GtfsStop& q = feed.stops[size_t(b.stationStop[size_t(y)])];
    double seconds = b.options.changeSeconds;
    if (p.hasPosition && q.hasPosition) {
      constexpr double kDegree = 3.14159265358979323846 / 180.0;
      double dx = (q.lon - p.lon) * kDegree * std::cos((p.lat + q.lat) / 2 * kDegree) * 6371000.0;
      double dy = (q.lat - p.lat) * kDegree * 6371000.0;
      seconds = std::max(seconds, std::sqrt(dx * dx + dy * dy) / 1.2);
    }
    return int(seconds);
  };
  for (const GtfsTransfer& x : feed.transfers) {
    int from = stationOfStop(x.fromStop), to = stationOfStop(x.toStop);
    if (from < 0 || to < 0 || x.type >= 4) continue;
    if (from == to) {
      if (x.restricted) continue;
      if (x.type == 3) {
        noChange[size_t(from)] = true;
      } else if (x.minTime >= 0) {
        changeSeconds[size_t(from)] = std::max(changeSeconds[size_t(from)], int(x.minTime));
      }
    } else if (x.type != 3) {
      int seconds = x.minTime >= 0 ? int(x.minTime) : walkEstimate(from, to);
      auto [it, added] = walks.emplace(std::make_pair(from, to), seconds);
      if (!added) it->second = std::max(it->second, seconds);
    }
  }
}

// 6. Connections: at every station two records share, with its change
// time; between stations that transfers.txt links; around loops and for
// in-seat transfers. They are counted as they will be stored, and once more
// than fit are counted, no more are kept: a feed far beyond the bound costs
// no memory for what is refused. All but the in-seat transfers are made in
// the order they are stored (by the record and position they leave, then
// by those they reach), so that the writer finds them sorted.
BuildStatus MakeConnections(BuildState& b) {
  const GtfsFeed& feed = b.feed;
  NetworkSource& source = b.source;
  FindPlaces(b);
  std::vector<int> changeSeconds;
  std::vector<bool> noChange;
  std::map<std::pair<int, int>, int> walks;  // between stations: seconds
  ReadStationTransfers(b, changeSeconds, noChange, walks);
  auto stationOfStop = [&](int stop) {
    int g = b.groups.stopGroup[size_t(stop)];
    return g < 0 ? -1 : b.stationOfGroup[size_t(g)];
  };
  // Changes, walks and loop runs never share a connection's ends, so each
  // counts once as stored; so does each station link a walk makes. Past the
  // bound they are only counted: the network is then refused, so that which
  // of them were kept does not matter.
  std::vector<SourceConnection>& connections = source.connections;
  size_t counted = 0;
  auto isChange = [&](int s, size_t from, size_t to) { return !noChange[size_t(s)] && ChangeCanGain(b, from, to); };
  // The walks from each station (in the order of the stations they lead
  // to), and the station links they make.
  FlatLists<std::pair<int, uint8_t>> walksFrom;
  walksFrom.first.assign(size_t(b.stationCount) + 1, 0);
  walksFrom.items.reserve(walks.size());
  for (auto& [pair, seconds] : walks) {
    uint8_t walk = UnitsOf(seconds, 1);
    ++walksFrom.first[size_t(pair.first) + 1];
    walksFrom.items.push_back({pair.second, walk});
    source.walks.push_back({pair.first, pair.second, -1, walk});
    counted += b.served[size_t(pair.second)].size();  // its station links
  }
  for (size_t s = 0; s < size_t(b.stationCount); ++s) walksFrom.first[s + 1] += walksFrom.first[s];
  // Room for all that can be made, up to what can be kept.
  size_t most = source.lines.size() * 2 + feed.transfers.size();
  for (size_t s = 0; s < size_t(b.stationCount); ++s) {
    most += b.served[s].size() * b.served[s].size();
    for (auto [t, walk] : walksFrom[s]) most += b.served[s].size() * b.served[size_t(t)].size();
  }
  connections.reserve(std::min(most, size_t(kMaxConnections) + feed.transfers.size()));
  std::vector<uint8_t> changeWalk(size_t(b.stationCount));
  for (size_t s = 0; s < changeWalk.size(); ++s)
    changeWalk[s] = UnitsOf(changeSeconds[s] >= 0 ? changeSeconds[s] : b.options.changeSeconds, 1);
  // From each position of each record: the positions it connects to, as
  // (line << 40 | position << 8 | walk), which sort in stored order.
  std::vector<uint64_t> targets;
  std::vector<uint8_t> keep;
  auto target = [](int line, int position, uint8_t walk) {
    return uint64_t(uint32_t(line)) << 40 | uint64_t(uint32_t(position)) << 8 | walk;
  };
  std::vector<uint64_t> placeTargets(b.served.items.size());
  for (size_t n = 0; n < placeTargets.size(); ++n) placeTargets[n] = target(b.served.items[n].line, b.served.items[n].position, 0);
  for (size_t k = 0; k < source.lines.size(); ++k) {
    const auto& st = source.lines[k].stations;
    // A loop runs on from its last stop to its first in the same vehicle.
    const bool loop = st.size() >= 2 && st.front() == st.back();
    const bool twoWay = !IsOneWay(LineKindFromByte(source.lines[k].kind));
    const int lastPosition = int(st.size()) - 1;
    auto connect = [&](int j, const uint32_t* from) {
      size_t m = 0;  // the targets found; the buffer grows to the most at a station once
      auto room = [&](size_t more) {
        if (targets.size() < m + more) targets.resize(m + more);
      };
      bool mixed = false;  // targets of more than one kind, to be sorted
      if (from) {
        const int s = st[size_t(j)];
        if (!noChange[size_t(s)]) {
          const size_t first = b.served.first[size_t(s)], end = b.served.first[size_t(s) + 1];
          if (keep.size() < end - first) keep.resize(end - first);
          room(end - first);
          MarkGainfulChanges(b.changePlaces, *from, first, end, keep.data());
          for (size_t to = first; to < end; ++to) {
            targets[m] = placeTargets[to] | changeWalk[size_t(s)];
            m += keep[to - first];
          }
        }
        for (auto [t, walk] : walksFrom[size_t(s)]) {
          mixed = true;
          room(b.served[size_t(t)].size());
          for (const Place& to : b.served[size_t(t)]) targets[m++] = target(to.line, to.position, walk);
        }
      }
      room(2);
      if (loop && j == lastPosition) {
        targets[m++] = target(int(k), 0, 0);
        mixed = true;
      }
      if (loop && j == 0 && twoWay) {
        targets[m++] = target(int(k), lastPosition, 0);
        mixed = true;
      }
      if (mixed) std::sort(targets.begin(), targets.begin() + long(m));
      const size_t kept = std::min(m, counted < size_t(kMaxConnections) ? size_t(kMaxConnections) - counted : 0);
      for (size_t n = 0; n < kept; ++n) {
        const uint64_t x = targets[n];
        connections.push_back({int(k), j, int(x >> 40), int(x >> 8 & 0xFFFFFFFF), uint8_t(x)});
      }
      counted += m;
    };
    // Its stops in order, and the ends of a loop that are no stops.
    if (loop && st.front() < 0) connect(0, nullptr);
    for (uint32_t n = b.recordStops.first[k]; n < b.recordStops.first[k + 1]; ++n) {
      connect(b.served.items[b.stopPlaces[n]].position, &b.stopPlaces[n]);
    }
    if (loop && st.back() < 0) connect(lastPosition, nullptr);
  }
  // In-seat transfers between trips: the same vehicle runs on. One that
  // joins the ends of a change replaces it when stored.
  const bool inSeat = std::any_of(feed.transfers.begin(), feed.transfers.end(), [](const GtfsTransfer& x) { return x.type == 4; });
  std::vector<int> recordOfTrip(inSeat ? feed.trips.size() : 0, -1);
  for (size_t k = 0; inSeat && k < b.plans.size(); ++k) {
    for (int p : b.plans[k].forward) recordOfTrip[size_t(b.paths[size_t(p)].trip)] = int(k);
    for (int p : b.plans[k].backward) recordOfTrip[size_t(b.paths[size_t(p)].trip)] = int(k);
  }
  std::set<std::tuple<int, int, int>> done;
  auto placeOf = [&](int s, int line, int position) {  // its index in served.items; the stop is there
    size_t n = b.served.first[size_t(s)];
    while (b.served.items[n].line != line || b.served.items[n].position != position) ++n;
    return n;
  };
  for (const GtfsTransfer& x : feed.transfers) {
    if (x.type != 4 || x.fromTrip < 0 || x.toTrip < 0) continue;
    int from = recordOfTrip[size_t(x.fromTrip)], to = recordOfTrip[size_t(x.toTrip)];
    int s = stationOfStop(x.fromStop), t = stationOfStop(x.toStop);
    if (from < 0 || to < 0 || from == to || s < 0 || s != t || !done.insert({from, to, s}).second) continue;
    int fromPosition = -1, toPosition = -1;
    const auto& sa = source.lines[size_t(from)].stations;
    const auto& sb = source.lines[size_t(to)].stations;
    for (size_t j = 0; j < sa.size(); ++j) {
      if (sa[j] == s) fromPosition = int(j);
    }
    for (size_t j = sb.size(); j-- > 0;) {
      if (sb[j] == s) toPosition = int(j);
    }
    if (fromPosition < 0 || toPosition < 0) continue;
    if (counted < size_t(kMaxConnections)) {
      connections.push_back({from, fromPosition, to, toPosition, 0});  // the stored count is taken below
    } else if (!isChange(s, placeOf(s, from, fromPosition), placeOf(s, to, toPosition))) {
      ++counted;
    } else if (counted == size_t(kMaxConnections)) {
      connections.push_back({from, fromPosition, to, toPosition, 0});  // replaces a change: the network still fits
    }
  }
  if (counted > size_t(kMaxConnections)) {
    return b.Refuse("the network has " + std::to_string(counted) + " connections and station links; at most " +
                        std::to_string(kMaxConnections) + " fit: " + kSelectHint,
                    BuildStatus::kTooLarge);
  }
  // Within the bound: the count as stored, with in-seat transfers that
  // replace changes, is what the writer takes; kept for the writer when the
  // caller asks for it.
  BuiltConnections dropped;
  BuiltConnections& stored = b.stored ? *b.stored : dropped;
  source.generateConnections = false;
  if (!BuildConnections(source, stored.list, stored.lineFirst, stored.lineEnd, b.error)) {
    if (stored.list.size() <= size_t(kMaxConnections)) return BuildStatus::kRefused;
    return b.Refuse(b.error + ": " + kSelectHint, BuildStatus::kTooLarge);
  }
  b.report.connections = stored.lineEnd.empty() ? 0 : stored.lineEnd.back();
  b.report.stationLinks = int(stored.list.size()) - b.report.connections;
  return BuildStatus::kBuilt;
}

// 7. The change limit: the changes the hardest journey needs, at least 3.
// Shortest changes between records (a change with a walk counts one, a run
// in the same vehicle none), then the hardest journey between the sets of
// records that serve the stations.
void SetChangeLimit(BuildState& b) {
  // Sets of records as bits; the records were counted against kMaxLines.
  static_assert(kMaxLines <= 256);
  std::vector<RecordSet> stationRecords(size_t(b.stationCount), RecordSet{});
  for (size_t s = 0; s < stationRecords.size(); ++s) {
    for (const Place& p : b.served[s]) stationRecords[s][size_t(p.line) / 64] |= uint64_t(1) << (p.line % 64);
  }
  const HardestJourney hardest = FindHardestJourney(int(b.source.lines.size()), b.source.connections, stationRecords);
  const int needed = hardest.changes;
  b.report.neededChanges = needed;
  if (hardest.disconnected) b.warnings.push_back("some stations cannot be reached from others by any line or change");
  int limit = std::clamp(needed - 2, 3, kMaxChangeLimit);
  if (needed - 2 > kMaxChangeLimit) {
    b.warnings.push_back("some journeys need " + std::to_string(needed) + " changes; routes hold at most " +
                         std::to_string(kMaxChangeLimit + 2));
  }
  if (b.options.changeLimit) limit = *b.options.changeLimit;
  b.report.changeLimit = uint8_t(limit);
  b.source.changeLimit = uint8_t(limit);
}

// 8. Waiting times from all the runs that serve each record's stops.
void SetWaitingTimes(BuildState& b) {
  std::vector<bool> ridden(b.paths.size(), false);
  for (const RecordPlan& p : b.plans) {
    for (int i : p.forward) ridden[size_t(i)] = true;
    for (int i : p.backward) ridden[size_t(i)] = true;
  }
  std::vector<WaitTrip> trips;
  for (size_t i = 0; i < b.paths.size(); ++i) {
    const TripPath& t = b.paths[i];
    if (ridden[i]) trips.push_back({t.stations, t.depart, t.days, t.shifts, t.pattern});
  }
  std::vector<WaitRecord> records;
  records.reserve(b.plans.size());
  for (const RecordPlan& p : b.plans) records.push_back({p.stations, p.twoWay});
  const unsigned threads = BuildThreads(WaitDepartures(trips), kWaitDeparturesPerThread);
  const std::vector<double> headways = RecordHeadways(trips, records, b.stationCount, threads);
  for (size_t k = 0; k < b.plans.size(); ++k) {
    const double headway = headways[k];
    if (headway < 0) continue;
    b.source.lines[k].waitTime = UnitsOf(headway / 2, 0);
    b.report.records[k].headwaySeconds = int(std::lround(headway));
  }
}

// 9. Title, date, description and the rest of the properties.
void SetProperties(BuildState& b) {
  const GtfsFeed& feed = b.feed;
  NetworkSource& source = b.source;
  std::set<std::string> agencies;
  for (const RecordPlan& p : b.plans) {
    std::string id = feed.routes[size_t(p.route)].agencyId;
    for (const GtfsAgency& a : feed.agencies) {
      if (a.id == id || (id.empty() && feed.agencies.size() == 1)) agencies.insert(a.name);
    }
  }
  std::string title = b.options.title;
  if (title.empty() && agencies.size() == 1) title = *agencies.begin();
  if (title.empty()) title = feed.info.publisher;
  if (title.empty() && !feed.agencies.empty()) title = feed.agencies[0].name;
  if (title.empty()) title = "Transit network";
  source.title = FromUtf8(title);
  source.shortName = AsciiShortName(title);
  int dateDay = feed.info.start >= 0 ? feed.info.start : b.firstDay;
  int y, m, d;
  CivilFromDay(dateDay, y, m, d);
  if (!StoredDateFromCalendar(y, m, d, source.headerDate)) {
    b.warnings.push_back("the feed's date " + FeedDateText(dateDay) + " cannot be stored; the network has no date");
    source.headerDate = 0;
  }
  std::string description = "Imported from the GTFS feed";
  if (!feed.info.publisher.empty()) description += " of " + feed.info.publisher;
  if (!feed.info.version.empty()) description += ", version " + feed.info.version;
  description += ".\nService hours of the week " + FeedDateText(b.report.week[0]) + " to " +
                 FeedDateText(b.report.week[6]) + ".";
  source.description = FromUtf8(description);
  if (b.options.utf16) {
    source.encodingMarker = 'U';
    source.charsetIndex = 2;  // "Unicode"
  } else {
    source.encodingMarker = '0';
    source.charsetIndex = 0;  // "Standard"
    source.codePage = b.options.codePage;
  }
  source.hasServiceHours = 1;
  source.hasColours = b.anyColour ? 1 : 0;
  source.generateConnections = false;
  source.changeWalkTime = UnitsOf(b.options.changeSeconds, 1);
}

// One build, its steps in order; the bounds that can be known early are
// checked by the step that first knows them, and the connections (whose
// bound a feed can miss by far) before the waiting times, the costliest
// step.
BuildStatus BuildOnce(const GtfsFeed& feed, const GtfsImportOptions& options, bool keepFaster, NetworkSource& source,
                      GtfsImportReport& report, std::string& error, BuiltConnections* stored) {
  source = NetworkSource{};
  BuildState b{feed, options, keepFaster, source, report, error, report.warnings};
  b.stored = stored;
  for (BuildStatus (*step)(BuildState&) :
       {TakeTripsOfTheWeek, MapTripsToStations, PlanRecords, NumberStations, BuildLineRecords, MakeConnections}) {
    if (BuildStatus status = step(b); status != BuildStatus::kBuilt) return status;
  }
  SetChangeLimit(b);
  SetWaitingTimes(b);
  SetProperties(b);
  report.stations = b.stationCount;
  report.lineRecords = int(source.lines.size());
  return BuildStatus::kBuilt;
}

}  // namespace

bool TripTimes(const GtfsFeed& feed, size_t first, size_t end, std::vector<int32_t>& arrive,
               std::vector<int32_t>& depart, std::string& problem) {
  const size_t n = end - first;
  arrive.resize(n);
  depart.resize(n);
  // The timed stops before and after the untimed ones: the one after is
  // found once for a whole run of untimed stops, so that a long run costs
  // its length, not its square.
  size_t lastTimed = 0, next = 0;
  for (size_t i = 0; i < n; ++i) {
    const GtfsStopTime& st = feed.stopTimes[first + i];
    if (st.arrival >= 0) {
      arrive[i] = st.arrival;
      depart[i] = st.departure;
      lastTimed = i;
      continue;
    }
    if (next <= i) {
      next = i + 1;
      while (feed.stopTimes[first + next].arrival < 0) ++next;  // the last stop is timed
    }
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
                          GtfsImportReport& report, std::string& error, BuiltConnections* stored) {
  GtfsImportReport first = report;
  BuildStatus result = BuildOnce(feed, options, true, source, first, error, stored);
  if (result != BuildStatus::kTooLarge) {
    report = std::move(first);
    return result == BuildStatus::kBuilt;
  }
  std::string firstError = error;
  result = BuildOnce(feed, options, false, source, report, error, stored);
  if (result == BuildStatus::kBuilt) {
    report.warnings.push_back("faster stop patterns ride on the records of the stopping patterns they skip stops of, "
                              "since with records of their own " + firstError);
  }
  return result == BuildStatus::kBuilt;
}

bool ImportGtfsFeed(const std::string& path, const GtfsImportOptions& options, NetworkSource& source,
                    GtfsImportReport& report, std::string& error, BuiltConnections* stored) {
  FeedFiles files;
  if (!files.Open(path, error, options.maxUnzippedBytes)) return false;
  GtfsFeed feed;
  if (!LoadGtfsFeed(files, options.selection, feed, report.warnings, error)) return false;
  return BuildNetworkFromFeed(feed, options, source, report, error, stored);
}

}  // namespace ruvex
