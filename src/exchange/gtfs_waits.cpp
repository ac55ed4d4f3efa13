// Waiting times, station by station. The trips of one station sequence
// stop at the same stations from the same stop on, so they form one group
// at each of its stops, and their times are laid out once, stop by stop.
// At a boarding station, the targets that the same groups reach form one
// class and share one gap median. When the station's times are whole
// minutes (or half minutes) within a day and the next, its week is a set of
// bits, one per minute: each group's times a row of bits over the
// station's distinct times, a class's times the union of its groups' rows,
// its gaps the distances between neighbouring bits, counted for the median
// as they are found, with no sorting. Otherwise the departures of a day
// are sorted once by time of day and spread over the windows of the week
// they fall in;
// windows that hold the same departures (weekdays, mostly) are walked once,
// their gaps counted for each, and one walk in time order serves up to 64
// classes, each distinct time adding a gap to the classes whose groups
// depart then. Times that run past two days take the plain way: the
// station's week sorted as it is. The boarding stations are independent
// of each other and are shared out among the threads.
#include "exchange/gtfs_waits.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <mutex>
#include <numeric>
#include <utility>

#include "exchange/gtfs_median.h"
#include "platform/parallel_build.h"
#include "platform/parallel_read.h"

namespace ruvex {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr size_t kMaxBoardingStops = 24;

// Trips numbered by their station sequence, and the trips of each.
struct Sequences {
  std::vector<int> sample;             // per sequence: a trip riding it
  std::vector<size_t> first;           // per sequence: its trips are trips[first[q], first[q + 1])
  std::vector<int> trips;
};

uint64_t HashStations(std::span<const int> stations) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (int s : stations) h = (h ^ uint32_t(s)) * 0x100000001b3ull;
  return h ^ stations.size();
}

// Trips of one pattern take the sequence of its first trip; the others are
// told apart by their stations.
// What numbering the sequences works in.
struct SequenceSpace {
  std::vector<int> firstOfPattern, standsFor, sequenceOf;
  std::vector<std::pair<uint64_t, int>> byHash;
  std::vector<size_t> next;
};

void NumberSequences(std::span<const WaitTrip> trips, SequenceSpace& space, Sequences& s) {
  std::vector<int>& firstOfPattern = space.firstOfPattern;
  std::vector<int>& standsFor = space.standsFor;
  std::vector<std::pair<uint64_t, int>>& byHash = space.byHash;
  firstOfPattern.assign(trips.size(), -1);
  standsFor.resize(trips.size());
  byHash.clear();
  for (size_t t = 0; t < trips.size(); ++t) {
    const int pattern = trips[t].pattern;
    standsFor[t] = int(t);
    if (pattern >= 0 && size_t(pattern) < trips.size()) {
      if (firstOfPattern[size_t(pattern)] >= 0) {
        standsFor[t] = firstOfPattern[size_t(pattern)];
        continue;
      }
      firstOfPattern[size_t(pattern)] = int(t);
    }
    byHash.push_back({HashStations(trips[t].stations), int(t)});
  }
  std::sort(byHash.begin(), byHash.end());
  s.sample.clear();
  std::vector<int>& sequenceOf = space.sequenceOf;
  sequenceOf.resize(trips.size());
  for (size_t run = 0; run < byHash.size();) {
    size_t end = run;
    while (end < byHash.size() && byHash[end].first == byHash[run].first) ++end;
    const size_t before = s.sample.size();
    for (size_t k = run; k < end; ++k) {
      const int t = byHash[k].second;
      size_t q = before;
      while (q < s.sample.size() && !std::ranges::equal(trips[size_t(s.sample[q])].stations, trips[size_t(t)].stations))
        ++q;
      if (q == s.sample.size()) s.sample.push_back(t);
      sequenceOf[size_t(t)] = int(q);
    }
    run = end;
  }
  for (size_t t = 0; t < trips.size(); ++t) sequenceOf[t] = sequenceOf[size_t(standsFor[t])];
  s.first.assign(s.sample.size() + 1, 0);
  for (int q : sequenceOf) ++s.first[size_t(q) + 1];
  for (size_t q = 0; q < s.sample.size(); ++q) s.first[q + 1] += s.first[q];
  s.trips.resize(trips.size());
  std::vector<size_t>& next = space.next;
  next.assign(s.first.begin(), s.first.end() - 1);
  for (size_t t = 0; t < trips.size(); ++t) s.trips[next[size_t(sequenceOf[t])]++] = int(t);
}

// A departure's time from the start of the week. Runs start at or after
// 0:00 of their day and hours have at most three digits, so that it stays
// within 32 bits.
int32_t TimeOfWeek(int day, int32_t shift, int32_t depart) {
  return int32_t(std::clamp<int64_t>(day * kSecondsPerDay + shift + depart, 0, INT32_MAX));
}

// The days of the week in a set of them.
constexpr std::array<uint8_t, 128> kDaysIn = [] {
  std::array<uint8_t, 128> n{};
  for (size_t days = 1; days < n.size(); ++days) n[days] = uint8_t(n[days >> 1] + (days & 1));
  return n;
}();

// The runs of each sequence that run in the week (a trip once per shift),
// their times of day laid out stop by stop, so that a station reads the
// times of each of its groups in a row: run r of sequence q at its stop k
// leaves at times[cellFirst[q] + k * runs + r] (runs = runFirst[q + 1] -
// runFirst[q]), depart + shift, held to 32 bits.
struct DayRuns {
  std::vector<size_t> runFirst, cellFirst;  // per sequence, and one past the last
  std::vector<uint8_t> days;                // per run
  std::vector<int32_t> times;
  std::vector<size_t> weekRuns;             // per sequence: its runs of the week, all days counted
  std::vector<size_t> rangeEnds;            // the ranges of sequences handed out to the threads
};

constexpr size_t kPrefetchTrips = 8;

