// Stations of a transit feed and their names.
#include "exchange/gtfs_stations.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <span>

namespace ruvex {

// Folds the used stops of a feed into stations and gives these distinct names. A stop is first
// traced to its topmost parent, climbing at most eight levels; roots whose cleaned names have the
// same key and that lie close enough are then joined by union-find. Each group is represented by
// its first root in feed order, and naming likewise takes one feed stop per station. The name key
// links the two steps: it decides which roots may merge and which station names clash.
int RootStop(const GtfsFeed& feed, int stop) {
  // Parent chains were checked for circles when the stops were read.
  for (int steps = 0; steps < 8 && feed.stops[size_t(stop)].parent >= 0; ++steps) stop = feed.stops[size_t(stop)].parent;
  return stop;
}

namespace {

double DistanceMetres(const GtfsStop& a, const GtfsStop& b) {
  constexpr double kRadius = 6371000.0, kDegree = 3.14159265358979323846 / 180.0;
  double dLat = (b.lat - a.lat) * kDegree, dLon = (b.lon - a.lon) * kDegree;
  double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
             std::cos(a.lat * kDegree) * std::cos(b.lat * kDegree) * std::sin(dLon / 2) * std::sin(dLon / 2);
  // Rounding can lift h just above 1, where asin would give NaN, hence the cap.
  return 2 * kRadius * std::asin(std::sqrt(std::min(1.0, h)));
}

// Finds the top of x's set and shortens the path on the way by pointing visited entries at their
// grandparents, so `parent` changes even on a lookup.
int Find(std::vector<int>& parent, int x) {
  while (parent[size_t(x)] != x) x = parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
  return x;
}

}  // namespace

FeedStationGroups GroupFeedStations(const GtfsFeed& feed, const std::vector<bool>& stopUsed, double mergeDistance) {
  const int n = int(feed.stops.size());
  std::vector<bool> rootUsed(size_t(n), false);
  for (int s = 0; s < n; ++s) {
    if (stopUsed[size_t(s)]) rootUsed[size_t(RootStop(feed, s))] = true;
  }
  std::vector<int> parent(static_cast<size_t>(n));
  std::iota(parent.begin(), parent.end(), 0);
  if (mergeDistance > 0) {
    // The used roots with a position by name key (one sorted table, not a
    // tree of keys), those of one key in stops.txt order.
    std::vector<std::pair<WideText, int>> byName;
    for (int s = 0; s < n; ++s) {
      if (rootUsed[size_t(s)] && feed.stops[size_t(s)].hasPosition)
        byName.emplace_back(StationNameKey(CleanStationName(feed.stops[size_t(s)].name)), s);
    }
    std::sort(byName.begin(), byName.end());
    for (size_t first = 0, end = 0; first < byName.size(); first = end) {
      for (end = first + 1; end < byName.size() && byName[end].first == byName[first].first;) ++end;
      // Names without a letter or digit all have the empty key; they say nothing about being one
      // station, so distance alone must not merge them.
      if (byName[first].first.empty()) continue;
      for (size_t i = first; i < end; ++i) {
        for (size_t j = i + 1; j < end; ++j) {
          const int a = byName[i].second, b = byName[j].second;
          // Joining sets makes nearness carry over: at a limit of 100 m, stops at 0, 80 and 160 m
          // along a line end in one group, though the outer two are 160 m apart.
          if (DistanceMetres(feed.stops[size_t(a)], feed.stops[size_t(b)]) <= mergeDistance)
            parent[size_t(Find(parent, a))] = Find(parent, b);
        }
      }
    }
  }
  FeedStationGroups groups;
  groups.stopGroup.assign(size_t(n), -1);
  std::vector<int> groupOfRoot(size_t(n), -1);
  for (int s = 0; s < n; ++s) {
    if (!rootUsed[size_t(s)]) continue;
    // The top of a set can be any of its roots, so groups are numbered when the scan first meets
    // one of their roots, which keeps them in feed order.
    int top = Find(parent, s);
    if (groupOfRoot[size_t(top)] < 0) {
      // Read before the push below, count() is the index that the new group is about to take.
      groupOfRoot[size_t(top)] = groups.count();
      groups.groupStop.push_back(s);  // the first root of the group in stops.txt names it
    }
    groupOfRoot[size_t(s)] = groupOfRoot[size_t(top)];
  }
  // Unused stops get a group too if their root is used, as when only one platform of a station has
  // trips.
  for (int s = 0; s < n; ++s) {
    int root = RootStop(feed, s);
    if (rootUsed[size_t(root)]) groups.stopGroup[size_t(s)] = groupOfRoot[size_t(root)];
  }
  return groups;
}

WideText CleanStationName(std::string_view utf8) {
  const WideText in = FromUtf8(utf8);
  WideText out;
  out.reserve(in.size());
  for (char16_t c : in) {
    switch (c) {
      case u'[': out += u'('; break;
      case u']': out += u')'; break;
      case u';': out += u','; break;
      case u'%': out += u" pct"; break;
      case u'@': out += u" at "; break;
      default:
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) c = u' ';
        if (c == u' ' && (out.empty() || out.back() == u' ')) break;
        out += c;
    }
  }
  // Replacements may have doubled blanks.
  WideText clean;
  clean.reserve(out.size());
  for (char16_t c : out) {
    // "A @ B" arrives here as "A  at B", since the replacement brings a blank of its own after the
    // one already copied.
    if (c == u' ' && (clean.empty() || clean.back() == u' ')) continue;
    clean += c;
  }
  while (!clean.empty() && (clean.back() == u' ' || clean.back() == u'*')) clean.pop_back();
  constexpr size_t kMaxName = 200;
  if (clean.size() > kMaxName) {
    clean.resize(kMaxName);
    // The limit counts UTF-16 units, so the cut can split a surrogate pair; the lead half left
    // behind is dropped.
    if (U16_IS_LEAD(clean.back())) clean.pop_back();
  }
  return clean;
}

