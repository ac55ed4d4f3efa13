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
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <tuple>

#include "exchange/gtfs_connections.h"
#include "exchange/gtfs_median.h"
#include "exchange/gtfs_patterns.h"
#include "exchange/gtfs_positions.h"
#include "exchange/gtfs_sort_runs.h"
#include "exchange/gtfs_service.h"
#include "exchange/gtfs_stations.h"
#include "exchange/gtfs_waits.h"
#include "network/network.h"
#include "network/network_writer.h"
#include "platform/parallel_build.h"
#include "platform/parallel_read.h"
#include "platform/thread_pool.h"

namespace ruvex {
namespace {

constexpr uint8_t kKindTwoWay = 'a';
constexpr uint8_t kKindOneWay = 'A';
constexpr uint8_t kKindCircle = ' ';
constexpr uint8_t kKindOutward = '{';
constexpr uint8_t kKindReturn = '}';
constexpr int kMaxChangeLimit = 6;  // a route has at most nine legs
// Work worth a thread of its own: about a tenth of a millisecond.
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

// A trip of the representative week, mapped to stations. Its stops and
// times are spans over the build's arenas (BuildState::tripStops and
// tripTimes), where each trip has the room of its stop times; its shifts
// too when frequencies.txt repeats it.
constexpr int32_t kNoShift[1] = {0};
struct TripPath {
  int trip = 0;
  std::span<int> stations;  // station groups in riding order, no station twice in a row
  std::span<int32_t> arrive, depart;
  uint8_t days = 0;                           // weekdays on which it runs
  std::span<const int32_t> shifts{kNoShift};  // start of each run relative to the timetable (frequencies.txt)
  int pattern = -1;                           // its stop pattern, numbered over all routes
  int runs() const { return std::popcount(unsigned(days)) * int(shifts.size()); }
};

struct Pattern {
  int route = 0, direction = -1;
  int number = 0;                 // among the patterns of all routes
  std::span<const int> stations;  // those of its first trip
  std::vector<int> paths;         // trips riding it (their own pattern or one merged into it)
  int runs = 0;
  std::vector<double> offsets;  // typical seconds from the first stop to each stop, NaN until asked for
  size_t own = 0;               // the first paths, those of its own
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

// Whether `part` lies in order on `whole`, and where its first and last
// stations are found there (as AlignPath finds them).
bool IsSubsequence(std::span<const int> part, std::span<const int> whole, size_t& first, size_t& last) {
  size_t j = 0;
  for (size_t k = 0; k < part.size(); ++k) {
    while (j < whole.size() && whole[j] != part[k]) ++j;
    if (j == whole.size()) return false;
    if (k == 0) first = j;
    last = j++;
  }
  return true;
}

// The stations of a pattern as bits (station mod 256): a pattern whose bits
// are not all among another's cannot lie on it.
using StationBits = std::array<uint64_t, 4>;
StationBits BitsOf(std::span<const int> stations) {
  StationBits bits{};
  for (int s : stations) bits[size_t(s) / 64 % 4] |= uint64_t(1) << (unsigned(s) % 64);
  return bits;
}
bool MayLieOn(const StationBits& part, const StationBits& whole) {
  return ((part[0] & ~whole[0]) | (part[1] & ~whole[1]) | (part[2] & ~whole[2]) | (part[3] & ~whole[3])) == 0;
}

// Positions of a path's stations on a record (in the path's order), one per
// station of the path into `pos`.
bool AlignPath(std::span<const int> record, std::span<const int> path, bool reversed, int* pos) {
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

struct BuiltRecord {
  SourceLine line;  // all but its stations, which are placed once the stations are numbered
  GtfsRecordInfo info;
  std::string error;  // why it could not be built, when !ok
  bool ok = false;
};

// The median of a few values (as Median gives it: of an even count the mean
// of the two middle ones; -1 for none), sorting them in place.
constexpr size_t kSortedMedian = 24;
double MedianOfSorted(double* values, size_t count) {
  if (count == 0) return -1;
  for (size_t i = 1; i < count; ++i) {
    const double v = values[i];
    size_t j = i;
    for (; j > 0 && v < values[j - 1]; --j) values[j] = values[j - 1];
    values[j] = v;
  }
  const size_t mid = count / 2;
  return count % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// What BuildRecord keeps from one record to the next on a thread.
struct RecordScratch {
  std::vector<int> aligned;          // the positions of the record's paths' stations
  std::vector<size_t> alignedAt;     // per path of the record (forward ones, then backward): its positions in `aligned`
  std::vector<uint32_t> sampleFirst;  // per hop: its first sample in `samples`; one more at the end
  std::vector<double> samples, values, hops, cum, times, gaps, merged;
  std::vector<int> positions;
  std::vector<size_t> runBounds;
};

// Times, positions and service hours of one record; the riding time's
// deviation of every stop after the first of its paths into `deviations`,
// and each path's time at the record's first (or, riding back, last) stop
// into `starts` (forward paths, then backward), which have room for them.
// The headway is left unknown (-1): the waiting times step finds it, and
// RecordHeadwayOfStarts where that step finds none. The line's stations
// are left to the caller, who places the plan's stations, once numbered,
// at the positions in `out.info.stopPositions`.
bool BuildRecord(const RecordPlan& plan, const std::vector<TripPath>& paths, BuiltRecord& out,
                 int32_t* deviations, double* starts, std::string& error, RecordScratch& s) {
  const size_t n = plan.stations.size();
  // Each path's positions on the record; the paths of one pattern, listed
  // one after the other, stop alike and share theirs.
  s.aligned.clear();
  s.alignedAt.clear();
  for (int way = 0; way < 2; ++way) {
    const std::vector<int>& list = way == 0 ? plan.forward : plan.backward;
    int lastPattern = -1;
    for (int p : list) {
      const TripPath& path = paths[size_t(p)];
      if (path.pattern >= 0 && path.pattern == lastPattern) {
        s.alignedAt.push_back(s.alignedAt.back());
        continue;
      }
      const size_t at = s.aligned.size();
      s.aligned.resize(at + path.stations.size());
      if (!AlignPath(plan.stations, path.stations, way == 1, s.aligned.data() + at)) {
        error = "internal: a trip does not lie on its record";
        return false;
      }
      s.alignedAt.push_back(at);
      lastPattern = path.pattern;
    }
  }
  // The seconds of every hop that a path rides from stop to stop, gathered
  // per hop in path order: counted, then placed.
  auto forEachSample = [&](auto&& take) {
    size_t t = 0;
    for (int way = 0; way < 2; ++way) {
      for (int p : way == 0 ? plan.forward : plan.backward) {
        const TripPath& path = paths[size_t(p)];
        const int* pos = s.aligned.data() + s.alignedAt[t++];
        for (size_t k = 1; k < path.stations.size(); ++k) {
          if (way == 0 && pos[k] == pos[k - 1] + 1) take(size_t(pos[k - 1]), path, k);
          if (way == 1 && pos[k] + 1 == pos[k - 1]) take(size_t(pos[k]), path, k);
        }
      }
    }
  };
  // Counted once for the paths that share their positions.
  s.sampleFirst.assign(n, 0);
  for (size_t way = 0, t = 0; way < 2; ++way) {
    const std::vector<int>& list = way == 0 ? plan.forward : plan.backward;
    for (size_t q = 0; q < list.size();) {
      const size_t at = s.alignedAt[t];
      uint32_t same = 1;
      while (q + same < list.size() && s.alignedAt[t + same] == at) ++same;
      const int* pos = s.aligned.data() + at;
      for (size_t k = 1; k < paths[size_t(list[q])].stations.size(); ++k) {
        if (way == 0 && pos[k] == pos[k - 1] + 1) s.sampleFirst[size_t(pos[k])] += same;
        if (way == 1 && pos[k] + 1 == pos[k - 1]) s.sampleFirst[size_t(pos[k]) + 1] += same;
      }
      q += same;
      t += same;
    }
  }
  for (size_t i = 1; i < n; ++i) s.sampleFirst[i] += s.sampleFirst[i - 1];
  s.samples.resize(s.sampleFirst[n - 1]);
  forEachSample([&](size_t hop, const TripPath& path, size_t k) {
    s.samples[s.sampleFirst[hop]++] =
        (path.arrive[k] + path.depart[k]) / 2.0 - (path.arrive[k - 1] + path.depart[k - 1]) / 2.0;
  });
  // Placing moved each start to the next hop's.
  std::vector<double>& hops = s.hops;
  hops.resize(n - 1);
  double known = 0;
  int knownCount = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    double* first = s.samples.data() + (i == 0 ? 0 : s.sampleFirst[i - 1]);
    const size_t count = s.samples.data() + s.sampleFirst[i] - first;
    if (count <= kSortedMedian) {
      hops[i] = MedianOfSorted(first, count);
    } else {
      s.values.assign(first, first + count);
      hops[i] = MedianOfFew(s.values);
    }
    if (hops[i] >= 0) {
      known += hops[i];
      ++knownCount;
    }
  }
  for (double& h : hops) {
    if (h < 0) h = knownCount ? known / knownCount : 60;
  }
  SourceLine& line = out.line;
  std::vector<int>& positions = s.positions;
  if (!ChoosePositions(hops, line.rideTime, positions)) {
    error = "a stop pattern takes too long to fit in one line record";
    return false;
  }
  line.kind = plan.kind;
  size_t t = 0;
  for (int way = 0; way < 2; ++way) {
    for (int p : way == 0 ? plan.forward : plan.backward) {
      const TripPath& path = paths[size_t(p)];
      const int* pos = s.aligned.data() + s.alignedAt[t++];
      for (size_t k = 1; k < path.stations.size(); ++k) {
        int modelled = std::abs(positions[size_t(pos[k])] - positions[size_t(pos[0])]) * line.rideTime * kSecondsPerUnit;
        *deviations++ = std::abs(modelled - (path.arrive[k] - path.depart[0]));
      }
    }
  }

  // Every run's time at the record's first (or, riding back, last) stop,
  // estimated from its first stop on the record, for the headway; the
  // hours of the runs.
  std::vector<double>& cum = s.cum;
  cum.assign(n, 0);
  for (size_t i = 1; i < n; ++i) cum[i] = cum[i - 1] + hops[i - 1];
  std::array<uint8_t, 24> mask{};
  t = 0;
  for (int way = 0; way < 2; ++way) {
    const std::vector<int>& list = way == 0 ? plan.forward : plan.backward;
    for (int p : list) {
      const TripPath& path = paths[size_t(p)];
      int first = s.aligned[s.alignedAt[t++]];
      double offset = way == 0 ? cum[size_t(first)] : cum[n - 1] - cum[size_t(first)];
      *starts++ = path.depart[0] - offset;
      for (int32_t shift : path.shifts) {
        // Each hour of the run: on each of its days, the day the hour falls
        // on (the days turned on by the days it has passed).
        int64_t from = (path.arrive.front() + shift) / 3600, to = (path.depart.back() + shift) / 3600;
        int64_t h = std::max<int64_t>(from, 0);
        int hour = int(h % 24), later = int(h / 24 % 7);
        for (; h <= to && h - from < 24 * 7; ++h) {
          const unsigned days = path.days & 0x7Fu;
          mask[size_t(hour)] |= uint8_t(((days << later) | (days >> (7 - later))) & 0x7Fu);
          if (++hour == 24) {
            hour = 0;
            later = later == 6 ? 0 : later + 1;
          }
        }
      }
    }
  }
  // Bit 7, the eighth day entry, stands for any day.
  for (uint8_t& hour : mask) {
    if (hour & 0x7F) hour |= 0x80;
  }
  line.serviceMask = mask;

  out.info.route = plan.route;
  out.info.kind = plan.kind;
  out.info.trips = plan.runs;
  out.info.stops = int(n);
  out.info.stopPositions = positions;
  out.info.scheduledHops.reserve(hops.size());
  for (double h : hops) out.info.scheduledHops.push_back(int(std::lround(h)));
  out.info.headwaySeconds = -1;
  return true;
}

// The typical gap between the runs of a record at its first (or, riding
// back, last) stop, from the paths' times there (`starts`, as BuildRecord
// gives them): -1 when no two runs follow one another.
double RecordHeadwayOfStarts(const RecordPlan& plan, const std::vector<TripPath>& paths, const double* starts,
                             RecordScratch& s) {
  std::vector<double>& gaps = s.gaps;
  gaps.clear();
  for (int way = 0; way < 2; ++way) {
    const std::vector<int>& list = way == 0 ? plan.forward : plan.backward;
    // Day by day, the runs in the order of their trips: feeds list trips
    // mostly in time order, so that the times come in a few rising runs.
    std::vector<double>& times = s.times;
    times.clear();
    for (int d = 0; d < 7; ++d) {
      for (size_t k = 0; k < list.size(); ++k) {
        const TripPath& path = paths[size_t(list[k])];
        if (!(path.days >> d & 1)) continue;
        for (int32_t shift : path.shifts) times.push_back(d * 86400.0 + shift + starts[k]);
      }
    }
    SortRuns(times, s.merged, s.runBounds);
    for (size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
    starts += list.size();
  }
  return MedianOfFew(gaps);
}

// Typical seconds from the first stop of a pattern to its stop k, over the
// trips of its own, worked out when first asked for: only the patterns
// that may share a record need them, and only at the ends of the shorter
// one (`values` is scratch space).
double PatternOffsets(Pattern& p, size_t k, const std::vector<TripPath>& paths, std::vector<double>& values) {
  if (p.offsets.empty()) {
    p.offsets.assign(p.stations.size(), std::numeric_limits<double>::quiet_NaN());
    p.offsets[0] = 0;
  }
  double& offset = p.offsets[k];
  if (std::isnan(offset)) {
    values.clear();
    for (size_t j = 0; j < p.own; ++j) {
      const TripPath& t = paths[size_t(p.paths[j])];
      values.push_back((t.arrive[k] + t.depart[k]) / 2.0 - (t.arrive[0] + t.depart[0]) / 2.0);
    }
    offset = MedianOfFew(values);
  }
  return offset;
}

// Whether the trips of `part` ride about as fast as those of `whole`
// between the first and last stop of `part`, which lie at `first` and
// `last` on `whole`: within two minutes or a tenth.
bool RidesAlike(Pattern& part, Pattern& whole, size_t first, size_t last, const std::vector<TripPath>& paths,
                std::vector<double>& values) {
  double own = PatternOffsets(part, part.stations.size() - 1, paths, values) - PatternOffsets(part, 0, paths, values);
  double onWhole = PatternOffsets(whole, last, paths, values) - PatternOffsets(whole, first, paths, values);
  return std::fabs(own - onWhole) <= std::max(120.0, own / 10);
}

// What PlanRouteRecords keeps from one route to the next on a thread (and
// from one build to the next): per station group, the longer patterns
// holding it, as lists cleared for the next direction; and room for the
// lists it makes per route.
struct HoldingScratch {
  std::vector<size_t> byDirection;  // the route's patterns, direction by direction
  std::vector<double> values;
  std::vector<StationBits> maximalBits;
  std::vector<int> distinct, reversed;
  std::vector<size_t> bySequence;
  std::vector<int> listOf;                // per station group: its list in `lists`, -1 when none
  std::vector<std::vector<size_t>> lists;  // the first `used` are in use
  size_t used = 0;
  std::vector<int> groups;                // the groups with a list
  const std::vector<size_t>* Find(int g) const {
    return listOf[size_t(g)] < 0 ? nullptr : &lists[size_t(listOf[size_t(g)])];
  }
  void Add(int g, size_t pattern) {
    if (listOf[size_t(g)] < 0) {
      if (used == lists.size()) lists.emplace_back();
      lists[used].clear();
      listOf[size_t(g)] = int(used++);
      groups.push_back(g);
    }
    lists[size_t(listOf[size_t(g)])].push_back(pattern);
  }
  void Clear() {
    for (int g : groups) listOf[size_t(g)] = -1;
    groups.clear();
    used = 0;
  }
};

// The records of one route, in the order they are written. With
// `keepFaster` a pattern rides on a longer one only when its trips take
// about as long there; otherwise (to save records) whenever it fits.
std::vector<RecordPlan> PlanRouteRecords(int route, std::vector<Pattern> patterns, int minTrips, bool keepFaster,
                                         std::vector<std::string>& warnings, const GtfsFeed& feed,
                                         const std::vector<TripPath>& paths, HoldingScratch& holding) {
  for (Pattern& p : patterns) p.own = p.paths.size();
  std::vector<double>& values = holding.values;
  // Merge patterns into longer ones of the same direction: the patterns
  // of each direction, lowest first, in the order they were made.
  std::vector<size_t>& byDirection = holding.byDirection;
  byDirection.resize(patterns.size());
  for (size_t i = 0; i < patterns.size(); ++i) byDirection[i] = i;
  std::stable_sort(byDirection.begin(), byDirection.end(),
                   [&](size_t x, size_t y) { return patterns[x].direction < patterns[y].direction; });
  std::vector<Pattern> maximal;
  std::vector<StationBits>& maximalBits = holding.maximalBits;
  maximal.reserve(patterns.size());
  maximalBits.clear();
  std::vector<int>& distinct = holding.distinct;
  for (size_t from = 0, to = 0; from < byDirection.size(); from = to) {
    while (to < byDirection.size() && patterns[byDirection[to]].direction == patterns[byDirection[from]].direction) ++to;
    const std::span<size_t> list(byDirection.data() + from, to - from);
    std::sort(list.begin(), list.end(), [&](size_t a, size_t b) {
      if (patterns[a].stations.size() != patterns[b].stations.size())
        return patterns[a].stations.size() > patterns[b].stations.size();
      return patterns[a].runs > patterns[b].runs;
    });
    // Only the longer patterns that hold every station of a pattern can
    // take it: those that hold its least shared station are tried, in the
    // order they were made.
    holding.Clear();  // per station: the longer patterns of this direction holding it
    for (size_t i : list) {
      const std::vector<size_t>* candidates = nullptr;
      for (int station : patterns[i].stations) {
        const std::vector<size_t>* held = holding.Find(station);
        if (!held || !candidates || held->size() < candidates->size()) candidates = held;
        if (!held) break;  // no longer pattern holds this station
      }
      int target = -1;
      const StationBits bits = BitsOf(patterns[i].stations);
      if (candidates) {
        for (size_t m : *candidates) {
          size_t first = 0, last = 0;
          // Only a pattern with more runs than the one found so far can
          // take its place: asked first, as it costs nothing.
          if ((target < 0 || maximal[m].runs > maximal[size_t(target)].runs) && MayLieOn(bits, maximalBits[m]) &&
              IsSubsequence(patterns[i].stations, maximal[m].stations, first, last) &&
              (!keepFaster || RidesAlike(patterns[i], maximal[m], first, last, paths, values)))
            target = int(m);
        }
      }
      if (target < 0) {
        distinct.assign(patterns[i].stations.begin(), patterns[i].stations.end());
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        for (int station : distinct) holding.Add(station, maximal.size());
        maximal.push_back(std::move(patterns[i]));
        maximalBits.push_back(bits);
      } else {
        Pattern& t = maximal[size_t(target)];
        t.paths.insert(t.paths.end(), patterns[i].paths.begin(), patterns[i].paths.end());
        t.runs += patterns[i].runs;
      }
    }
  }
  std::vector<Pattern> kept;
  kept.reserve(maximal.size());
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

  // Pair each pattern with its exact reverse, found among the patterns in
  // the order of their stations (those of one sequence in their own order).
  std::vector<RecordPlan> plans;
  plans.reserve(kept.size());
  std::vector<bool> used(kept.size(), false);
  std::vector<size_t>& bySequence = holding.bySequence;
  bySequence.resize(kept.size());
  for (size_t i = 0; i < kept.size(); ++i) bySequence[i] = i;
  auto before = [](std::span<const int> x, std::span<const int> y) {
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
  };
  std::stable_sort(bySequence.begin(), bySequence.end(),
                   [&](size_t x, size_t y) { return before(kept[x].stations, kept[y].stations); });
  std::vector<int>& reversed = holding.reversed;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (used[i]) continue;
    used[i] = true;
    RecordPlan plan;
    plan.route = route;
    plan.stations.assign(kept[i].stations.begin(), kept[i].stations.end());
    plan.forward = std::move(kept[i].paths);
    plan.direction = kept[i].direction;
    plan.runs = kept[i].runs;
    plan.loop = plan.stations.front() == plan.stations.back();
    reversed.assign(plan.stations.rbegin(), plan.stations.rend());
    auto same = std::lower_bound(bySequence.begin(), bySequence.end(), 0,
                                 [&](size_t x, int) { return before(kept[x].stations, reversed); });
    for (; same != bySequence.end() && std::ranges::equal(kept[*same].stations, reversed); ++same) {
      const size_t j = *same;
      if (j <= i || used[j]) continue;
      if (kept[j].direction == kept[i].direction && kept[i].direction != -1) continue;
      used[j] = true;
      plan.twoWay = true;
      plan.backward = std::move(kept[j].paths);
      plan.runs += kept[j].runs;
      // The record lists the stations in the order of direction 0.
      if (kept[j].direction == 0) {
        plan.stations.assign(kept[j].stations.begin(), kept[j].stations.end());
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
  std::unique_ptr<int[]> tripStops{};           // the paths' stations: each trip's at its first stop time
  std::unique_ptr<int32_t[]> tripArrive{}, tripDepart{};  // the paths' times, placed as tripStops
  std::vector<int32_t> tripShifts{};            // the paths' shifts, of the trips frequencies.txt repeats
  std::vector<bool> stopUsed{};                 // per feed stop: whether a path of the week stops there
  std::vector<double> recordStarts{};           // per record, per path (forward, then backward): its time at the record's end
  std::vector<size_t> recordStartsAt{};         // per record: its first in recordStarts; one more at the end
  std::vector<RecordSet> recordChanges{}, recordRunsOn{};  // per record: those its connections lead to (change, same vehicle)

  std::vector<BuiltRecord> builtRecords{};      // per plan: its record as the plans step built it
  std::vector<int32_t> recordDeviations{};      // the records' ride deviations, record after record
  std::vector<size_t> recordDeviationsAt{};     // per record: its first in recordDeviations; one more at the end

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
  const std::vector<uint8_t> serviceDays = WeekServiceDays(feed, b.report.week);
  // The run starts of the trips that frequencies.txt repeats, each trip's
  // in the order of its rows, one trip after the other: counted, then
  // placed; the trips turn them into shifts in place.
  std::vector<uint32_t> runFirst;  // per trip: its first run start in tripShifts; one more at the end
  if (!feed.frequencies.empty()) {
    runFirst.assign(feed.trips.size() + 1, 0);
    for (const GtfsFrequency& f : feed.frequencies)
      runFirst[size_t(f.trip) + 1] += uint32_t((f.end - f.start + f.headway - 1) / f.headway);
    for (size_t k = 1; k < runFirst.size(); ++k) runFirst[k] += runFirst[k - 1];
    b.tripShifts.resize(runFirst.back());
    std::vector<uint32_t> next(runFirst.begin(), runFirst.end() - 1);
    for (const GtfsFrequency& f : feed.frequencies) {
      for (int32_t t = f.start; t < f.end; t += f.headway) b.tripShifts[next[size_t(f.trip)]++] = t;
    }
  }
  // Every trip's stops and times at its first stop time in the arenas, so
  // that the trips need no room of their own and fill theirs side by side.
  const size_t stopTimes = feed.stopTimes.size();
  b.tripStops = std::make_unique_for_overwrite<int[]>(stopTimes);
  b.tripArrive = std::make_unique_for_overwrite<int32_t[]>(stopTimes);
  b.tripDepart = std::make_unique_for_overwrite<int32_t[]>(stopTimes);
  // Every trip that may run in the week has its place in the paths, in
  // trip order, and fills it in runs of trips, side by side when there are
  // many: no path is made twice. Those left out for their times (rare) are
  // dropped after, and their warnings come out in trip order, as one pass
  // over the trips gives them. Each thread marks the stops its trips use.
  std::vector<uint32_t> place(feed.trips.size());
  size_t places = 0;
  for (size_t k = 0; k < feed.trips.size(); ++k) {
    place[k] = uint32_t(places);
    if (serviceDays[size_t(feed.trips[k].service)] != 0 && feed.tripFirstStopTime[k + 1] - feed.tripFirstStopTime[k] >= 2)
      ++places;
  }
  b.paths.resize(places);
  std::vector<std::vector<std::string>> runProblems((feed.trips.size() + kTripsPerRun - 1) / kTripsPerRun);
  const unsigned threads = BuildThreads(stopTimes, kStopTimesPerThread);
  std::vector<std::vector<uint8_t>> stopUsed(threads);
  ParallelBuild(runProblems.size(), threads, [&](size_t r, unsigned worker) {
    std::vector<uint8_t>& used = stopUsed[worker];
    if (used.empty()) used.assign(feed.stops.size(), 0);
    std::vector<int32_t> arrive, depart;
    for (size_t k = r * kTripsPerRun; k < std::min(feed.trips.size(), (r + 1) * kTripsPerRun); ++k) {
      uint8_t days = serviceDays[size_t(feed.trips[k].service)];
      size_t begin = feed.tripFirstStopTime[k], end = feed.tripFirstStopTime[k + 1];
      if (days == 0 || end - begin < 2) continue;
      TripPath& p = b.paths[place[k]];
      p.trip = int(k);
      p.days = days;
      int* stations = b.tripStops.get() + begin;
      int32_t* arriving = b.tripArrive.get() + begin;
      int32_t* departing = b.tripDepart.get() + begin;
      // A trip timed at every stop whose times never go back is taken as it
      // stands; any other has its times filled in and checked by TripTimes.
      size_t count = 0;
      bool plain = true;
      for (size_t i = begin; i < end && plain; ++i) {
        const GtfsStopTime& st = feed.stopTimes[i];
        plain = st.arrival >= 0 && (i == begin || st.arrival >= feed.stopTimes[i - 1].departure);
        if (!plain || st.passThrough) continue;
        stations[count] = st.stop;
        arriving[count] = st.arrival;
        departing[count] = st.departure;
        ++count;
      }
      int32_t firstDeparture = feed.stopTimes[begin].departure;
      if (!plain) {
        std::string problem;
        if (!TripTimes(feed, begin, end, arrive, depart, problem)) {
          runProblems[r].push_back(std::move(problem));
          p.trip = -1;  // left out
          continue;
        }
        count = 0;
        for (size_t i = begin; i < end; ++i) {
          const GtfsStopTime& st = feed.stopTimes[i];
          if (st.passThrough) continue;
          stations[count] = st.stop;
          arriving[count] = arrive[i - begin];
          departing[count] = depart[i - begin];
          ++count;
        }
        firstDeparture = depart.front();
      }
      for (size_t i = 0; i < count; ++i) used[size_t(stations[i])] = 1;
      p.stations = {stations, count};
      p.arrive = {arriving, count};
      p.depart = {departing, count};
      if (!runFirst.empty() && runFirst[k] != runFirst[k + 1]) {
        const std::span<int32_t> shifts(b.tripShifts.data() + runFirst[k], runFirst[k + 1] - runFirst[k]);
        for (int32_t& start : shifts) start -= firstDeparture;
        p.shifts = shifts;
      }
    }
  });
  int skipped = 0;
  for (std::vector<std::string>& problems : runProblems) {
    for (std::string& problem : problems) {
      if (++skipped <= 20) b.warnings.push_back(problem + "; the trip is left out");
    }
  }
  if (skipped > 0) std::erase_if(b.paths, [](const TripPath& p) { return p.trip < 0; });
  b.stopUsed.assign(feed.stops.size(), false);
  for (const std::vector<uint8_t>& used : stopUsed) {
    for (size_t s = 0; s < used.size(); ++s) {
      if (used[s]) b.stopUsed[s] = true;
    }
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
  b.groups = GroupFeedStations(b.feed, b.stopUsed, b.options.mergeDistance);
  // Each path in place (side by side when there are many): a stop of the
  // group of the stop before it only moves that stop's departure on. Each
  // thread marks the groups of the paths it keeps.
  size_t stops = 0;
  for (const TripPath& p : b.paths) stops += p.stations.size();
  const unsigned threads = BuildThreads(stops, kStopTimesPerThread);
  std::vector<std::vector<uint8_t>> groupsUsed(threads);
  ParallelBuild((b.paths.size() + kTripsPerRun - 1) / kTripsPerRun, threads, [&](size_t r, unsigned worker) {
    std::vector<uint8_t>& used = groupsUsed[worker];
    if (used.empty()) used.assign(size_t(b.groups.count()), 0);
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
      p.stations = p.stations.first(kept);
      p.arrive = p.arrive.first(kept);
      p.depart = p.depart.first(kept);
      if (kept < 2) continue;
      for (int g : p.stations) used[size_t(g)] = 1;
    }
  });
  std::vector<bool> routeRuns(b.feed.routes.size(), false), groupUsed(size_t(b.groups.count()), false);
  for (const std::vector<uint8_t>& used : groupsUsed) {
    for (size_t g = 0; g < used.size(); ++g) {
      if (used[g]) groupUsed[g] = true;
    }
  }
  size_t kept = 0;
  for (const TripPath& q : b.paths) {
    if (q.stations.size() < 2) continue;
    b.report.tripsInWeek += q.runs();
    routeRuns[size_t(b.feed.trips[size_t(q.trip)].route)] = true;
    b.paths[kept++] = q;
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

// The times of the planned records (BuildRecord), side by side when there
// is much to do, straight after the plans, while the threads that planned
// them are still awake; the records step takes them in order and places
// their stations, once numbered.
void BuildPlannedRecords(BuildState& b) {
  const size_t count = b.plans.size();
  // In stops of the paths on the record; choosing the positions costs
  // about as much as six of them per stop of the record. A thread pays for
  // about 4000 (some 0.1 ms on one core): the full Long Island Rail Road
  // feed (about 32 000) takes eight.
  constexpr size_t kWorkPerThread = 4000;
  // Each record's deviations in its own stretch, records in order: one per
  // stop after the first of each of its paths; and each path's time at its
  // record's end, for the headways.
  b.recordDeviationsAt.assign(count + 1, 0);
  b.recordStartsAt.assign(count + 1, 0);
  std::vector<size_t> work(count);
  size_t allWork = 0;
  for (size_t k = 0; k < count; ++k) {
    const RecordPlan& plan = b.plans[k];
    size_t rides = 0;
    for (const std::vector<int>* list : {&plan.forward, &plan.backward}) {
      for (int p : *list) rides += b.paths[size_t(p)].stations.size() - 1;
    }
    b.recordDeviationsAt[k + 1] = b.recordDeviationsAt[k] + rides;
    b.recordStartsAt[k + 1] = b.recordStartsAt[k] + plan.forward.size() + plan.backward.size();
    work[k] = plan.stations.size() * 6 + (plan.forward.size() + plan.backward.size()) * plan.stations.size();
    allWork += work[k];
  }
  b.recordDeviations.resize(b.recordDeviationsAt.back());
  b.recordStarts.resize(b.recordStartsAt.back());
  b.builtRecords.clear();
  b.builtRecords.resize(count);
  const unsigned threads = BuildThreads(allWork, kWorkPerThread);
  // The records handed out largest first, so that no thread starts a large
  // one when the others are nearly done; each fills its own slot.
  std::vector<uint32_t> order(count);
  for (size_t k = 0; k < count; ++k) order[k] = uint32_t(k);
  if (threads > 1) std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) { return work[x] > work[y]; });
  ParallelBuild(count, threads, [&](size_t item, unsigned) {
    // Scratch space kept by each thread from record to record and from one
    // build to the next, so that only the first build grows it.
    thread_local RecordScratch scratch;
    const size_t k = order[item];
    BuiltRecord& x = b.builtRecords[k];
    x.ok = BuildRecord(b.plans[k], b.paths, x, b.recordDeviations.data() + b.recordDeviationsAt[k],
                       b.recordStarts.data() + b.recordStartsAt[k], x.error, scratch);
  });
}

// 3. The stop patterns of each route and direction, then the records that
// ride them, routes in the order of their group's icon digit, then as the
// feed lists them; last the records' times (BuildPlannedRecords).
BuildStatus PlanRecords(BuildState& b) {
  const GtfsFeed& feed = b.feed;
  // Each path's fingerprint (side by side when there are many), then the
  // paths looked up in order: patterns are numbered as they first appear.
  // The fingerprints alone are not worth threads, but the routes and the
  // records after them are, from a few thousand stops on: sharing out the
  // fingerprints wakes the threads while the patterns are looked up, so
  // that they are spinning, not asleep, when the routes are handed out.
  constexpr size_t kStopsPerWakeThread = 2500;
  constexpr size_t kTripsPerFingerprintRun = 64;
  size_t stops = 0;
  for (const TripPath& p : b.paths) stops += p.stations.size();
  std::vector<uint64_t> fingerprints(b.paths.size());
  std::vector<std::pair<int, int>> routeOf(b.paths.size());  // per path: its trip's route and direction
  ParallelBuild((b.paths.size() + kTripsPerFingerprintRun - 1) / kTripsPerFingerprintRun,
                BuildThreads(stops, kStopsPerWakeThread), [&](size_t r, unsigned) {
                  const size_t end = std::min(b.paths.size(), (r + 1) * kTripsPerFingerprintRun);
                  for (size_t k = r * kTripsPerFingerprintRun; k < end; ++k) {
                    const GtfsTrip& trip = feed.trips[size_t(b.paths[k].trip)];
                    routeOf[k] = {trip.route, trip.direction};
                    fingerprints[k] = StopPatternTable::Fingerprint(trip.route, trip.direction, b.paths[k].stations);
                  }
                });
  StopPatternTable table;
  std::vector<std::vector<Pattern>> routePatterns(feed.routes.size());
  std::vector<Pattern*> patternOf;  // per pattern number, filled once every pattern is made
  std::vector<size_t> trips;          // per pattern: the trips riding it
  for (size_t i = 0; i < b.paths.size(); ++i) {
    const auto [route, direction] = routeOf[i];
    bool added;
    const int number = table.Add(fingerprints[i], route, direction, b.paths[i].stations, added);
    std::vector<Pattern>& list = routePatterns[size_t(route)];
    if (added) {
      Pattern p;
      p.route = route;
      p.direction = direction;
      p.number = number;
      p.stations = b.paths[i].stations;
      trips.push_back(0);
      list.push_back(std::move(p));
      ++b.report.patterns;
    }
    b.paths[i].pattern = number;
    ++trips[size_t(number)];
  }
  // Each pattern's trips, in order, in room taken once.
  patternOf.resize(trips.size());
  for (auto& list : routePatterns) {
    for (Pattern& p : list) {
      patternOf[size_t(p.number)] = &p;
      p.paths.reserve(trips[size_t(p.number)]);
    }
  }
  for (size_t i = 0; i < b.paths.size(); ++i) {
    Pattern& p = *patternOf[size_t(b.paths[i].pattern)];
    p.paths.push_back(int(i));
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
  // Each route's records on their own (side by side when there is much to
  // compare), then taken in route order with the warnings each gave.
  struct RoutePlans {
    std::vector<RecordPlan> plans;
    std::vector<std::string> warnings;
  };
  std::vector<RoutePlans> planned(routeOrder.size());
  // Patterns times stops, per route: the routes handed out largest first,
  // each to one thread, so that the largest (about a quarter of the whole
  // on the full Long Island Rail Road feed) starts at once.
  std::vector<size_t> comparisons(routeOrder.size());
  size_t allComparisons = 0;
  for (size_t k = 0; k < routeOrder.size(); ++k) {
    size_t stops = 0;
    for (const Pattern& p : routePatterns[size_t(routeOrder[k])]) stops += p.stations.size();
    comparisons[k] = routePatterns[size_t(routeOrder[k])].size() * stops;
    allComparisons += comparisons[k];
  }
  constexpr size_t kComparisonsPerThread = 40000;
  const unsigned planThreads = BuildThreads(allComparisons, kComparisonsPerThread);
  std::vector<uint32_t> largestFirst(routeOrder.size());
  for (size_t k = 0; k < largestFirst.size(); ++k) largestFirst[k] = uint32_t(k);
  if (planThreads > 1) {
    std::stable_sort(largestFirst.begin(), largestFirst.end(),
                     [&](uint32_t x, uint32_t y) { return comparisons[x] > comparisons[y]; });
  }
  ParallelBuild(routeOrder.size(), planThreads, [&](size_t item, unsigned) {
    // Kept by each thread from route to route and from one build to the
    // next; the lists of the groups stay cleared between routes.
    thread_local HoldingScratch holding;
    holding.Clear();
    if (holding.listOf.size() < size_t(b.groups.count())) holding.listOf.resize(size_t(b.groups.count()), -1);
    const size_t k = largestFirst[item];
    const int r = routeOrder[k];
    planned[k].plans = PlanRouteRecords(r, std::move(routePatterns[size_t(r)]), b.options.minTrips, b.keepFaster,
                                        planned[k].warnings, feed, b.paths, holding);
  });
  size_t planCount = 0;
  for (const RoutePlans& route : planned) planCount += route.plans.size();
  b.plans.reserve(planCount);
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
  BuildPlannedRecords(b);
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
  // -1 for stations of dropped patterns; the paths side by side when there
  // are many.
  // (Counted in the feed's stop times, which hold the paths' stops: no
  // pass over the paths to count them.)
  ParallelBuild((b.paths.size() + kTripsPerRun - 1) / kTripsPerRun, BuildThreads(feed.stopTimes.size(), kStopTimesPerThread),
                [&](size_t r, unsigned) {
                  for (size_t k = r * kTripsPerRun; k < std::min(b.paths.size(), (r + 1) * kTripsPerRun); ++k) {
                    for (int& g : b.paths[k].stations) g = b.stationOfGroup[size_t(g)];
                  }
                });
  b.stationCount = int(stationGroup.size());
  b.stationStop.resize(size_t(b.stationCount));
  for (int s = 0; s < b.stationCount; ++s) b.stationStop[size_t(s)] = b.groups.groupStop[size_t(stationGroup[size_t(s)])];
  // The names of the routes serving each station, in the order the records
  // meet them. Each route's name is made once and numbered (routes of one
  // name share a number; at most kMaxLines routes have records); a
  // station's names are marked by number as bits, and listed as (station,
  // number) in the order first met.
  std::vector<int> routeName(feed.routes.size(), -1);
  std::vector<WideText> names;
  std::vector<RecordSet> named(size_t(b.stationCount), RecordSet{});  // a route counts as a record
  std::vector<std::pair<int, int>> met;  // (station, name)
  for (const RecordPlan& p : b.plans) {
    int& id = routeName[size_t(p.route)];
    if (id < 0) {
      const GtfsRoute& r = feed.routes[size_t(p.route)];
      WideText name = FromUtf8(r.shortName.empty() ? r.longName : r.shortName);
      id = int(std::find(names.begin(), names.end(), name) - names.begin());
      if (size_t(id) == names.size()) names.push_back(std::move(name));
    }
    const uint64_t bit = uint64_t(1) << (id % 64);
    for (int s : p.stations) {
      uint64_t& word = named[size_t(s)][size_t(id) / 64];
      if (word & bit) continue;
      word |= bit;
      met.push_back({s, id});
    }
  }
  std::vector<std::vector<WideText>> stationRoutes(size_t(b.stationCount));
  {
    std::vector<uint32_t> count(size_t(b.stationCount), 0);
    for (auto [s, id] : met) ++count[size_t(s)];
    for (size_t s = 0; s < count.size(); ++s) stationRoutes[s].reserve(count[s]);
    for (auto [s, id] : met) stationRoutes[size_t(s)].push_back(names[size_t(id)]);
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
  // The records' times were worked out with the plans; taken in order: the
  // first record that fails is the one refused, as when they are built one
  // after the other. A record that fails has given no deviations; those of
  // the records after it are not kept.
  size_t builtCount = 0;
  while (builtCount < b.plans.size() && b.builtRecords[builtCount].ok) ++builtCount;
  b.report.rideDeviations.insert(b.report.rideDeviations.end(), b.recordDeviations.begin(),
                                 b.recordDeviations.begin() + long(b.recordDeviationsAt[builtCount]));
  b.source.lines.reserve(b.plans.size());
  b.report.records.reserve(b.plans.size());
  // The name of a route, its note and its group, made once for its records.
  WideText name, note;
  int group = -1;
  for (size_t k = 0; k < b.plans.size(); ++k) {
    const RecordPlan& p = b.plans[k];
    const GtfsRoute& r = b.feed.routes[size_t(p.route)];
    BuiltRecord& built = b.builtRecords[k];
    if (!built.ok) return b.Refuse(RouteLabel(r) + ": " + built.error);
    if (p.route != previousRoute) {
      ++lineNumber;
      previousRoute = p.route;
      name = FromUtf8(r.shortName.empty() ? r.longName : r.shortName);
      note.clear();
      if (!r.shortName.empty() && !r.longName.empty() && r.longName != r.shortName) note = FromUtf8(r.longName);
      RouteTypeGroup g = GroupOfRouteType(r.type);
      std::string groupName = std::to_string(g.digit) + g.name;
      auto [it, added] = groupIndex.emplace(groupName, int(b.source.groups.size()));
      if (added) b.source.groups.push_back(FromUtf8(groupName));
      group = it->second;
    }
    SourceLine& line = built.line;
    const std::vector<int>& positions = built.info.stopPositions;
    line.stations.assign(size_t(positions.back() + 1), kNoStop);
    for (size_t i = 0; i < positions.size(); ++i) line.stations[size_t(positions[i])] = int16_t(p.stations[i]);
    line.name = name;
    line.note = note;
    line.lineNumber = uint8_t(lineNumber);
    line.group = group;
    if (r.hasColour) {
      line.red = r.red;
      line.green = r.green;
      line.blue = r.blue;
      // Black is a colour too; all three 0 would mean none.
      if (!line.red && !line.green && !line.blue) line.red = line.green = line.blue = 1;
      b.anyColour = true;
    }
    b.source.lines.push_back(std::move(line));
    b.report.records.push_back(std::move(built.info));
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
  // The stops of every record: the stations of its plan, at the positions
  // its record info gives them (BuildRecord puts them there, in order).
  size_t stops = 0;
  for (const RecordPlan& p : b.plans) stops += p.stations.size();
  recordStops.items.resize(stops);
  std::vector<int> stopPositions(stops);  // beside recordStops.items
  for (size_t k = 0, at = 0; k < lines.size(); ++k) {
    const std::vector<int>& stations = b.plans[k].stations;
    std::copy(stations.begin(), stations.end(), recordStops.items.begin() + long(at));
    const std::vector<int>& positions = b.report.records[k].stopPositions;
    std::copy(positions.begin(), positions.end(), stopPositions.begin() + long(at));
    at += stations.size();
    recordStops.first[k + 1] = uint32_t(at);
  }
  for (int x : recordStops.items) ++served.first[size_t(x) + 1];
  for (size_t s = 0; s < size_t(b.stationCount); ++s) served.first[s + 1] += served.first[s];
  RideNumbers rides;
  NumberRides(recordStops, rides);
  const size_t places = served.first.back();
  served.items.resize(places);
  ChangePlaces& columns = b.changePlaces;
  // With room past the last place for the blocks the changes are weighed in.
  for (auto* column : {&columns.line, &columns.previous, &columns.next}) column->resize(places + kPlaceBlock - 1);
  for (auto* column : {&columns.forward, &columns.backward, &columns.flags}) column->resize(places + kPlaceBlock - 1);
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
  uint8_t keep[kPlaceBlock];
  MarkGainfulChanges(b.changePlaces, from, to, to + 1, keep);
  return keep[0] != 0;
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
// in-seat transfers. They are counted first (side by side, per record) as
// they will be stored, and a network with more than fit is refused before
// any is made: a feed far beyond the bound costs no memory for what is
// refused. Then each record's are made into their places. All but the
// in-seat transfers are made in the order they are stored (by the record
// and position they leave, then by those they reach), so that the writer
// finds them sorted; its stored form is made from them straight away when
// the caller asks for it. The step stays whole (some 220 lines): its
// passes share the starts, their counts and their marks.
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
  size_t counted = 0, links = 0;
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
    links += b.served[size_t(pair.second)].size();  // its station links
  }
  counted += links;
  for (size_t s = 0; s < size_t(b.stationCount); ++s) walksFrom.first[s + 1] += walksFrom.first[s];
  // Where connections start, in stored order: each record's stops in order,
  // and the ends of a loop that are no stops (place -1).
  struct Start {
    int line, position;
    int64_t place;
  };
  std::vector<Start> starts;
  std::vector<uint32_t> startsOf(source.lines.size() + 1, 0);  // record k's: [startsOf[k], startsOf[k + 1])
  starts.reserve(b.recordStops.items.size() + 2 * source.lines.size());
  for (size_t k = 0; k < source.lines.size(); ++k) {
    const auto& st = source.lines[k].stations;
    // A loop runs on from its last stop to its first in the same vehicle.
    const bool loop = st.size() >= 2 && st.front() == st.back();
    if (loop && st.front() < 0) starts.push_back({int(k), 0, -1});
    for (uint32_t n = b.recordStops.first[k]; n < b.recordStops.first[k + 1]; ++n)
      starts.push_back({int(k), b.served.items[b.stopPlaces[n]].position, int64_t(b.stopPlaces[n])});
    if (loop && st.back() < 0) starts.push_back({int(k), int(st.size()) - 1, -1});
    startsOf[k + 1] = uint32_t(starts.size());
  }
  // The most one start can make: its changes, walks and two loop runs.
  size_t most = 0, atOnePlace = 0;
  for (size_t s = 0; s < size_t(b.stationCount); ++s) {
    size_t here = b.served[s].size();
    for (auto [t, walk] : walksFrom[s]) here += b.served[size_t(t)].size();
    most += b.served[s].size() * here;
    atOnePlace = std::max(atOnePlace, here);
  }
  std::vector<uint8_t> changeWalk(size_t(b.stationCount));
  for (size_t s = 0; s < changeWalk.size(); ++s)
    changeWalk[s] = UnitsOf(changeSeconds[s] >= 0 ? changeSeconds[s] : b.options.changeSeconds, 1);
  std::vector<uint64_t> placeTargets(b.served.items.size());
  for (size_t n = 0; n < placeTargets.size(); ++n)
    placeTargets[n] = PackConnection(0, 0, b.served.items[n].line, b.served.items[n].position, 0);
  // Where each start's marks of the changes that gain something lie, made
  // when counting and taken when making them; unless they would take more
  // than a few megabytes (far beyond what fits), when they are made twice.
  constexpr size_t kMostMarks = size_t(1) << 22;
  std::vector<size_t> marksAt(starts.size() + 1, 0);
  for (size_t i = 0; i < starts.size(); ++i) {
    const Start& from = starts[i];
    const int s = from.place < 0 ? -1 : source.lines[size_t(from.line)].stations[size_t(from.position)];
    const size_t places = s < 0 ? 0 : b.served[size_t(s)].size();
    marksAt[i + 1] = marksAt[i] + (places + kPlaceBlock - 1) / kPlaceBlock * kPlaceBlock;
  }
  std::vector<uint8_t> marks(marksAt.back() <= kMostMarks ? marksAt.back() : 0);
  auto marksOf = [&](size_t i) { return marks.empty() ? nullptr : marks.data() + marksAt[i]; };
  // The connections from start i, packed (PackConnection) in stored order
  // into `out`, which has room for atOnePlace + 2; with out none, only
  // counted.
  auto connect = [&](size_t i, uint64_t* out) {
    const Start& from = starts[i];
    const auto& st = source.lines[size_t(from.line)].stations;
    const int j = from.position, lastPosition = int(st.size()) - 1;
    const bool loop = st.size() >= 2 && st.front() == st.back();
    const bool twoWay = !IsOneWay(LineKindFromByte(source.lines[size_t(from.line)].kind));
    const uint64_t base = PackConnection(from.line, j, 0, 0, 0);
    size_t m = 0;
    bool mixed = false;  // targets of more than one kind, to be sorted
    if (from.place >= 0) {
      const int s = st[size_t(j)];
      const size_t first = b.served.first[size_t(s)], end = b.served.first[size_t(s) + 1];
      if (noChange[size_t(s)]) {
      } else if (out) {
        m = AppendGainfulChanges(b.changePlaces, size_t(from.place), first, end, placeTargets.data(),
                                 base | changeWalk[size_t(s)], out, marksOf(i));
      } else {
        m = CountGainfulChanges(b.changePlaces, size_t(from.place), first, end, marksOf(i));
      }
      for (auto [t, walk] : walksFrom[size_t(s)]) {
        mixed = true;
        for (uint32_t n = b.served.first[size_t(t)]; n < b.served.first[size_t(t) + 1]; ++n, ++m) {
          if (out) out[m] = base | placeTargets[n] | walk;
        }
      }
    }
    if (loop && j == lastPosition) {
      if (out) out[m] = base | PackConnection(0, 0, from.line, 0, 0);
      ++m;
      mixed = true;
    }
    if (loop && j == 0 && twoWay) {
      if (out) out[m] = base | PackConnection(0, 0, from.line, lastPosition, 0);
      ++m;
      mixed = true;
    }
    if (mixed && out) std::sort(out, out + m);
    return m;
  };
  // Counted side by side (records handed out in order), then kept in order
  // while the bound leaves room: made[i] of start i from madeAt[i]. A
  // thread pays for some 12 000 pairs of places weighed (about 30 us).
  constexpr size_t kChangePairsPerThread = 12000;
  const unsigned threads = BuildThreads(most, kChangePairsPerThread);
  std::vector<uint32_t> made(starts.size()), madeAt(starts.size() + 1, 0);
  ParallelBuild(source.lines.size(), threads, [&](size_t k, unsigned) {
    for (uint32_t i = startsOf[k]; i < startsOf[k + 1]; ++i) made[i] = uint32_t(connect(i, nullptr));
  });
  for (size_t i = 0; i < starts.size(); ++i) {
    const size_t m = made[i];
    made[i] = uint32_t(std::min(m, counted < size_t(kMaxConnections) ? size_t(kMaxConnections) - counted : 0));
    madeAt[i + 1] = madeAt[i] + made[i];
    counted += m;
  }
  const size_t madeCount = madeAt.back();
  // In-seat transfers between trips: the same vehicle runs on. One that
  // joins the ends of a change replaces it when stored.
  std::vector<SourceConnection> inSeatRuns;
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
      inSeatRuns.push_back({from, fromPosition, to, toPosition, 0});  // the stored count is taken below
    } else if (!isChange(s, placeOf(s, from, fromPosition), placeOf(s, to, toPosition))) {
      ++counted;
    } else if (counted == size_t(kMaxConnections)) {
      inSeatRuns.push_back({from, fromPosition, to, toPosition, 0});  // replaces a change: the network still fits
    }
  }
  if (counted > size_t(kMaxConnections)) {
    return b.Refuse("the network has " + std::to_string(counted) + " connections and station links; at most " +
                        std::to_string(kMaxConnections) + " fit: " + kSelectHint,
                    BuildStatus::kTooLarge);
  }
  // Within the bound: the connections of the source, made once more side
  // by side, each start's where the counts put them; then the count as
  // stored, with in-seat transfers that replace changes; the stored ones
  // made for the writer when the caller asks for them.
  std::vector<SourceConnection>& connections = source.connections;
  connections.resize(madeCount + inSeatRuns.size());
  // Each record's the records they lead to, for the change limit.
  b.recordChanges.assign(source.lines.size(), RecordSet{});
  b.recordRunsOn.assign(source.lines.size(), RecordSet{});
  std::vector<std::vector<uint64_t>> scratch(threads, std::vector<uint64_t>(atOnePlace + 2));
  ParallelBuild(source.lines.size(), threads, [&](size_t k, unsigned worker) {
    uint64_t* const out = scratch[worker].data();
    RecordSet changes{}, runsOn{};
    for (uint32_t i = startsOf[k]; i < startsOf[k + 1]; ++i) {
      if (!made[i]) continue;
      connect(i, out);
      SourceConnection* to = connections.data() + madeAt[i];
      for (uint32_t n = 0; n < made[i]; ++n) {
        to[n] = UnpackConnection(out[n]);
        AddLeadingTo(changes, runsOn, to[n].toLine, to[n].walkTime);
      }
    }
    b.recordChanges[k] = changes;
    b.recordRunsOn[k] = runsOn;
  });
  std::copy(inSeatRuns.begin(), inSeatRuns.end(), connections.begin() + long(madeCount));
  for (const SourceConnection& c : inSeatRuns)
    AddLeadingTo(b.recordChanges[size_t(c.fromLine)], b.recordRunsOn[size_t(c.fromLine)], c.toLine, c.walkTime);
  source.generateConnections = false;
  const std::span<const SourceConnection> madeSpan(connections.data(), madeCount);
  b.report.connections = int(madeCount + inSeatRuns.size() - ReplacedConnections(madeSpan, inSeatRuns));
  b.report.stationLinks = int(links);
  if (b.stored) {
    std::vector<StoredWalk> walks;
    walks.reserve(source.walks.size());
    for (const SourceWalk& w : source.walks) walks.push_back({w.fromStation, w.toStation, w.walkTime});
    StoreConnections(madeSpan, inSeatRuns, walks, placeTargets, b.served.first, source.lines, *b.stored);
  }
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
  const HardestJourney hardest = FindHardestJourney(b.recordChanges, b.recordRunsOn, stationRecords);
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

// 8. Waiting times from all the runs that serve each record's stops: each
// record's headway, -1 where none is found. It reads only the paths, the
// plans and the station count, which steps 5 to 7 leave as they are, so it
// runs beside them.
std::vector<double> WaitHeadways(const BuildState& b) {
  std::vector<bool> ridden(b.paths.size(), false);
  for (const RecordPlan& p : b.plans) {
    for (int i : p.forward) ridden[size_t(i)] = true;
    for (int i : p.backward) ridden[size_t(i)] = true;
  }
  std::vector<WaitTrip> trips;
  trips.reserve(b.paths.size());
  for (size_t i = 0; i < b.paths.size(); ++i) {
    const TripPath& t = b.paths[i];
    if (ridden[i]) trips.push_back({t.stations, t.depart, t.days, t.shifts, t.pattern});
  }
  std::vector<WaitRecord> records;
  records.reserve(b.plans.size());
  for (const RecordPlan& p : b.plans) records.push_back({p.stations, p.twoWay});
  const unsigned threads = BuildThreads(WaitDepartures(trips), kDeparturesPerWaitThread);
  return RecordHeadways(trips, records, b.stationCount, threads);
}

// The waiting times found into the records built.
void SetWaitingTimes(BuildState& b, const std::vector<double>& headways) {
  for (size_t k = 0; k < b.plans.size(); ++k) {
    const double headway = headways[k];
    if (headway < 0) continue;
    b.source.lines[k].waitTime = UnitsOf(headway / 2, 0);
    b.report.records[k].headwaySeconds = int(std::lround(headway));
  }
}

// The headway of every record whose waiting time is still unknown (the
// waiting times step found none, or a later step refused the network):
// from its runs at its end alone, 255 units when none follow one another.
void SetRemainingHeadways(BuildState& b) {
  RecordScratch scratch;
  for (size_t k = 0; k < b.report.records.size(); ++k) {
    if (b.report.records[k].headwaySeconds >= 0) continue;
    const double headway =
        RecordHeadwayOfStarts(b.plans[k], b.paths, b.recordStarts.data() + b.recordStartsAt[k], scratch);
    b.source.lines[k].waitTime = headway < 0 ? 255 : UnitsOf(headway / 2, 0);
    b.report.records[k].headwaySeconds = headway < 0 ? 0 : int(std::lround(headway));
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
  ++gtfsBuildStepTimes.builds;
  auto start = std::chrono::steady_clock::now();
  auto timed = [&start](GtfsBuildStep step) {
    const auto now = std::chrono::steady_clock::now();
    gtfsBuildStepTimes.micros[step] += std::chrono::duration<double, std::micro>(now - start).count();
    start = now;
  };
  unsigned next = kStepTrips;
  for (BuildStatus (*step)(BuildState&) : {TakeTripsOfTheWeek, MapTripsToStations, PlanRecords, NumberStations}) {
    const BuildStatus status = step(b);
    timed(GtfsBuildStep(next++));
    if (status != BuildStatus::kBuilt) {
      SetRemainingHeadways(b);  // the records made so far, as the report shows them
      return status;
    }
  }
  // Steps 5 to 7 on the caller, the waiting times beside them.
  BuildStatus status = BuildStatus::kBuilt;
  std::vector<double> headways;
  RunBeside(
      [&] {
        for (BuildStatus (*step)(BuildState&) : {BuildLineRecords, MakeConnections}) {
          status = step(b);
          timed(GtfsBuildStep(next++));
          if (status != BuildStatus::kBuilt) return;
        }
        SetChangeLimit(b);
        timed(kStepChangeLimit);
      },
      [&] {
        const auto begin = std::chrono::steady_clock::now();
        headways = WaitHeadways(b);
        gtfsBuildStepTimes.micros[kStepWaitsBeside] +=
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
      });
  if (status != BuildStatus::kBuilt) {
    SetRemainingHeadways(b);  // the records made so far, as the report shows them
    return status;
  }
  SetWaitingTimes(b, headways);
  timed(kStepWaits);  // what the caller waited for them after step 7, and setting them
  SetRemainingHeadways(b);
  timed(kStepHeadways);
  SetProperties(b);
  timed(kStepProperties);
  report.stations = b.stationCount;
  report.lineRecords = int(source.lines.size());
  return BuildStatus::kBuilt;
}

}  // namespace

GtfsBuildStepTimes gtfsBuildStepTimes;

const char* GtfsBuildStepName(GtfsBuildStep step) {
  static constexpr const char* kNames[kGtfsBuildSteps] = {"trips",       "stations", "plans",    "numbers",
                                                          "records",     "connections", "limit", "waits",
                                                          "headways",    "properties", "waits_beside"};
  return step < kGtfsBuildSteps ? kNames[step] : "";
}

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
  StartPoolThreads();  // the reading wants them soon: they start while the files open
  FeedFiles files;
  if (!files.Open(path, error, options.maxUnzippedBytes)) return false;
  GtfsFeed feed;
  if (!LoadGtfsFeed(files, options.selection, feed, report.warnings, error)) return false;
  return BuildNetworkFromFeed(feed, options, source, report, error, stored);
}

}  // namespace ruvex