// Lays out the times of the runs of sequence q.
void LayOutSequence(std::span<const WaitTrip> trips, const Sequences& sequences, size_t q, DayRuns& d) {
  const size_t runs = d.runFirst[q + 1] - d.runFirst[q];
  size_t r = 0;
  for (size_t k = sequences.first[q]; k < sequences.first[q + 1]; ++k) {
    // The trips' times lie apart in memory: those of a later trip are
    // fetched while this one is copied.
    if (k + kPrefetchTrips < sequences.first[q + 1]) {
      const WaitTrip& later = trips[size_t(sequences.trips[k + kPrefetchTrips])];
      for (size_t b = 0; b < later.depart.size_bytes(); b += 64) __builtin_prefetch(reinterpret_cast<const char*>(later.depart.data()) + b);
    }
    const WaitTrip& t = trips[size_t(sequences.trips[k])];
    if (!(t.days & 0x7F)) continue;
    for (int32_t shift : t.shifts) {
      d.days[d.runFirst[q] + r] = t.days & 0x7F;
      int32_t* cell = d.times.data() + d.cellFirst[q] + r;
      for (int32_t depart : t.depart) {
        const int64_t time = int64_t(depart) + shift;
        *cell = time < INT32_MIN ? INT32_MIN : time > INT32_MAX ? INT32_MAX : int32_t(time);
        cell += runs;
      }
      ++r;
    }
  }
}

// Splits the sequences [0, count) into at most kRangesPerThread * threads
// ranges of about equal work, work[q + 1] - work[0] being that of the
// first q + 1 sequences: ends[k] is one past the last sequence of range k.
constexpr size_t kRangesPerThread = 4;
void EqualRanges(std::span<const size_t> work, size_t count, unsigned threads, std::vector<size_t>& ends) {
  ends.clear();
  const size_t ranges = std::min<size_t>(count, kRangesPerThread * threads);
  const size_t total = work[count] - work[0];
  size_t q = 0;
  for (size_t k = 1; k <= ranges; ++k) {
    const size_t upTo = work[0] + total / ranges * k + total % ranges * k / ranges;
    while (q < count && work[q + 1] <= upTo) ++q;
    if (k == ranges) q = count;
    if (q > (ends.empty() ? 0 : ends.back())) ends.push_back(q);
  }
}

// The sequences are laid out side by side on `threads` threads, into the
// space of `d`. They go out in a few ranges of about equal work, not one
// by one: the work of one is far less than handing it out, and neighbours
// written by different threads would share cache lines.
void LayOutRuns(std::span<const WaitTrip> trips, const Sequences& sequences, unsigned threads, DayRuns& d) {
  const size_t count = sequences.sample.size();
  d.runFirst.assign(count + 1, 0);
  d.cellFirst.assign(count + 1, 0);
  d.weekRuns.assign(count, 0);
  std::vector<size_t>& ends = d.rangeEnds;
  // The runs of each sequence counted side by side (into runFirst[q + 1]),
  // then summed up in order.
  EqualRanges(sequences.first, count, threads, ends);
  ParallelBuild(ends.size(), threads, [&](size_t range, unsigned) {
    for (size_t q = range ? ends[range - 1] : 0; q < ends[range]; ++q) {
      size_t runs = 0, weekRuns = 0;
      for (size_t k = sequences.first[q]; k < sequences.first[q + 1]; ++k) {
        const WaitTrip& t = trips[size_t(sequences.trips[k])];
        const size_t days = kDaysIn[t.days & 0x7F];
        if (days) runs += t.shifts.size();
        weekRuns += days * t.shifts.size();
      }
      d.runFirst[q + 1] = runs;
      d.weekRuns[q] = weekRuns;
    }
  });
  for (size_t q = 0; q < count; ++q) {
    const size_t runs = d.runFirst[q + 1];
    d.runFirst[q + 1] = d.runFirst[q] + runs;
    d.cellFirst[q + 1] = d.cellFirst[q] + runs * trips[size_t(sequences.sample[q])].stations.size();
  }
  d.days.resize(d.runFirst.back());
  d.times.resize(d.cellFirst.back());
  EqualRanges(d.cellFirst, count, threads, ends);
  ParallelBuild(ends.size(), threads, [&](size_t range, unsigned) {
    for (size_t q = range ? ends[range - 1] : 0; q < ends[range]; ++q) LayOutSequence(trips, sequences, q, d);
  });
}

// A group: the trips of one sequence at one of its stops.
struct Group {
  int sequence, index;
};

// Calls visit(from, to) for every pair of stations a record asks for.
template <typename Visit>
void ForEachPair(const WaitRecord& record, std::vector<int>& seen, int& stamp, Visit&& visit) {
  const size_t n = record.stations.size();
  const size_t step = std::max<size_t>(1, (n - 1 + kMaxBoardingStops - 1) / kMaxBoardingStops);
  for (int way = 0; way < (record.twoWay ? 2 : 1); ++way) {
    auto stop = [&](size_t i) { return record.stations[way == 0 ? i : n - 1 - i]; };
    for (size_t i = 0; i + 1 < n; i += step) {
      // Each later station once, at its first index after the boarding stop.
      ++stamp;
      const int from = stop(i);
      seen[size_t(from)] = stamp;
      for (size_t j = i + 1; j < n; ++j) {
        const int to = stop(j);
        if (seen[size_t(to)] == stamp) continue;
        seen[size_t(to)] = stamp;
        visit(from, to);
      }
    }
  }
}

// Departures of a day, packed so that their order is that of their time:
// time of day << 40 | days << 32 | group.
constexpr int kDayTimeShift = 40;
constexpr uint64_t kGroupMask = 0xFFFFFFFFu;
// Times of day from 0:00 up to the end of the next day take the day-by-day
// way; a station with any other (a timetable or shift of more than two
// days) sorts its departures of the week as they are.
constexpr int32_t kDayTimeBound = int32_t(2 * kSecondsPerDay);
constexpr size_t kClassesPerPass = 64;
// Bounds on the words of the rows of distinct times at a station: per
// departure of its week, and at any station.
constexpr size_t kRowWordsPerDeparture = 32, kRowWordsFree = 65536;
constexpr int kWindows = 8;  // a day's times run into the next: the week's seven days and the day after