// Blanks and punctuation vanish, so "St. John" and "ST JOHN" both give "stjohn". The result can be
// empty.
WideText StationNameKey(WideView name) {
  WideText key;
  key.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    // ASCII letters and digits fold as ICU folds them, without the calls.
    if (const char16_t a = name[i]; a < 0x80) {
      ++i;
      if (a >= u'A' && a <= u'Z') {
        key.push_back(char16_t(a - u'A' + u'a'));
      } else if ((a >= u'a' && a <= u'z') || (a >= u'0' && a <= u'9')) {
        key.push_back(a);
      }
      continue;
    }
    UChar32 c;
    // Reads a whole code point and moves i past one or two units; a lone surrogate comes out as
    // itself and is dropped below as not alphanumeric.
    U16_NEXT(name.data(), i, name.size(), c);
    if (!u_isalnum(c)) continue;
    c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    char16_t units[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(units, n, c);
    key.append(units, size_t(n));
  }
  return key;
}

// Works in three steps: clean the names, add a qualifier where keys clash, and number what still
// clashes. Both `stationStop` and `routeNames` are indexed by station, so they must be equally
// long.
std::vector<WideText> DistinctStationNames(const GtfsFeed& feed, const std::vector<int>& stationStop,
                                           const std::vector<std::vector<WideText>>& routeNames) {
  const size_t n = stationStop.size();
  std::vector<WideText> names(n);
  for (size_t i = 0; i < n; ++i) {
    const GtfsStop& stop = feed.stops[size_t(stationStop[i])];
    names[i] = CleanStationName(stop.name);
    if (names[i].empty()) names[i] = CleanStationName(stop.id);
    // Reached when name and id both clean to nothing; the number is the station's index plus one.
    if (names[i].empty()) names[i] = u"Station " + FromUtf8(std::to_string(i + 1));
  }
  std::vector<WideText> keys(n);  // of each name as it stands in `result`
  for (size_t i = 0; i < n; ++i) keys[i] = StationNameKey(names[i]);
  // The stations by key (those of one key in their order), so that the
  // stations of a key that others share lie together.
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t(0));
  auto byKey = [&](size_t a, size_t b) { return keys[a] < keys[b]; };
  std::stable_sort(order.begin(), order.end(), byKey);
  std::vector<WideText> result = names;
  for (size_t first = 0, end = 0; first < n; first = end) {
    for (end = first + 1; end < n && keys[order[end]] == keys[order[first]];) ++end;
    if (end - first < 2) continue;
    const std::span<const size_t> members(order.data() + first, end - first);
    for (size_t m : members) {
      WideText qualifier;
      // The first route that no other station of this key has is taken: with routes {1, 2} and {2,
      // 3}, the stations get 1 and 3.
      for (const WideText& route : routeNames[m]) {
        bool shared = false;
        for (size_t other : members) {
          if (other == m) continue;
          for (const WideText& r : routeNames[other]) shared = shared || r == route;
        }
        if (!shared) {
          qualifier = route;
          break;
        }
      }
      const GtfsStop& stop = feed.stops[size_t(stationStop[m])];
      if (qualifier.empty() && !stop.code.empty()) {
        bool shared = false;
        for (size_t other : members)
          shared = shared || (other != m && feed.stops[size_t(stationStop[other])].code == stop.code);
        if (!shared) qualifier = FromUtf8(stop.code);
      }
      if (qualifier.empty()) qualifier = FromUtf8(stop.id);
      qualifier = CleanStationName(ToUtf8(qualifier));
      result[m] = names[m] + u" (" + qualifier + u")";
      // The run's ends are already known, so changing its keys does not disturb the scan, and
      // later runs still compare their original keys.
      keys[m] = StationNameKey(result[m]);
    }
  }
  // Whatever still matches another name is numbered.
  std::sort(order.begin(), order.end(), byKey);
  bool shared = false;
  // Qualifying can create new clashes: "A" on route 1 becomes "A (1)", whose key "a1" is also that
  // of a station named "A1". Sorted afresh, equal keys are neighbours.
  for (size_t k = 1; k < n && !shared; ++k) shared = keys[order[k]] == keys[order[k - 1]];
  if (!shared) return result;
  std::map<WideText, int> seen;
  for (size_t i = 0; i < n; ++i) seen[keys[i]]++;
  std::map<WideText, int> used;
  for (size_t i = 0; i < n; ++i) {
    const WideText& key = keys[i];
    // The first station of a shared key keeps its name; only the later ones are numbered.
    if (seen[key] < 2 || used[key]++ == 0) continue;
    for (int k = 2;; ++k) {
      WideText candidate = result[i] + u" " + FromUtf8(std::to_string(k));
      // Checked against the keys of all stations, not just this clash, and recorded once taken: if
      // "Main 2" already exists, a second "Main" becomes "Main 3".
      if (!seen.count(StationNameKey(candidate))) {
        result[i] = candidate;
        seen[StationNameKey(candidate)] = 1;
        break;
      }
    }
  }
  return result;
}

}  // namespace ruvex
