// Waiting times, station by station. The trips of one station sequence
// stop at the same stations from the same stop on, so they form one group
// at each of its stops: the stations a group reaches are found once, and
// its departures of the week are sorted once. The gaps of a pair of
// stations come from the groups at the first that reach the second, their
// sorted departures merged (or, when they hold most of the station's
// departures, taken from all of them in order); pairs that the same groups
// serve share one gap median. The boarding stations are independent of
// each other and are shared out among the threads.
#include "exchange/gtfs_waits.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <map>
#include <numeric>
#include <utility>

#include "exchange/gtfs_median.h"
#include "platform/parallel_build.h"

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
Sequences NumberSequences(std::span<const WaitTrip> trips) {
  std::vector<int> firstOfPattern(trips.size(), -1), standsFor(trips.size());
  std::vector<std::pair<uint64_t, int>> byHash;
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
  Sequences s;
  std::vector<int> sequenceOf(trips.size());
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
  std::vector<size_t> next(s.first.begin(), s.first.end() - 1);
  for (size_t t = 0; t < trips.size(); ++t) s.trips[next[size_t(sequenceOf[t])]++] = int(t);
  return s;
}

// A departure's time from the start of the week. Runs start at or after
// 0:00 of their day and hours have at most three digits, so that it stays
// within 32 bits.
int32_t TimeOfWeek(int day, int32_t shift, int32_t depart) {
  return int32_t(std::clamp<int64_t>(day * kSecondsPerDay + shift + depart, 0, INT32_MAX));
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

// The median of the gaps between the distinct values of a sorted list; -1
// when it holds fewer than two.
double MedianGapOfSorted(std::span<const int32_t> times, std::vector<int32_t>& gaps, GapCounts& counts) {
  gaps.clear();
  for (size_t i = 1; i < times.size(); ++i) {
    if (times[i] != times[i - 1]) gaps.push_back(times[i] - times[i - 1]);
  }
  return MedianOfGaps(gaps, counts);
}

// What one thread keeps between the boarding stations it works on.
struct Scratch {
  std::vector<int> slotOf;     // per station: 1 + its slot among the targets asked of the boarding station
  std::vector<int> lastGroup;  // per station: 1 + the last group that reached it
  std::vector<uint64_t> reaches;  // slot << 32 | group
  std::vector<size_t> slotFirst, slotNext;  // per target: its groups are slotGroups[slotFirst[k], slotFirst[k + 1])
  std::vector<int> slotGroups;
  std::vector<size_t> groupFirst, groupNext;  // per group: its departures are departures[groupFirst[g], groupFirst[g + 1])
  std::vector<int32_t> departures;
  std::vector<uint64_t> all, allScratch;  // every departure of the station, time << 32 | group, in time order
  std::vector<size_t> digitCounts;
  std::vector<uint8_t> taken;
  std::vector<int32_t> merged, mergeScratch, gaps;
  GapCounts gapCounts;
  std::vector<int> groupSet;
  std::map<std::vector<int>, double> ofGroups;
};

class StationHeadways {
 public:
  StationHeadways(std::span<const WaitTrip> trips, const Sequences& sequences, const std::vector<size_t>& groupFirst,
                  const std::vector<Group>& groups)
      : trips_(trips), sequences_(sequences), groupFirst_(groupFirst), groups_(groups) {}

  // The gap medians of the pairs (from, targets[k]); the targets are
  // distinct.
  void Work(int from, std::span<const int> targets, std::span<double> headways, Scratch& s) const {
    const size_t g0 = groupFirst_[size_t(from)], groupCount = groupFirst_[size_t(from) + 1] - g0;
    for (size_t k = 0; k < targets.size(); ++k) s.slotOf[size_t(targets[k])] = int(k) + 1;
    // The targets each group reaches, once each.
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
    std::fill(headways.begin(), headways.end(), -1.0);
    if (s.reaches.empty()) return;
    // The groups of each target, in group order (as they were found).
    s.slotFirst.assign(targets.size() + 1, 0);
    for (uint64_t r : s.reaches) ++s.slotFirst[size_t(r >> 32) + 1];
    for (size_t k = 0; k < targets.size(); ++k) s.slotFirst[k + 1] += s.slotFirst[k];
    s.slotGroups.resize(s.reaches.size());
    s.slotNext.assign(s.slotFirst.begin(), s.slotFirst.end() - 1);
    for (uint64_t r : s.reaches) s.slotGroups[s.slotNext[size_t(r >> 32)]++] = int(r & 0xFFFFFFFFu);
    SortGroupDepartures(g0, groupCount, s);
    s.ofGroups.clear();
    for (size_t slot = 0; slot < targets.size(); ++slot) {
      if (s.slotFirst[slot] == s.slotFirst[slot + 1]) continue;
      s.groupSet.assign(s.slotGroups.begin() + long(s.slotFirst[slot]), s.slotGroups.begin() + long(s.slotFirst[slot + 1]));
      auto known = s.ofGroups.find(s.groupSet);
      if (known == s.ofGroups.end()) known = s.ofGroups.emplace(s.groupSet, MedianGap(groupCount, s)).first;
      headways[slot] = known->second;
    }
  }

 private:
  // Every departure of the station with its group, in time order (sorted
  // by the bytes of the time, lowest first, each pass keeping the order of
  // the one before); then each group's departures, in time order, without
  // repeats.
  void SortGroupDepartures(size_t g0, size_t groupCount, Scratch& s) const {
    s.all.clear();
    s.groupFirst.assign(groupCount + 1, 0);
    uint32_t latest = 0;
    for (size_t g = 0; g < groupCount; ++g) {
      const Group& group = groups_[g0 + g];
      for (size_t k = sequences_.first[size_t(group.sequence)]; k < sequences_.first[size_t(group.sequence) + 1]; ++k) {
        const WaitTrip& t = trips_[size_t(sequences_.trips[k])];
        const int32_t depart = t.depart[size_t(group.index)];
        for (int d = 0; d < 7; ++d) {
          if (!(t.days >> d & 1)) continue;
          for (int32_t shift : t.shifts) {
            const uint32_t time = uint32_t(TimeOfWeek(d, shift, depart));
            latest = std::max(latest, time);
            s.all.push_back(uint64_t(time) << 32 | g);
          }
        }
      }
      s.groupFirst[g + 1] = s.all.size();
    }
    // Digits of up to 11 bits, as few passes as the latest time needs (a
    // week of seconds takes two), each pass stable.
    s.allScratch.resize(s.all.size());
    const int bits = std::max(1, int(std::bit_width(latest)));
    const int passes = (bits + 10) / 11, width = (bits + passes - 1) / passes;
    const uint64_t mask = (uint64_t(1) << width) - 1;
    s.digitCounts.resize(size_t(passes) << width);
    std::fill(s.digitCounts.begin(), s.digitCounts.end(), 0);
    for (uint64_t v : s.all) {
      for (int p = 0; p < passes; ++p) ++s.digitCounts[(size_t(p) << width) + (v >> (32 + p * width) & mask)];
    }
    for (int p = 0; p < passes; ++p) {
      size_t* count = s.digitCounts.data() + (size_t(p) << width);
      size_t sum = 0;
      for (size_t d = 0; d <= mask; ++d) sum += std::exchange(count[d], sum);
      const int shift = 32 + p * width;
      for (uint64_t v : s.all) s.allScratch[count[v >> shift & mask]++] = v;
      s.all.swap(s.allScratch);
    }
    s.departures.resize(s.all.size());
    s.groupNext.assign(s.groupFirst.begin(), s.groupFirst.end() - 1);
    for (uint64_t v : s.all) s.departures[s.groupNext[v & 0xFFFFFFFFu]++] = int32_t(v >> 32);
    // Repeats dropped, each group moved up to the end of the one before.
    size_t kept = 0;
    for (size_t g = 0; g < groupCount; ++g) {
      const size_t begin = s.groupFirst[g], end = s.groupFirst[g + 1];
      s.groupFirst[g] = kept;
      for (size_t i = begin; i < end; ++i) {
        if (i == begin || s.departures[i] != s.departures[i - 1]) s.departures[kept++] = s.departures[i];
      }
    }
    s.groupFirst[groupCount] = kept;
    s.departures.resize(kept);
  }

  std::span<const int32_t> DeparturesOf(int g, const Scratch& s) const {
    return std::span<const int32_t>(s.departures).subspan(s.groupFirst[size_t(g)],
                                                          s.groupFirst[size_t(g) + 1] - s.groupFirst[size_t(g)]);
  }

  // The gap median of the departures of the groups in s.groupSet: one
  // group's as they are; a few groups' merged run by run; most of the
  // station's picked from all its departures in order.
  double MedianGap(size_t groupCount, Scratch& s) const {
    if (s.groupSet.size() == 1) return MedianGapOfSorted(DeparturesOf(s.groupSet[0], s), s.gaps, s.gapCounts);
    size_t count = 0;
    for (int g : s.groupSet) count += DeparturesOf(g, s).size();
    const size_t passes = size_t(std::bit_width(s.groupSet.size() - 1));
    if (count * passes < s.all.size()) {
      s.merged.clear();
      std::vector<size_t> runs{0};
      for (int g : s.groupSet) {
        std::span<const int32_t> d = DeparturesOf(g, s);
        s.merged.insert(s.merged.end(), d.begin(), d.end());
        runs.push_back(s.merged.size());
      }
      MergeRuns(runs, s);
      return MedianGapOfSorted(s.merged, s.gaps, s.gapCounts);
    }
    s.taken.assign(groupCount, 0);
    for (int g : s.groupSet) s.taken[size_t(g)] = 1;
    // The gaps between the distinct times taken, in one pass without
    // branches (which departures are taken follows no pattern): each time
    // taken writes its gap from the last one taken, kept when it is one.
    s.gaps.resize(s.all.size());
    size_t gaps = 0;
    int32_t last = 0;
    uint8_t any = 0;  // a time was taken before
    for (uint64_t d : s.all) {
      const int32_t time = int32_t(d >> 32);
      const uint8_t take = s.taken[d & 0xFFFFFFFFu];
      s.gaps[gaps] = time - last;
      gaps += size_t(take & any & uint8_t(time != last));
      last = take ? time : last;
      any |= take;
    }
    s.gaps.resize(gaps);
    return MedianOfGaps(s.gaps, s.gapCounts);
  }

  // Merges the sorted runs of s.merged (bounded by `runs`) two by two
  // until one is left.
  static void MergeRuns(std::vector<size_t>& runs, Scratch& s) {
    while (runs.size() > 2) {
      s.mergeScratch.resize(s.merged.size());
      std::vector<size_t> joined{0};
      for (size_t r = 0; r + 1 < runs.size(); r += 2) {
        const size_t end = r + 2 < runs.size() ? runs[r + 2] : runs[r + 1];
        std::merge(s.merged.begin() + long(runs[r]), s.merged.begin() + long(runs[r + 1]),
                   s.merged.begin() + long(runs[r + 1]), s.merged.begin() + long(end),
                   s.mergeScratch.begin() + long(runs[r]));
        joined.push_back(end);
      }
      s.merged.swap(s.mergeScratch);
      runs.swap(joined);
    }
  }

  std::span<const WaitTrip> trips_;
  const Sequences& sequences_;
  const std::vector<size_t>& groupFirst_;  // per station: its groups are groups_[groupFirst_[s], groupFirst_[s + 1])
  const std::vector<Group>& groups_;
};

std::atomic<WaitInputsObserver> inputsObserver{nullptr};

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
  const Sequences sequences = NumberSequences(trips);
  // The groups at each station, by sequence and then stop.
  std::vector<size_t> groupFirst(stations + 1, 0);
  for (int sample : sequences.sample) {
    for (int x : trips[size_t(sample)].stations) {
      if (x >= 0) ++groupFirst[size_t(x) + 1];
    }
  }
  for (size_t x = 0; x < stations; ++x) groupFirst[x + 1] += groupFirst[x];
  std::vector<Group> groups(groupFirst.back());
  {
    std::vector<size_t> next(groupFirst.begin(), groupFirst.end() - 1);
    for (size_t q = 0; q < sequences.sample.size(); ++q) {
      std::span<const int> st = trips[size_t(sequences.sample[q])].stations;
      for (size_t k = 0; k < st.size(); ++k) {
        if (st[k] >= 0) groups[next[size_t(st[k])]++] = {int(q), int(k)};
      }
    }
  }
  // The pairs the records ask for, in the order asked, each record's from
  // askFirst[k] on.
  std::vector<int> askFrom, askTo;
  std::vector<size_t> askFirst;
  std::vector<int> seen(stations, 0);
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
  std::vector<size_t> fromFirst(stations + 1, 0);
  for (int from : askFrom) ++fromFirst[size_t(from) + 1];
  for (size_t x = 0; x < stations; ++x) fromFirst[x + 1] += fromFirst[x];
  // At most 256 records of 255 stops ask for pairs: the counts fit in 32 bits.
  std::vector<uint32_t> byFrom(askFrom.size());
  {
    std::vector<size_t> next(fromFirst.begin(), fromFirst.end() - 1);
    for (size_t a = 0; a < askFrom.size(); ++a) byFrom[next[size_t(askFrom[a])]++] = uint32_t(a);
  }
  std::vector<int> targets, boardingStation;
  std::vector<size_t> boarding{0};
  std::vector<uint32_t> askPair(askFrom.size());
  std::vector<int> pairOf(stations, -1);  // per station: the pair it is the target of, for this first station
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
  // The gap medians, boarding station by boarding station.
  std::vector<double> headways(targets.size(), -1);
  const unsigned used = std::clamp(threads, 1u, kMaxBuildThreads);
  std::vector<Scratch> scratch(used);
  for (Scratch& s : scratch) {
    s.slotOf.assign(stations, 0);
    s.lastGroup.assign(stations, 0);
  }
  const StationHeadways worker(trips, sequences, groupFirst, groups);
  ParallelBuild(boardingStation.size(), used, [&](size_t b, unsigned w) {
    const size_t begin = boarding[b], end = boarding[b + 1];
    worker.Work(boardingStation[b], std::span<const int>(targets).subspan(begin, end - begin),
                std::span<double>(headways).subspan(begin, end - begin), scratch[w]);
  });
  // Each record's median over its pairs.
  std::vector<double> result(records.size(), -1);
  std::vector<double> values;
  askFirst.push_back(askFrom.size());
  for (size_t k = 0; k < records.size(); ++k) {
    values.clear();
    for (size_t a = askFirst[k]; a < askFirst[k + 1]; ++a) {
      const double h = headways[askPair[a]];
      if (h >= 0) values.push_back(h);
    }
    result[k] = MedianOfFew(values);
  }
  return result;
}

}  // namespace ruvex