// Per day d: the sets of days (as 7 bits, one bit of 128 each) that hold d.
constexpr std::array<std::array<uint64_t, 2>, 7> kSetsWithDay = [] {
  std::array<std::array<uint64_t, 2>, 7> sets{};
  for (int d = 0; d < 7; ++d) {
    for (unsigned days = 0; days < 128; ++days) {
      if (days >> d & 1) sets[size_t(d)][days >> 6] |= uint64_t(1) << (days & 63);
    }
  }
  return sets;
}();

// Sorts keys by the bits from `low` up to the width of `latest`, in digits
// of up to 11 bits, lowest first, each pass stable.
void RadixSort(std::vector<uint64_t>& keys, std::vector<uint64_t>& scratch, std::vector<size_t>& counts, int low,
               uint64_t latest) {
  const int bits = std::max(1, int(std::bit_width(latest)));
  const int passes = (bits + 10) / 11, width = (bits + passes - 1) / passes;
  const uint64_t mask = (uint64_t(1) << width) - 1;
  counts.assign(size_t(passes) << width, 0);
  for (uint64_t v : keys) {
    for (int p = 0; p < passes; ++p) ++counts[(size_t(p) << width) + (v >> (low + p * width) & mask)];
  }
  scratch.resize(keys.size());
  for (int p = 0; p < passes; ++p) {
    size_t* count = counts.data() + (size_t(p) << width);
    size_t sum = 0;
    for (size_t d = 0; d <= mask; ++d) sum += std::exchange(count[d], sum);
    const int shift = low + p * width;
    for (uint64_t v : keys) scratch[count[v >> shift & mask]++] = v;
    keys.swap(scratch);
  }
}

// What one thread keeps between the boarding stations it works on.
struct Scratch {
  std::vector<int> slotOf;     // per station: 1 + its slot among the targets asked of the boarding station
  std::vector<int> lastGroup;  // per station: 1 + the last group that reached it
  std::vector<uint64_t> reaches;  // slot << 32 | group
  std::vector<size_t> slotFirst, slotNext;  // per target: its groups are slotGroups[slotFirst[k], slotFirst[k + 1])
  std::vector<int> slotGroups;
  std::vector<int> classOf;       // per target: the class of its group set
  std::vector<int> classSlot;     // per class: a target of its group set
  std::vector<int> classTable;    // open addressing over the classes by their group sets; -1 free
  std::vector<uint64_t> groupClasses;  // per group: the classes of this pass it is in, one bit each
  std::vector<uint8_t> wanted;    // per group: in any class
  std::vector<size_t> groupWeek;  // per group: its departures of the week
  std::vector<uint64_t> departures, sortScratch;
  std::vector<size_t> digitCounts;
  std::vector<uint64_t> week;     // departures of the days worked, time << 32 | group, in runs sorted by time
  std::vector<size_t> runs;       // week[runs[k], runs[k + 1]): run k; runs 2u and 2u + 1 make up window kind u
  std::vector<int> windowKind;    // per window of the week in time order: its kind
  std::vector<int> kindWindow;    // per kind of window: the window worked for all of its kind
  std::vector<uint8_t> kindCount; // per kind: its windows
  std::vector<int64_t> last;      // per class of the pass: its last time taken in the window, -1 before the first
  std::vector<int64_t> firstIn, lastIn;  // per kind and class of the pass: its first and last time there, or -1
  std::vector<size_t> gapFirst, gapEnd;  // per class of the pass: its gaps are gaps[gapFirst[c], gapEnd[c])
  std::vector<int32_t> gaps;
  std::vector<uint8_t> gapWeights;  // per gap: how many times it occurs in the week
  std::array<std::array<uint32_t, 128>, 2> daySets;  // departures of a day per set of days, before and after midnight
  std::vector<double> classHeadway;
  GapCounts gapCounts;
  std::vector<double> values;     // the pair headways of a record
  std::vector<uint64_t> unitSet;  // per unit of the week: a bit, set when some wanted group departs then
  std::vector<uint32_t> rankOf;   // per unit of the week that is set in unitSet: its rank among those
  std::vector<int32_t> unitOf;    // per distinct time of the station, in order: its unit of the week
  std::vector<uint64_t> groupTimes;  // per wanted group: a row of bits, one per distinct time
  std::vector<size_t> groupRow;   // per group: its row in groupTimes
  std::vector<uint64_t> classTimes;  // the distinct times of one class
  GapTally tally;
};

uint64_t HashGroups(std::span<const int> groups) {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (int g : groups) h = (h ^ uint32_t(g)) * 0x100000001b3ull;
  return h ^ (h >> 29);
}

class StationHeadways {
 public:
  StationHeadways(std::span<const WaitTrip> trips, const Sequences& sequences, const DayRuns& runs,
                  const std::vector<size_t>& groupFirst, const std::vector<Group>& groups)
      : trips_(trips), sequences_(sequences), runs_(runs), groupFirst_(groupFirst), groups_(groups) {}

  // The gap medians of the pairs (from, targets[k]); the targets are
  // distinct. Targets reached by the same groups form one class and share
  // one median; the departures of the week are walked once in time order
  // for up to 64 classes at a time, each distinct time adding a gap to
  // every class whose groups depart then.
  void Work(int from, std::span<const int> targets, std::span<double> headways, Scratch& s) const {
    const size_t g0 = groupFirst_[size_t(from)], groupCount = groupFirst_[size_t(from) + 1] - g0;
    std::fill(headways.begin(), headways.end(), -1.0);
    if (!FindReaches(g0, groupCount, targets, s)) return;
    const size_t classes = NumberClasses(targets.size(), groupCount, s);
    s.classHeadway.resize(classes);
    if (!GapsInUnits(g0, groupCount, classes, s)) GapsOfTheWeek(g0, groupCount, classes, s);
    for (size_t slot = 0; slot < targets.size(); ++slot) {
      if (s.classOf[slot] >= 0) headways[slot] = s.classHeadway[size_t(s.classOf[slot])];
    }
  }

 private:
  // Calls f(unit) for every departure of the week of group g, in units of
  // kUnit seconds from the start of the week; its times of day are whole
  // units in [0, kDayTimeBound).
  template <int32_t kUnit, typename F>
  void ForEachUnit(size_t g0, size_t g, F&& f) const {
    constexpr int32_t kDayUnits = int32_t(kSecondsPerDay / kUnit);
    const size_t q = size_t(groups_[g0 + g].sequence), first = runs_.runFirst[q], runs = runs_.runFirst[q + 1] - first;
    const int32_t* times = runs_.times.data() + runs_.cellFirst[q] + size_t(groups_[g0 + g].index) * runs;
    const uint8_t* days = runs_.days.data() + first;
    for (size_t r = 0; r < runs; ++r) {
      const int32_t unit = times[r] / kUnit;
      for (unsigned d = days[r]; d; d &= d - 1) f(unit + std::countr_zero(d) * kDayUnits);
    }
  }

  // When every time of day of the wanted groups lies in [0, kDayTimeBound)
  // and is a whole half minute, the week is counted in units of a minute or
  // half of one: the station's distinct times are the bits set in a set of
  // its units, each group's times a row of bits over those, a class's the
  // union of its groups' rows, and its gaps the distances between the
  // times of neighbouring bits, tallied as they are found. False, with
  // nothing done, for other times.
  bool GapsInUnits(size_t g0, size_t groupCount, size_t classes, Scratch& s) const {
    bool minutes = true, halves = true;
    for (size_t g = 0; g < groupCount && halves; ++g) {
      if (!s.wanted[g]) continue;
      const size_t q = size_t(groups_[g0 + g].sequence), runs = runs_.runFirst[q + 1] - runs_.runFirst[q];
      const int32_t* times = runs_.times.data() + runs_.cellFirst[q] + size_t(groups_[g0 + g].index) * runs;
      bool inDays = true;
      for (size_t r = 0; r < runs; ++r) {
        inDays &= uint32_t(times[r]) < uint32_t(kDayTimeBound);
        minutes &= times[r] % 60 == 0;
        halves &= times[r] % 30 == 0;
      }
      halves &= inDays;
    }
    if (!halves) return false;
    // The rows take a word per 64 distinct times for every wanted group, and
    // each class reads the rows of its groups: with many groups of few
    // departures each, that would grow with the square of the departures,
    // and the sorting way takes over.
    size_t departures = 0, rows = 0, classGroups = 0;
    for (size_t g = 0; g < groupCount; ++g) {
      if (!s.wanted[g]) continue;
      ++rows;
      departures += runs_.weekRuns[size_t(groups_[g0 + g].sequence)];
    }
    for (size_t c = 0; c < classes; ++c) classGroups += GroupsOf(s.classSlot[c], s).size();
    const size_t rowWords = (departures + 63) / 64, bound = kRowWordsPerDeparture * departures + kRowWordsFree;
    if (rows * rowWords > bound || classGroups * rowWords > bound * (classes / kClassesPerPass + 1)) return false;
    if (minutes) {
      GapsInUnitsOf<60>(g0, groupCount, classes, s);
    } else {
      GapsInUnitsOf<30>(g0, groupCount, classes, s);
    }
    return true;
  }

  template <int32_t kUnit>
  void GapsInUnitsOf(size_t g0, size_t groupCount, size_t classes, Scratch& s) const {
    // Seven days and the day after, from 0:00 of the first.
    constexpr size_t kUnits = size_t((6 * kSecondsPerDay + kDayTimeBound) / kUnit);
    constexpr size_t kWords = (kUnits + 63) / 64;
    s.unitSet.assign(kWords, 0);
    uint64_t* const set = s.unitSet.data();
    for (size_t g = 0; g < groupCount; ++g) {
      if (s.wanted[g]) ForEachUnit<kUnit>(g0, g, [set](int32_t u) { set[u / 64] |= uint64_t(1) << (u % 64); });
    }
    // The distinct times in order, and the rank of each among them.
    s.rankOf.resize(kUnits);
    s.unitOf.clear();
    uint32_t* const rankOf = s.rankOf.data();
    for (size_t w = 0; w < kWords; ++w) {
      for (uint64_t m = set[w]; m; m &= m - 1) {
        const size_t u = w * 64 + size_t(std::countr_zero(m));
        rankOf[u] = uint32_t(s.unitOf.size());
        s.unitOf.push_back(int32_t(u));
      }
    }
    const size_t row = (s.unitOf.size() + 63) / 64;
    s.groupRow.resize(groupCount);
    size_t rows = 0;
    for (size_t g = 0; g < groupCount; ++g) s.groupRow[g] = s.wanted[g] ? rows++ : 0;
    s.groupTimes.assign(rows * row, 0);
    for (size_t g = 0; g < groupCount; ++g) {
      if (!s.wanted[g]) continue;
      uint64_t* const bits = s.groupTimes.data() + s.groupRow[g] * row;
      ForEachUnit<kUnit>(g0, g, [rankOf, bits](int32_t u) {
        const uint32_t k = rankOf[u];
        bits[k / 64] |= uint64_t(1) << (k % 64);
      });
    }
    s.classTimes.resize(row);
    uint64_t* const times = s.classTimes.data();
    const int32_t* const unitOf = s.unitOf.data();
    for (size_t c = 0; c < classes; ++c) {
      std::span<const int> groups = GroupsOf(s.classSlot[c], s);
      std::copy_n(s.groupTimes.data() + s.groupRow[size_t(groups[0])] * row, row, times);
      for (size_t k = 1; k < groups.size(); ++k) {
        const uint64_t* bits = s.groupTimes.data() + s.groupRow[size_t(groups[k])] * row;
        for (size_t w = 0; w < row; ++w) times[w] |= bits[w];
      }
      s.tally.AddGapsOf(std::span<const uint64_t>(times, row), unitOf);
      s.classHeadway[c] = s.tally.TakeMedian(kUnit);
    }
  }

  // The gaps of each class from the departures of the week sorted by time,
  // walked for up to 64 classes at a time.
  void GapsOfTheWeek(size_t g0, size_t groupCount, size_t classes, Scratch& s) const {
    if (CollectDepartures(g0, groupCount, s)) SpreadOverTheWeek(s);
    for (size_t base = 0; base < classes; base += kClassesPerPass) {
      const size_t count = std::min(kClassesPerPass, classes - base);
      std::fill(s.groupClasses.begin(), s.groupClasses.end(), 0);
      for (size_t c = 0; c < count; ++c) {
        const int slot = s.classSlot[base + c];
        for (size_t k = s.slotFirst[size_t(slot)]; k < s.slotFirst[size_t(slot) + 1]; ++k)
          s.groupClasses[size_t(s.slotGroups[k])] |= uint64_t(1) << c;
      }
      // Room for as many gaps as the class's groups have departures.
      s.last.assign(count, -1);
      s.gapFirst.assign(count + 1, 0);
      for (size_t c = 0; c < count; ++c) {
        size_t room = 0;
        for (int g : GroupsOf(s.classSlot[base + c], s)) room += s.groupWeek[size_t(g)];
        s.gapFirst[c + 1] = s.gapFirst[c] + room + kWindows;
      }
      s.gapEnd.assign(s.gapFirst.begin(), s.gapFirst.end() - 1);
      s.gaps.resize(s.gapFirst[count]);
      s.gapWeights.resize(s.gapFirst[count]);
      TakeGaps(count, s);
      for (size_t c = 0; c < count; ++c) {
        const size_t first = s.gapFirst[c], n = s.gapEnd[c] - first;
        s.classHeadway[base + c] = MedianOfWeightedGaps(std::span<int32_t>(s.gaps).subspan(first, n),
                                                        std::span<const uint8_t>(s.gapWeights).subspan(first, n),
                                                        s.gapCounts);
      }
    }
  }
  // The groups of each target, in group order; false when no group
  // reaches any.
  bool FindReaches(size_t g0, size_t groupCount, std::span<const int> targets, Scratch& s) const {
    for (size_t k = 0; k < targets.size(); ++k) s.slotOf[size_t(targets[k])] = int(k) + 1;
    s.reaches.clear();
    for (size_t g = 0; g < groupCount; ++g) {
      const Group& group = groups_[g0 + g];
      std::span<const int> stations = trips_[size_t(sequences_.sample[size_t(group.sequence)])].stations;
      for (size_t k = size_t(group.index) + 1; k < stations.size(); ++k) {
        const int x = stations[k];
        if (x < 0 || !s.slotOf[size_t(x)] || s.lastGroup[size_t(x)] == int(g) + 1) continue;
        s.lastGroup[size_t(x)] = int(g) + 1;
        s.reaches.push_back(uint64_t(s.slotOf[size_t(x)] - 1) << 32 | g);
      }
    }
    for (size_t g = 0; g < groupCount; ++g) {
      const Group& group = groups_[g0 + g];
      std::span<const int> stations = trips_[size_t(sequences_.sample[size_t(group.sequence)])].stations;
      for (size_t k = size_t(group.index) + 1; k < stations.size(); ++k) {
        if (stations[k] >= 0) s.lastGroup[size_t(stations[k])] = 0;
      }
    }
    for (int t : targets) s.slotOf[size_t(t)] = 0;
    if (s.reaches.empty()) return false;
    s.slotFirst.assign(targets.size() + 1, 0);
    for (uint64_t r : s.reaches) ++s.slotFirst[size_t(r >> 32) + 1];
    for (size_t k = 0; k < targets.size(); ++k) s.slotFirst[k + 1] += s.slotFirst[k];
    s.slotGroups.resize(s.reaches.size());
    s.slotNext.assign(s.slotFirst.begin(), s.slotFirst.end() - 1);
    for (uint64_t r : s.reaches) s.slotGroups[s.slotNext[size_t(r >> 32)]++] = int(r & kGroupMask);
    return true;
  }

  std::span<const int> GroupsOf(int slot, const Scratch& s) const {
    return std::span<const int>(s.slotGroups)
        .subspan(s.slotFirst[size_t(slot)], s.slotFirst[size_t(slot) + 1] - s.slotFirst[size_t(slot)]);
  }

  // Numbers the distinct group sets of the targets (classOf, -1 for a
  // target no group reaches), marks the groups in any, and returns the
  // number of classes.
  size_t NumberClasses(size_t targetCount, size_t groupCount, Scratch& s) const {
    const size_t tableSize = std::bit_ceil(2 * targetCount);
    s.classTable.assign(tableSize, -1);
    s.classOf.assign(targetCount, -1);
    s.classSlot.clear();
    s.wanted.assign(groupCount, 0);
    s.groupClasses.resize(groupCount);
    for (size_t slot = 0; slot < targetCount; ++slot) {
      std::span<const int> groups = GroupsOf(int(slot), s);
      if (groups.empty()) continue;
      size_t at = size_t(HashGroups(groups)) & (tableSize - 1);
      while (s.classTable[at] >= 0 &&
             !std::ranges::equal(GroupsOf(s.classSlot[size_t(s.classTable[at])], s), groups))
        at = (at + 1) & (tableSize - 1);
      if (s.classTable[at] < 0) {
        s.classTable[at] = int(s.classSlot.size());
        s.classSlot.push_back(int(slot));
        for (int g : groups) s.wanted[size_t(g)] = 1;
      }
      s.classOf[slot] = s.classTable[at];
    }
    return s.classSlot.size();
  }

  // The departures of the wanted groups: true with those of a day sorted
  // by time of day in s.departures; or, when a time of day lies outside
  // [0, kDayTimeBound), false with those of the week sorted in one run of
  // s.week.
  bool CollectDepartures(size_t g0, size_t groupCount, Scratch& s) const {
    s.departures.clear();
    for (auto& counts : s.daySets) counts.fill(0);
    s.groupWeek.assign(groupCount, 0);
    int32_t latest = 0;
    bool byDay = true;
    for (size_t g = 0; g < groupCount && byDay; ++g) {
      if (!s.wanted[g]) continue;
      const size_t q = size_t(groups_[g0 + g].sequence), first = runs_.runFirst[q], runs = runs_.runFirst[q + 1] - first;
      const int32_t* times = runs_.times.data() + runs_.cellFirst[q] + size_t(groups_[g0 + g].index) * runs;
      const uint8_t* days = runs_.days.data() + first;
      const size_t before = s.departures.size();
      s.departures.resize(before + runs);
      uint64_t* out = s.departures.data() + before;
      for (size_t r = 0; r < runs; ++r) {
        const int32_t time = times[r];
        byDay &= time >= 0 && time < kDayTimeBound;
        latest = std::max(latest, time);
        out[r] = uint64_t(uint32_t(time)) << kDayTimeShift | uint64_t(days[r]) << 32 | g;
        ++s.daySets[size_t(time >= kSecondsPerDay)][days[r]];
      }
      s.groupWeek[g] = runs_.weekRuns[q];
    }
    if (byDay) {
      RadixSort(s.departures, s.sortScratch, s.digitCounts, kDayTimeShift, uint64_t(latest));
      return true;
    }
    s.week.clear();
    s.groupWeek.assign(groupCount, 0);
    uint32_t latestOfWeek = 0;
    for (size_t g = 0; g < groupCount; ++g) {
      if (!s.wanted[g]) continue;
      const Group& group = groups_[g0 + g];
      const size_t before = s.week.size();
      for (size_t k = sequences_.first[size_t(group.sequence)]; k < sequences_.first[size_t(group.sequence) + 1]; ++k) {
        const WaitTrip& t = trips_[size_t(sequences_.trips[k])];
        const int32_t depart = t.depart[size_t(group.index)];
        for (int d = 0; d < 7; ++d) {
          if (!(t.days >> d & 1)) continue;
          for (int32_t shift : t.shifts) {
            const uint32_t time = uint32_t(TimeOfWeek(d, shift, depart));
            latestOfWeek = std::max(latestOfWeek, time);
            s.week.push_back(uint64_t(time) << 32 | g);
          }
        }
      }
      s.groupWeek[g] = s.week.size() - before;
    }
    RadixSort(s.week, s.sortScratch, s.digitCounts, 32, latestOfWeek);
    s.runs = {0, s.week.size(), s.week.size()};
    s.windowKind = {0};
    s.kindWindow = {0};
    s.kindCount = {1};
    return false;
  }

  // The departures of a day, sorted, spread over the windows of the week
  // they fall in: window w holds those of day w before midnight and those
  // of day w - 1 after it. Windows that hold the same departures (the
  // weekdays of most timetables) are of one kind, and only the first of
  // each kind is worked: its gaps stand for those of all its kind.
  static void SpreadOverTheWeek(Scratch& s) {
    // The sets of days found before and after midnight, and which of them
    // run on each day: windows are alike when the same sets run on their
    // day before midnight and on the day before after it.
    std::array<uint64_t, 2> before{}, after{};
    for (unsigned days = 0; days < 128; ++days) {
      if (s.daySets[0][days]) before[days >> 6] |= uint64_t(1) << (days & 63);
      if (s.daySets[1][days]) after[days >> 6] |= uint64_t(1) << (days & 63);
    }
    s.windowKind.assign(kWindows, -1);
    s.kindWindow.clear();
    s.kindCount.clear();
    std::array<std::array<uint64_t, 4>, kWindows> signature{};
    for (int w = 0; w < kWindows; ++w) {
      for (int h = 0; h < 2; ++h) {
        signature[size_t(w)][size_t(h)] = w < 7 ? before[size_t(h)] & kSetsWithDay[size_t(w)][size_t(h)] : 0;
        signature[size_t(w)][size_t(2 + h)] = w > 0 ? after[size_t(h)] & kSetsWithDay[size_t(w - 1)][size_t(h)] : 0;
      }
      for (size_t u = 0; u < s.kindWindow.size() && s.windowKind[size_t(w)] < 0; ++u) {
        if (signature[size_t(s.kindWindow[u])] == signature[size_t(w)]) {
          s.windowKind[size_t(w)] = int(u);
          ++s.kindCount[u];
        }
      }
      if (s.windowKind[size_t(w)] < 0) {
        s.windowKind[size_t(w)] = int(s.kindWindow.size());
        s.kindWindow.push_back(w);
        s.kindCount.push_back(1);
      }
    }
    // Run 2u: the first window of kind u, before midnight; run 2u + 1: after.
    // A departure of day d before midnight goes to window d, after it to d + 1.
    std::array<int, 7> runBefore, runAfter;
    unsigned daysBefore = 0, daysAfter = 0;
    for (int d = 0; d < 7; ++d) {
      const int kind = s.windowKind[size_t(d)], next = s.windowKind[size_t(d) + 1];
      runBefore[size_t(d)] = s.kindWindow[size_t(kind)] == d ? 2 * kind : -1;
      runAfter[size_t(d)] = s.kindWindow[size_t(next)] == d + 1 ? 2 * next + 1 : -1;
      daysBefore |= unsigned(runBefore[size_t(d)] >= 0) << d;
      daysAfter |= unsigned(runAfter[size_t(d)] >= 0) << d;
    }
    std::array<size_t, 2 * kWindows + 1> first{};
    for (unsigned set = 1; set < 128; ++set) {
      for (int late = 0; late < 2; ++late) {
        const uint32_t count = s.daySets[size_t(late)][set];
        if (!count) continue;
        const std::array<int, 7>& run = late ? runAfter : runBefore;
        for (unsigned days = set & (late ? daysAfter : daysBefore); days; days &= days - 1)
          first[size_t(run[size_t(std::countr_zero(days))]) + 1] += count;
      }
    }
    const size_t runCount = 2 * s.kindWindow.size();
    for (size_t r = 0; r < runCount; ++r) first[r + 1] += first[r];
    s.runs.assign(first.begin(), first.begin() + long(runCount) + 1);
    s.week.resize(first[runCount]);
    for (uint64_t v : s.departures) {
      const bool late = IsAfterMidnight(v);
      const std::array<int, 7>& run = late ? runAfter : runBefore;
      const uint64_t time = v >> kDayTimeShift, group = v & kGroupMask;
      for (unsigned days = unsigned(v >> 32) & (late ? daysAfter : daysBefore); days; days &= days - 1) {
        const int d = std::countr_zero(days);
        s.week[first[size_t(run[size_t(d)])]++] = (uint64_t(d) * uint64_t(kSecondsPerDay) + time) << 32 | group;
      }
    }
  }

  static bool IsAfterMidnight(uint64_t departure) {
    return (departure >> kDayTimeShift) >= uint64_t(kSecondsPerDay);
  }

  // Walks the departures of each kind of window in time order (its two
  // runs merged), adding to each class of the pass the gap from its last
  // distinct time to the next, counted for every window of the kind; then
  // the gaps between windows, window by window.
  static void TakeGaps(size_t classCount, Scratch& s) {
    const size_t kinds = s.kindWindow.size();
    s.firstIn.assign(kinds * classCount, -1);
    s.lastIn.assign(kinds * classCount, -1);
    for (size_t u = 0; u < kinds; ++u) {
      const uint8_t weight = s.kindCount[u];
      int64_t* firstIn = s.firstIn.data() + u * classCount;
      int64_t current = -1;
      uint64_t classes = 0;
      std::fill(s.last.begin(), s.last.end(), -1);
      auto flush = [&] {
        for (uint64_t m = classes; m; m &= m - 1) {
          const size_t c = size_t(std::countr_zero(m));
          const size_t at = s.gapEnd[c];
          s.gaps[at] = int32_t(current - s.last[c]);
          s.gapWeights[at] = weight;
          if (s.last[c] >= 0) {
            s.gapEnd[c] = at + 1;
          } else {
            firstIn[c] = current;
          }
          s.last[c] = current;
        }
      };
      auto take = [&](uint64_t v) {
        const int64_t time = int64_t(v >> 32);
        if (time != current) {
          flush();
          current = time;
          classes = 0;
        }
        classes |= s.groupClasses[v & kGroupMask];
      };
      const uint64_t* w = s.week.data();
      size_t i = s.runs[2 * u], j = s.runs[2 * u + 1];
      const size_t iEnd = j, jEnd = s.runs[2 * u + 2];
      while (i < iEnd && j < jEnd) take(w[i] <= w[j] ? w[i++] : w[j++]);
      while (i < iEnd) take(w[i++]);
      while (j < jEnd) take(w[j++]);
      flush();
      std::copy(s.last.begin(), s.last.end(), s.lastIn.begin() + long(u * classCount));
    }
    // From the last time of a class in one window to its first in the next.
    std::fill(s.last.begin(), s.last.end(), -1);
    for (size_t w = 0; w < s.windowKind.size(); ++w) {
      const size_t u = size_t(s.windowKind[w]);
      const int64_t shift = (int64_t(w) - s.kindWindow[u]) * kSecondsPerDay;
      for (size_t c = 0; c < classCount; ++c) {
        const int64_t firstIn = s.firstIn[u * classCount + c];
        if (firstIn < 0) continue;
        if (s.last[c] >= 0) {
          s.gaps[s.gapEnd[c]] = int32_t(firstIn + shift - s.last[c]);
          s.gapWeights[s.gapEnd[c]++] = 1;
        }
        s.last[c] = s.lastIn[u * classCount + c] + shift;
      }
    }
  }

  std::span<const WaitTrip> trips_;
  const Sequences& sequences_;
  const DayRuns& runs_;
  const std::vector<size_t>& groupFirst_;  // per station: its groups are groups_[groupFirst_[s], groupFirst_[s + 1])
  const std::vector<Group>& groups_;
};

std::atomic<WaitInputsObserver> inputsObserver{nullptr};

// What a call works in: the numbering, the pairs asked, the runs' layout
// and the threads' scratch space, kept from one call to the next so that a
// build does not grow it (and fault its pages in) afresh; one call at a
// time takes it, another meanwhile makes its own.
struct WaitSpace {
  std::vector<Scratch> scratch;
  DayRuns runs;
  Sequences sequences;
  SequenceSpace numbering;
  std::vector<int> askFrom, askTo, seen, targets, boardingStation, pairOf;
  std::vector<size_t> askFirst, fromFirst, boarding;
  std::vector<uint32_t> byFrom, askPair;
  std::vector<size_t> groupFirst;  // per station: its groups are groups[groupFirst[x], groupFirst[x + 1])
  std::vector<Group> groups;
};
struct KeptScratch {
  std::mutex busy;
  WaitSpace space;
} keptScratch;

// Numbers the trips by their station sequence and finds the groups at
// each station, by sequence and then stop.
void GroupTrips(std::span<const WaitTrip> trips, size_t stations, WaitSpace& space) {
  Sequences& sequences = space.sequences;
  std::vector<size_t>& groupFirst = space.groupFirst;
  std::vector<Group>& groups = space.groups;
  NumberSequences(trips, space.numbering, sequences);
  groupFirst.assign(stations + 1, 0);
  for (int sample : sequences.sample) {
    for (int x : trips[size_t(sample)].stations) {
      if (x >= 0) ++groupFirst[size_t(x) + 1];
    }
  }
  for (size_t x = 0; x < stations; ++x) groupFirst[x + 1] += groupFirst[x];
  groups.resize(groupFirst.back());
  {
    std::vector<size_t> next(groupFirst.begin(), groupFirst.end() - 1);
    for (size_t q = 0; q < sequences.sample.size(); ++q) {
      std::span<const int> st = trips[size_t(sequences.sample[q])].stations;
      for (size_t k = 0; k < st.size(); ++k) {
        if (st[k] >= 0) groups[next[size_t(st[k])]++] = {int(q), int(k)};
      }
    }
  }
}

// The pairs the records ask for, in the order asked (each record's from
// askFirst[k] on), the distinct ones by their first station (targets
// [boarding[b], boarding[b + 1]) share boardingStation[b]), and the pair of
// each ask.
void AskPairs(std::span<const WaitRecord> records, size_t stations, WaitSpace& space) {
  std::vector<int>& targets = space.targets;
  std::vector<int>& boardingStation = space.boardingStation;
  std::vector<size_t>& boarding = space.boarding;
  std::vector<size_t>& askFirst = space.askFirst;
  std::vector<uint32_t>& askPair = space.askPair;
  std::vector<int>& askFrom = space.askFrom;
  std::vector<int>& askTo = space.askTo;
  std::vector<int>& seen = space.seen;
  askFrom.clear();
  askTo.clear();
  askFirst.clear();
  seen.assign(stations, 0);
  int stamp = 0;
  for (const WaitRecord& r : records) {
    askFirst.push_back(askFrom.size());
    ForEachPair(r, seen, stamp, [&](int from, int to) {
      askFrom.push_back(from);
      askTo.push_back(to);
    });
  }
  // The distinct pairs, by their first station (pairs[boarding[b],
  // boarding[b + 1]) share one), and the pair of each ask.
  std::vector<size_t>& fromFirst = space.fromFirst;
  fromFirst.assign(stations + 1, 0);
  for (int from : askFrom) ++fromFirst[size_t(from) + 1];
  for (size_t x = 0; x < stations; ++x) fromFirst[x + 1] += fromFirst[x];
  // At most 256 records of 255 stops ask for pairs: the counts fit in 32 bits.
  std::vector<uint32_t>& byFrom = space.byFrom;
  byFrom.resize(askFrom.size());
  {
    std::vector<size_t> next(fromFirst.begin(), fromFirst.end() - 1);
    for (size_t a = 0; a < askFrom.size(); ++a) byFrom[next[size_t(askFrom[a])]++] = uint32_t(a);
  }
  std::vector<int>& pairOf = space.pairOf;  // per station: the pair it is the target of, for this first station
  targets.clear();
  boardingStation.clear();
  boarding.assign(1, 0);
  askPair.resize(askFrom.size());
  pairOf.assign(stations, -1);
  for (size_t x = 0; x < stations; ++x) {
    if (fromFirst[x] == fromFirst[x + 1]) continue;
    for (size_t k = fromFirst[x]; k < fromFirst[x + 1]; ++k) {
      const size_t a = byFrom[k];
      int& pair = pairOf[size_t(askTo[a])];
      if (pair < 0) {
        pair = int(targets.size());
        targets.push_back(askTo[a]);
      }
      askPair[a] = uint32_t(pair);
    }
    for (size_t p = boarding.back(); p < targets.size(); ++p) pairOf[size_t(targets[p])] = -1;
    boarding.push_back(targets.size());
    boardingStation.push_back(int(x));
  }
  askFirst.push_back(askFrom.size());
}

}  // namespace

void ObserveWaitInputs(WaitInputsObserver observer) { inputsObserver = observer; }

size_t WaitDepartures(std::span<const WaitTrip> trips) {
  size_t count = 0;
  for (const WaitTrip& t : trips) count += t.stations.size() * size_t(std::popcount(unsigned(t.days))) * t.shifts.size();
  return count;
}

std::vector<double> RecordHeadways(std::span<const WaitTrip> trips, std::span<const WaitRecord> records,
                                   int stationCount, unsigned threads) {
  if (WaitInputsObserver observe = inputsObserver) observe(trips, records, stationCount);
  const size_t stations = size_t(std::max(stationCount, 0));
  std::unique_lock keptLock(keptScratch.busy, std::try_to_lock);
  WaitSpace own;
  WaitSpace& space = keptLock.owns_lock() ? keptScratch.space : own;
  Sequences& sequences = space.sequences;
  std::vector<size_t>& groupFirst = space.groupFirst;
  std::vector<Group>& groups = space.groups;
  const unsigned used = std::clamp(threads, 1u, kMaxBuildThreads);
  std::vector<Scratch>& scratch = space.scratch;
  DayRuns& runs = space.runs;
  if (scratch.size() < used) scratch.resize(used);
  std::vector<int>& targets = space.targets;
  std::vector<int>& boardingStation = space.boardingStation;
  std::vector<size_t>& boarding = space.boarding;
  std::vector<size_t>& askFirst = space.askFirst;
  std::vector<uint32_t>& askPair = space.askPair;
  // The trips' numbering and the runs' times on the caller; the pairs the
  // records ask for, which need neither, beside them.
  auto numberAndLayOut = [&] {
    GroupTrips(trips, stations, space);
    for (unsigned w = 0; w < used; ++w) {
      scratch[w].slotOf.assign(stations, 0);
      scratch[w].lastGroup.assign(stations, 0);
    }
    LayOutRuns(trips, sequences, used, runs);
  };
  auto askPairs = [&] { AskPairs(records, stations, space); };
  if (used > 1) {
    RunBeside(numberAndLayOut, askPairs);
  } else {
    numberAndLayOut();
    askPairs();
  }
  // The gap medians, boarding station by boarding station.
  std::vector<double> headways(targets.size(), -1);
  const StationHeadways worker(trips, sequences, runs, groupFirst, groups);
  // The stations with the most departures first, so that no large one is
  // left to the end of the loop while the other threads have finished.
  std::vector<std::pair<size_t, uint32_t>> byWork(boardingStation.size());
  for (size_t b = 0; b < boardingStation.size(); ++b) {
    const size_t x = size_t(boardingStation[b]);
    size_t work = boarding[b + 1] - boarding[b];
    for (size_t g = groupFirst[x]; g < groupFirst[x + 1]; ++g) work += runs.weekRuns[size_t(groups[g].sequence)];
    byWork[b] = {~work, uint32_t(b)};
  }
  std::sort(byWork.begin(), byWork.end());
  ParallelBuild(byWork.size(), used, [&](size_t item, unsigned w) {
    const size_t b = byWork[item].second, begin = boarding[b], end = boarding[b + 1];
    worker.Work(boardingStation[b], std::span<const int>(targets).subspan(begin, end - begin),
                std::span<double>(headways).subspan(begin, end - begin), scratch[w]);
  });
  // Each record's median over its pairs.
  std::vector<double> result(records.size(), -1);
  ParallelBuild(records.size(), used, [&](size_t k, unsigned w) {
    std::vector<double>& values = scratch[w].values;
    values.clear();
    for (size_t a = askFirst[k]; a < askFirst[k + 1]; ++a) {
      const double h = headways[askPair[a]];
      if (h >= 0) values.push_back(h);
    }
    result[k] = MedianOfFew(values);
  });
  return result;
}

}  // namespace ruvex
